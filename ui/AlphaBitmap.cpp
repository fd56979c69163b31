// 32-bit bitmaps: copies of canvas areas, pictures with their alpha in the top byte, blending.
#include "ui/AlphaBitmap.h"

#include <algorithm>
#include <optional>

#include "platform/graphics/Raster.h"
#include "ui/NineSlice.h"
#include "ui/SkinImage.h"

namespace skinner {

using platform::gfx::Pixel;
using platform::gfx::RasterOp;
using platform::gfx::Rect;
using platform::gfx::Surface;

// The row vector is only ever grown, so after a switch to a lower buffer the entries from height()
// on still point into the earlier one; pixel loops must stay below height(). A null base or a size
// that is not positive leaves the old pointers in place and clears just m_base, so empty() has to
// be asked before row().
void RowTable::set(std::uint8_t* base, int width, int height, int stride) {
  m_base = base;
  m_width = width;
  m_height = height;
  m_stride = stride;
  if (!base || width <= 0 || height <= 0) {
    m_base = nullptr;
    return;
  }
  if (m_rows.size() < static_cast<std::size_t>(height)) m_rows.resize(static_cast<std::size_t>(height));
  // Bottom-up buffers start their top row at the far end.
  std::uint8_t* top = stride < 0 ? base - std::ptrdiff_t(stride) * (height - 1) : base;
  // With stride -16, height 3 and base b, top is b + 32, and the rows are b + 32, b + 16 and b.
  for (int i = 0; i < height; ++i) m_rows[static_cast<std::size_t>(i)] = reinterpret_cast<std::uint32_t*>(top + std::ptrdiff_t(i) * stride);
}

// The product is formed in 64 bits because 65536 x 65536 would wrap in 32 and pass the limit.
AlphaBitmap::AlphaBitmap(Point size) {
  if (size.x > 0 && size.y > 0 && std::int64_t(size.x) * size.y <= max_pixels) m_pixels.resize(size.x, size.y, 0);
  m_rows.set(m_pixels);
}

// The row table holds addresses inside the pixel storage, so it is rebuilt from the surface taken
// over. The other bitmap gets an empty surface and table, so that it keeps no pointers to pixels
// it no longer owns.
AlphaBitmap::AlphaBitmap(AlphaBitmap&& other) noexcept : m_pixels(std::move(other.m_pixels)) {
  m_rows.set(m_pixels);
  other.m_pixels = Surface();
  other.m_rows.set(other.m_pixels);
}

AlphaBitmap& AlphaBitmap::operator=(AlphaBitmap&& other) noexcept {
  m_pixels = std::move(other.m_pixels);
  m_rows.set(m_pixels);
  other.m_pixels = Surface();
  other.m_rows.set(other.m_pixels);
  return *this;
}

AlphaBitmap AlphaBitmap::from_canvas(const Canvas& canvas, Point position, Point size) {
  AlphaBitmap bm(size);
  if (bm.empty()) return bm;
  // The canvas is read as it is, whatever its clip says.
  const Surface& src = canvas.surface();
  const Rect from = rect_of(position, size);
  platform::gfx::blit(bm.m_pixels, Point{0, 0}, src, from, RasterOp::Copy);
  Pixel* p = bm.m_pixels.data();
  // Canvas colours are made with top byte 0, which blending would take as fully transparent.
  for (std::size_t i = 0, n = std::size_t(bm.m_pixels.width()) * std::size_t(bm.m_pixels.height()); i < n; ++i) p[i] |= 0xFF000000u;
  return bm;
}

namespace {

// Gives 128 for 100, 128 for 128 and 1 for anything below 2. The stop at 2^30 keeps the shift from
// overflowing; a side that long is over max_pixels anyway and ends as an empty bitmap.
int power_of_two_at_least(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

AlphaBitmap AlphaBitmap::from_image(const ImageRef& ref, bool power_of_two) {
  return from_image_sized(ref, ref.size(), power_of_two);
}

AlphaBitmap AlphaBitmap::from_image_sized(const ImageRef& ref, Point size, bool power_of_two) {
  Point side = size;
  if (power_of_two && size.x > 0 && size.y > 0) side = Point{power_of_two_at_least(size.x), power_of_two_at_least(size.y)};
  AlphaBitmap bm(side);
  // A picture that is not loaded leaves the new bitmap transparent black at the full side lengths.
  if (!bm.empty()) bm.draw_image(ref, size);
  return bm;
}

void AlphaBitmap::draw_image(const ImageRef& ref, Point size) {
  if (empty()) return;
  const SkinImage* image = ref.get_image();
  const Rect part = rect_of(Point{0, 0}, size).intersected(m_pixels.bounds());
  if (image && image->is_loaded() && !part.empty()) draw_with_alpha(m_pixels, rect_of(Point{0, 0}, size), *image, ref);
  // Whatever lies beyond the drawn part is transparent black.
  for (int y = 0; y < m_pixels.height(); ++y) {
    Pixel* row = m_pixels.row(y);
    // Rows that cross the drawn part are cleared from its right edge on, rows below it from column
    // 0.
    const int keep = y < part.bottom ? part.right : 0;
    std::fill(row + keep, row + m_pixels.width(), Pixel(0));
  }
}

void AlphaBitmap::draw(const Canvas& canvas, Point position) const {
  Surface& dst = canvas.surface();
  const Rect to = rect_of(position, size()).intersected(dst.clip());
  for (int y = to.top; y < to.bottom; ++y) {
    Pixel* d = dst.row(y);
    const Pixel* s = m_pixels.row(y - position.y);
    for (int x = to.left; x < to.right; ++x) d[x] = (d[x] & 0xFF000000u) | (s[x - position.x] & 0x00FFFFFFu);
  }
}

void blend_over(Surface& background, const Surface& picture) {
  const int w = std::min(background.width(), picture.width());
  const int h = std::min(background.height(), picture.height());
  for (int y = 0; y < h; ++y) {
    Pixel* b = background.row(y);
    const Pixel* p = picture.row(y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t a = p[x] >> 24;
      // Two channels per word: (bg * 256 + a * (pic - bg)) >> 8 for blue and red, then green.
      const std::uint32_t br_b = b[x] & 0x00FF00FFu, br_p = p[x] & 0x00FF00FFu;
      const std::uint32_t g_b = (b[x] >> 8) & 0x000000FFu, g_p = (p[x] >> 8) & 0x000000FFu;
      // The result equals bg * (256 - a) + pic * a, at most 255 * 256 = 65280 per channel, so blue
      // never carries into red even where the subtraction wraps. Background 100, picture 200 and a
      // = 128 give (25600 + 12800) >> 8 = 150; a = 255 still leaves 1/256 of the background.
      const std::uint32_t br = (((br_b << 8) + a * (br_p - br_b)) >> 8) & 0x00FF00FFu;
      const std::uint32_t g = (((g_b << 8) + a * (g_p - g_b)) >> 8) & 0x000000FFu;
      b[x] = (b[x] & 0xFF000000u) | br | (g << 8);
    }
  }
}

}  // namespace skinner
