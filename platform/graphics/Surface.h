// A 32-bit pixel surface: the one kind of bitmap every drawing operation and window paints into.
// Pixels are 32-bit words 0xAARRGGBB, which sit in memory as the bytes B, G, R, A; ordinary colour
// bitmaps keep the top byte 0. Rows are contiguous, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::gfx {

using Pixel = std::uint32_t;

constexpr Pixel make_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0) {
  return (Pixel(a) << 24) | (Pixel(r) << 16) | (Pixel(g) << 8) | Pixel(b);
}
constexpr std::uint8_t pixel_r(Pixel p) { return std::uint8_t(p >> 16); }
constexpr std::uint8_t pixel_g(Pixel p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t pixel_b(Pixel p) { return std::uint8_t(p); }

class Surface {
 public:
  // Largest side accepted; sizes that come from files are checked against it before allocating.
  static constexpr int max_side = 16384;

  Surface() = default;
  // Sizes outside 0..max_side give an empty surface.
  Surface(int width, int height, Pixel fill = 0) { resize(width, height, fill); }

  void resize(int width, int height, Pixel fill = 0) {
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) {
      m_width = m_height = 0;
      m_pixels.clear();
    } else {
      m_width = width;
      m_height = height;
      m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    }
    m_clip = bounds();
  }

  int width() const { return m_width; }
  int height() const { return m_height; }
  Size size() const { return Size{m_width, m_height}; }
  bool empty() const { return m_pixels.empty(); }
  Rect bounds() const { return Rect{0, 0, m_width, m_height}; }

  Pixel* row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width); }
  const Pixel* row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width); }
  Pixel* data() { return m_pixels.data(); }
  const Pixel* data() const { return m_pixels.data(); }

  // Unchecked access; callers clip first.
  Pixel& at(int x, int y) { return row(y)[x]; }
  Pixel at(int x, int y) const { return row(y)[x]; }
  // Checked read: pixels outside the surface read as 0.
  Pixel get(int x, int y) const { return bounds().contains(Point{x, y}) ? at(x, y) : 0; }

  // The one clip rectangle; always inside the surface.
  const Rect& clip() const { return m_clip; }
  void set_clip(const Rect& r) { m_clip = r.intersected(bounds()); }
  void reset_clip() { m_clip = bounds(); }

  friend bool operator==(const Surface& a, const Surface& b) {
    return a.m_width == b.m_width && a.m_height == b.m_height && a.m_pixels == b.m_pixels;
  }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<Pixel> m_pixels;
  Rect m_clip;
};

}  // namespace platform::gfx
