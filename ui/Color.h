// A colour as skins store it and widgets use it: four bytes red, green, blue, alpha.
#pragma once

#include <cstdint>

namespace skinner {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace skinner
