// 32-bit bitmaps whose pixels the program reads and writes itself: pictures with an alpha map and
// every picture drawn rotated (needles, compass, direction marks) go through them. The target area
// is copied out of the canvas, the picture is blended or rotated into the copy, and the copy is
// put back. Rotation maps the picture onto two textured triangles, clipped to the target, scanned
// in fixed point and filled with bilinear filtering; it is exact to the bit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Surface.h"
#include "ui/Canvas.h"
#include "ui/Point.h"

namespace skinner {

class ImageRef;

// The address of every row of a pixel buffer, so that pixel loops need no multiplications.
class RowTable {
 public:
  RowTable() = default;
  // A negative stride describes a bottom-up buffer: row 0 is still the top row.
  void set(std::uint8_t* base, int width, int height, int stride);
  void set(platform::gfx::Surface& s) { set(reinterpret_cast<std::uint8_t*>(s.data()), s.width(), s.height(), s.width() * 4); }

  std::uint32_t* row(int y) const { return m_rows[static_cast<std::size_t>(y)]; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  int stride() const { return m_stride; }
  std::size_t capacity() const { return m_rows.size(); }
  bool empty() const { return m_base == nullptr || m_width <= 0 || m_height <= 0; }

 private:
  std::uint8_t* m_base = nullptr;
  std::vector<std::uint32_t*> m_rows;  // grown for larger heights, never shrunk
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
};

class AlphaBitmap {
 public:
  // Largest bitmap made; larger sizes come only from broken skins and give an empty bitmap.
  static constexpr std::int64_t max_pixels = std::int64_t(1) << 24;

  // A transparent black bitmap of that size; empty when the size is not positive or too large.
  explicit AlphaBitmap(Point size);
  AlphaBitmap(const AlphaBitmap&) = delete;
  AlphaBitmap& operator=(const AlphaBitmap&) = delete;

  // A copy of the canvas rectangle at position (read regardless of the clip; outside the surface
  // reads black), every alpha byte 255.
  static AlphaBitmap from_canvas(const Canvas& canvas, Point position, Point size);
  // The picture of the reference at its own size, or at `size` nine-sliced; with power_of_two each
  // side is the smallest power of two not below the picture's, the rest transparent black.
  static AlphaBitmap from_image(const ImageRef& ref, bool power_of_two);
  static AlphaBitmap from_image_sized(const ImageRef& ref, Point size, bool power_of_two);

  // Draws the reference nine-sliced into the top-left size part, with the alpha map (or 255) in
  // the top byte of every pixel.
  void draw_image(const ImageRef& ref, Point size);
  // Copies the colour of the whole bitmap onto the canvas at position, within the canvas clip; the
  // canvas keeps its own top bytes.
  void draw(const Canvas& canvas, Point position) const;

  Point size() const { return Point{m_pixels.width(), m_pixels.height()}; }
  bool empty() const { return m_pixels.empty(); }
  const RowTable& rows() const { return m_rows; }
  platform::gfx::Surface& pixels() { return m_pixels; }
  const platform::gfx::Surface& pixels() const { return m_pixels; }

  AlphaBitmap(AlphaBitmap&& other) noexcept;
  AlphaBitmap& operator=(AlphaBitmap&& other) noexcept;

 private:
  platform::gfx::Surface m_pixels;
  RowTable m_rows;
};

// Blends `picture` over `background` (same size) by the picture's top byte, every colour channel
// c = (background * 256 + a * (picture - background)) >> 8; the background's top byte is kept.
void blend_over(platform::gfx::Surface& background, const platform::gfx::Surface& picture);

// Draws the source rectangle S0..S1 rotated by `angle` radians (positive turns clockwise on the
// screen) about the source point `pivot`, which lands on the target point `at`. With `wrap` texture
// coordinates wrap around the source (power-of-two sides), else they are clamped to its edges; with
// `blend` the result is blended over the target by its alpha, else it replaces the target pixels.
// An empty source or target draws nothing, and so do corners beyond 2^40 pixels.
void draw_rotated(const RowTable& target, const RowTable& source, Point at, Point s0, Point s1, Point pivot,
                  double angle, bool wrap, bool blend);

// Draws a source picture rotated about its pivot with the pivot on `point`, inside the canvas area
// (area_position, area_size), through a 32-bit copy of the work box: the square of half-side
// max(source width, source height) * 3 / 2 centred on the point, cut to the area.
void draw_rotated_at(const Canvas& canvas, Point area_position, Point area_size, Point point, const RowTable& source,
                     Point source_origin, Point source_size, Point pivot, double angle, bool wrap, bool blend);

namespace detail {
// The pixel steps of the rotated drawing, on words of four 8-bit channels, two channels at a time:
// bilinear filtering of four texels with 8-bit fractions, and blending by the source's top byte.
std::uint32_t bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, std::uint32_t fx,
                       std::uint32_t fy);
std::uint32_t blend_pixel(std::uint32_t target, std::uint32_t source);
}  // namespace detail

}  // namespace skinner
