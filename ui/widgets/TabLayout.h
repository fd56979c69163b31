// Where a tab control puts its pages, its header row and its two scroll buttons. Header columns
// are as wide as their captions plus a border on each side; when they do not fit in the tab, the
// two scroll buttons take ButtonWidth each at the right end of the header row and the header grid
// gets the rest.
//
// Decisions kept here:
// - The scroll buttons sit at the tab's own x plus (width - 2t) and (width - t), in the same
//   coordinates as the grid and the pages, so a tab away from the left edge keeps its buttons
//   beside its headers.
// - Sizes that would come out negative (a header taller than the tab, buttons wider than it)
//   are 0.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/Point.h"

namespace skinner {

struct TabMetrics {
  std::int32_t header_height = 0;
  std::int32_t button_width = 0;
  std::int32_t text_border = 0;
  bool bottom = false;  // header row along the bottom edge
  bool header = true;   // a header row at all (not on a Smartphone)
};

struct TabLayout {
  Point page_position;
  Point page_size;
  // Only with a header row:
  std::vector<std::int32_t> column_widths;
  Point grid_position;
  Point grid_size;
  Point scroll_left_position;
  Point scroll_right_position;
  Point button_size;  // (t, HeaderHeight), t = 0 when the columns fit
};

// `caption_widths`: per page, the widest of its caption's measures in the header's fonts.
TabLayout layout_tab(Point position, Point size, const TabMetrics& metrics,
                     const std::vector<std::int32_t>& caption_widths);

// The header grid's horizontal scroll position after a scroll button: half the grid's width back
// (left) or forward; the grid's scroll bar keeps it in range.
std::int32_t tab_scroll_position(std::int32_t current, std::int32_t grid_width, bool forward);

}  // namespace skinner
