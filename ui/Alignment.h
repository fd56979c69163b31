// Where a line of text or a picture sits in its rectangle. The values are the skin's: the words
// "LEFT", "CENTER", "RIGHT" of "HAlignment" and "TOP", "VCENTER", "BOTTOM" of "VAlignment" stand
// for 0, 1 and 2 (the name tables are in widgets/Look.h).
#pragma once

#include <cstdint>

namespace skinner {

enum class HAlignment : std::int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class VAlignment : std::int32_t { TOP = 0, VCENTER = 1, BOTTOM = 2 };

}  // namespace skinner
