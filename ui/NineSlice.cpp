#include "ui/NineSlice.h"

#include <algorithm>
#include <cstdint>

namespace skinner {
namespace {

using i64 = std::int64_t;
using platform::gfx::Rect;

// Border sizes (lead, trail) fitted into `room`: an excess E takes E / 2 from the leading border and
// (E + 1) / 2 from the trailing one; a border driven below 0 passes its deficit to the other.
void fit_borders(i64& lead, i64& trail, i64 room) {
  const i64 excess = lead + trail - room;
  if (excess <= 0) return;
  lead -= excess / 2;
  trail -= (excess + 1) / 2;
  if (lead < 0) {
    trail += lead;
    lead = 0;
  }
  if (trail < 0) {
    lead += trail;
    trail = 0;
  }
  lead = std::max<i64>(lead, 0);
  trail = std::max<i64>(trail, 0);
}

bool representable(i64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

Rect make_rect(i64 x, i64 y, i64 w, i64 h) {
  return Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
}

// One band from the source rectangle (sx, sy, sw, sh) to the destination (dx, dy, dw, dh).
void band(i64 dx, i64 dy, i64 dw, i64 dh, i64 sx, i64 sy, i64 sw, i64 sh, bool stretch, const Rect& visible,
          const SliceCopy& copy) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (!representable(dx) || !representable(dy) || !representable(dx + dw) || !representable(dy + dh)) return;
  if (!representable(sx) || !representable(sy) || !representable(sx + sw) || !representable(sy + sh)) return;
  if (stretch) {
    copy(make_rect(dx, dy, dw, dh), make_rect(sx, sy, sw, sh));
    return;
  }
  // Tiles from the band's top-left corner; the last column and row are cut to the band, each cut
  // tile taking the top-left part of the source. Only tiles that meet `visible` are drawn.
  const i64 first_col = std::max<i64>(0, (i64(visible.left) - dx) / sw);
  const i64 first_row = std::max<i64>(0, (i64(visible.top) - dy) / sh);
  for (i64 ty = dy + first_row * sh; ty < dy + dh && ty < visible.bottom; ty += sh) {
    const i64 th = std::min(sh, dy + dh - ty);
    for (i64 tx = dx + first_col * sw; tx < dx + dw && tx < visible.right; tx += sw) {
      const i64 tw = std::min(sw, dx + dw - tx);
      copy(make_rect(tx, ty, tw, th), make_rect(sx, sy, tw, th));
    }
  }
}

}  // namespace

void nine_slice(const Rect& dst, const SlicePoints& p, bool stretch, const Rect& visible, const SliceCopy& copy,
                const SliceFill& fill) {
  const i64 x0 = dst.left, y0 = dst.top, x1 = dst.right, y1 = dst.bottom;
  const i64 width = x1 - x0, height = y1 - y0;
  if (width <= 0 || height <= 0) return;
  i64 l = i64(p.p2.x) - p.p1.x, r = i64(p.p4.x) - p.p3.x;
  i64 t = i64(p.p2.y) - p.p1.y, b = i64(p.p4.y) - p.p3.y;
  l = std::max<i64>(l, 0);
  r = std::max<i64>(r, 0);
  t = std::max<i64>(t, 0);
  b = std::max<i64>(b, 0);
  fit_borders(l, r, width);
  fit_borders(t, b, height);
  const i64 p1x = p.p1.x, p1y = p.p1.y, p4x = p.p4.x, p4y = p.p4.y;

  // Corners, unscaled, from the outer corners of the source.
  if (l > 0 && t > 0) band(x0, y0, l, t, p1x, p1y, l, t, false, visible, copy);
  if (r > 0 && t > 0) band(x1 - r, y0, r, t, p4x - r, p1y, r, t, false, visible, copy);
  if (l > 0 && b > 0) band(x0, y1 - b, l, b, p1x, p4y - b, l, b, false, visible, copy);
  if (r > 0 && b > 0) band(x1 - r, y1 - b, r, b, p4x - r, p4y - b, r, b, false, visible, copy);

  const i64 w = width - l - r, h = height - t - b;
  const i64 cw = i64(p.p3.x) - p.p2.x, ch = i64(p.p3.y) - p.p2.y;
  band(x0, y0 + t, l, h, p1x, p1y + t, l, ch, stretch, visible, copy);                  // left
  band(x1 - r, y0 + t, r, h, p4x - r, p1y + t, r, ch, stretch, visible, copy);          // right
  band(x0 + l, y0, w, t, p1x + l, p1y, cw, t, stretch, visible, copy);                  // top
  band(x0 + l, y1 - b, w, b, p1x + l, p4y - b, cw, b, stretch, visible, copy);          // bottom

  if (w <= 0 || h <= 0) return;
  if (cw == 1 && ch == 1) {
    fill(make_rect(x0 + l, y0 + t, w, h));
    return;
  }
  band(x0 + l, y0 + t, w, h, p.p2.x, p.p2.y, cw, ch, stretch, visible, copy);
}

}  // namespace skinner
