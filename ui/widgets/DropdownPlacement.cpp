// Combo box drop-down placement.
#include "ui/widgets/DropdownPlacement.h"

#include <cstdint>

namespace skinner {

DropdownPlacement place_dropdown(Point box_position, Point box_size, Point dropdown_size,
                                 int form_height) {
  Point size = dropdown_size;
  if (size.x == 0) {
    size.x = box_size.x;
  }
  // In 64 bits: skin sizes are scaled and positions may be anywhere, and the sum must not wrap.
  const std::int64_t bottom = std::int64_t{box_position.y} + box_size.y + size.y;
  const std::int64_t top = std::int64_t{box_position.y} - size.y;
  if (bottom > form_height && top > 0) {
    return {{box_position.x, box_position.y - size.y}, size};
  }
  return {{box_position.x, box_position.y + box_size.y}, size};
}

}  // namespace skinner
