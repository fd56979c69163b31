// Tab control geometry.
#include "ui/widgets/TabLayout.h"

#include <algorithm>

namespace skinner {

// Computes the tab's geometry from its rectangle alone: a header strip is cut from the top or
// bottom edge, the page gets the rest, and two scroll buttons take room from the strip only when
// the columns do not fit.
TabLayout layout_tab(Point position, Point size, const TabMetrics& metrics,
                     const std::vector<std::int32_t>& caption_widths) {
  TabLayout layout;
  if (!metrics.header) {
    layout.page_position = position;
    layout.page_size = size;
    return layout;
  }
  const std::int32_t header_height = std::max(metrics.header_height, 0);
  layout.page_size = {size.x, std::max(size.y - header_height, 0)};
  std::int32_t header_y = position.y;
  if (metrics.bottom) {
    header_y = position.y + size.y - header_height;
    layout.page_position = position;
  } else {
    layout.page_position = {position.x, position.y + header_height};
  }

  std::int64_t total = 0;
  for (std::int32_t w : caption_widths) {
    layout.column_widths.push_back(w + 2 * metrics.text_border);
    total += layout.column_widths.back();
  }
  // Columns of 60 and 50 in a width of 100 overflow, so with button_width 10 the buttons start at
  // 80 and 90 and the grid keeps 80.
  const std::int32_t t = total > size.x ? std::max(metrics.button_width, 0) : 0;
  layout.button_size = {t, header_height};
  layout.scroll_left_position = {position.x + size.x - 2 * t, header_y};
  layout.scroll_right_position = {position.x + size.x - t, header_y};
  layout.grid_position = {position.x, header_y};
  layout.grid_size = {std::max(size.x - 2 * t, 0), header_height};
  return layout;
}

// The result is not limited: from 20 with width 100, a step back gives -30.
std::int32_t tab_scroll_position(std::int32_t current, std::int32_t grid_width, bool forward) {
  const std::int32_t half = grid_width / 2;
  return forward ? current + half : current - half;
}

}  // namespace skinner
