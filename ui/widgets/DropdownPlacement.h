// Where a combo box opens its drop-down form: below the box, or above it when it would run past
// the bottom of the box's form and there is room above (strictly more than its height).
#pragma once

#include "ui/Point.h"

namespace skinner {

struct DropdownPlacement {
  Point position;
  Point size;
  friend bool operator==(const DropdownPlacement&, const DropdownPlacement&) = default;
};

// `box_position`, `box_size`: the box's bounds; `dropdown_size`: the skin's DropdownSize, whose
// width 0 means the box's width; `form_height`: the outer height of the box's form window.
DropdownPlacement place_dropdown(Point box_position, Point box_size, Point dropdown_size,
                                 int form_height);

}  // namespace skinner
