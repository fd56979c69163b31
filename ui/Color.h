// A colour as the skins store it: four bytes R, G, B, A. Drawing uses R, G and B; the pixel it
// makes is an ordinary colour pixel with the top byte 0.
#pragma once

#include <cstdint>

#include "platform/graphics/Surface.h"

namespace skinner {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Color&, const Color&) = default;
  constexpr platform::gfx::Pixel to_pixel() const { return platform::gfx::make_pixel(r, g, b, 0); }
};

}  // namespace skinner
