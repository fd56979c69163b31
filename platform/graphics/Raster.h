// The raster operations every picture, control and map layer draws with: blits with the four
// bitwise operations, nearest-neighbour stretched blits, solid fills, one-pixel lines and pixel
// reads. Every operation writes only inside the destination's clip rectangle and reads only inside
// the source surface, whatever rectangles the caller passes, and its cost depends on the pixels it
// touches, not on how far away the coordinates are.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

namespace platform::gfx {

enum class RasterOp : std::uint8_t {
  Copy,    // dst = src
  And,     // dst = dst & src
  Or,      // dst = dst | src
  Invert,  // dst = src with its colour bits inverted; the top byte is copied as it is
};

// Combines the rectangle `src_rect` of `src` into `dst` with its top-left corner at `to`.
// Source pixels outside `src` (the source clip is not used) and destination pixels outside
// `dst.clip()` are skipped. `dst` and `src` may be the same surface with overlapping rectangles.
void blit(Surface& dst, Point to, const Surface& src, const Rect& src_rect, RasterOp op = RasterOp::Copy);

// Scales `src_rect` of `src` onto `dst_rect` of `dst` by nearest neighbour: destination column d
// (counted from dst_rect.left) takes source column floor((d + 0.5) * sw / dw), and rows likewise,
// so integer zooms repeat pixels exactly. Pixels that map outside `src` are skipped. Empty
// rectangles draw nothing.
void stretch_blit(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect,
                  RasterOp op = RasterOp::Copy);

// Fills `r` (right and bottom edges excluded) inside the clip.
void fill_rect(Surface& dst, const Rect& r, Pixel colour);

// A solid one-pixel line from `from` towards `to`, the end point itself not drawn. Along the major
// axis step i (0 <= i < n) the minor coordinate moves by round-half-up(i * minor / major). The line
// is clipped before it is stepped, so the pixels drawn are exactly those of the unclipped line that
// fall inside the clip.
void draw_line(Surface& dst, Point from, Point to, Pixel colour);

// The pixel at `p`, or nothing outside the surface.
std::optional<Pixel> read_pixel(const Surface& s, Point p);

}  // namespace platform::gfx
