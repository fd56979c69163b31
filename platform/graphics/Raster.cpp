// Raster operations on 32-bit surfaces. Rectangles and points from callers may lie anywhere in
// the int range, so every edge is computed in 64 bits (128 bits where two such values multiply)
// and cut to the surfaces before any pixel is touched.
#include "platform/graphics/Raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::gfx {
namespace {

using i64 = std::int64_t;
using i128 = __int128;

constexpr Pixel colour_bits = 0x00FFFFFF;

// A rectangle with 64-bit edges, so that edges computed from far-away coordinates cannot wrap.
struct Span2 {
  i64 left, top, right, bottom;
  bool empty() const { return right <= left || bottom <= top; }
};

Span2 wide(const Rect& r) { return Span2{r.left, r.top, r.right, r.bottom}; }

Span2 intersect(const Span2& a, const Span2& b) {
  return Span2{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

template <RasterOp Op>
void combine_row(Pixel* d, const Pixel* s, i64 n) {
  for (i64 i = 0; i < n; ++i) {
    if constexpr (Op == RasterOp::Copy) d[i] = s[i];
    else if constexpr (Op == RasterOp::And) d[i] &= s[i];
    else if constexpr (Op == RasterOp::Or) d[i] |= s[i];
    else d[i] = s[i] ^ colour_bits;
  }
}

void combine(Pixel* d, const Pixel* s, i64 n, RasterOp op) {
  switch (op) {
    case RasterOp::Copy: std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(Pixel)); break;
    case RasterOp::And: combine_row<RasterOp::And>(d, s, n); break;
    case RasterOp::Or: combine_row<RasterOp::Or>(d, s, n); break;
    case RasterOp::Invert: combine_row<RasterOp::Invert>(d, s, n); break;
  }
}

Pixel combine(Pixel d, Pixel s, RasterOp op) {
  switch (op) {
    case RasterOp::Copy: return s;
    case RasterOp::And: return d & s;
    case RasterOp::Or: return d | s;
    case RasterOp::Invert: return s ^ colour_bits;
  }
  return s;
}

// floor(a / b) for b > 0.
i128 floor_div(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
i128 ceil_div(i128 a, i128 b) { return -floor_div(-a, b); }

// For each destination index d in [first, last) of a band of `dn` destination pixels that starts
// at `dstart`, the source index the nearest-neighbour mapping gives, or -1 when it falls outside
// [0, limit).
std::vector<int> stretch_map(i64 first, i64 last, i64 dstart, i64 dn, i64 sstart, i64 sn, i64 limit) {
  std::vector<int> map(static_cast<std::size_t>(last - first));
  for (i64 x = first; x < last; ++x) {
    const i128 d = x - dstart;
    const i128 s = sstart + floor_div((2 * d + 1) * sn, 2 * static_cast<i128>(dn));
    map[static_cast<std::size_t>(x - first)] = (s >= 0 && s < limit) ? static_cast<int>(s) : -1;
  }
  return map;
}

}  // namespace

void blit(Surface& dst, Point to, const Surface& src, const Rect& src_rect, RasterOp op) {
  if (&dst == &src) {
    // Overlapping rectangles of one surface: read from a copy so that no source pixel is
    // overwritten before it is used.
    const Span2 s = intersect(wide(src_rect), wide(src.bounds()));
    if (s.empty()) return;
    Surface copy(static_cast<int>(s.right - s.left), static_cast<int>(s.bottom - s.top));
    for (i64 y = s.top; y < s.bottom; ++y)
      std::memcpy(copy.row(static_cast<int>(y - s.top)), src.row(static_cast<int>(y)) + s.left,
                  static_cast<std::size_t>(s.right - s.left) * sizeof(Pixel));
    const i64 tx = i64(to.x) + (s.left - src_rect.left);
    const i64 ty = i64(to.y) + (s.top - src_rect.top);
    if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX) return;
    blit(dst, Point{static_cast<int>(tx), static_cast<int>(ty)}, copy, copy.bounds(), op);
    return;
  }
  const Span2 s = intersect(wide(src_rect), wide(src.bounds()));
  if (s.empty()) return;
  // Where the usable source lands, then cut to the destination clip.
  const i64 ox = i64(to.x) - src_rect.left;
  const i64 oy = i64(to.y) - src_rect.top;
  const Span2 d = intersect(Span2{s.left + ox, s.top + oy, s.right + ox, s.bottom + oy}, wide(dst.clip()));
  if (d.empty()) return;
  const i64 n = d.right - d.left;
  for (i64 y = d.top; y < d.bottom; ++y) {
    Pixel* dp = dst.row(static_cast<int>(y)) + d.left;
    const Pixel* sp = src.row(static_cast<int>(y - oy)) + (d.left - ox);
    combine(dp, sp, n, op);
  }
}

void stretch_blit(Surface& dst, const Rect& dst_rect, const Surface& src, const Rect& src_rect, RasterOp op) {
  const Span2 dr = wide(dst_rect);
  const Span2 sr = wide(src_rect);
  if (dr.empty() || sr.empty()) return;
  if (&dst == &src) {
    const Span2 s = intersect(sr, wide(src.bounds()));
    if (s.empty()) return;
    Surface copy(src);
    stretch_blit(dst, dst_rect, copy, src_rect, op);
    return;
  }
  const Span2 d = intersect(dr, wide(dst.clip()));
  if (d.empty()) return;
  const std::vector<int> cols =
      stretch_map(d.left, d.right, dr.left, dr.right - dr.left, sr.left, sr.right - sr.left, src.width());
  const std::vector<int> rows =
      stretch_map(d.top, d.bottom, dr.top, dr.bottom - dr.top, sr.top, sr.bottom - sr.top, src.height());
  for (i64 y = d.top; y < d.bottom; ++y) {
    const int sy = rows[static_cast<std::size_t>(y - d.top)];
    if (sy < 0) continue;
    Pixel* dp = dst.row(static_cast<int>(y)) + d.left;
    const Pixel* sp = src.row(sy);
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (cols[i] >= 0) dp[i] = combine(dp[i], sp[cols[i]], op);
    }
  }
}

void fill_rect(Surface& dst, const Rect& r, Pixel colour) {
  const Span2 d = intersect(wide(r), wide(dst.clip()));
  if (d.empty()) return;
  for (i64 y = d.top; y < d.bottom; ++y) {
    Pixel* p = dst.row(static_cast<int>(y));
    std::fill(p + d.left, p + d.right, colour);
  }
}

void draw_line(Surface& dst, Point from, Point to, Pixel colour) {
  const Span2 clip = wide(dst.clip());
  if (clip.empty()) return;
  const i64 dx = i64(to.x) - from.x;
  const i64 dy = i64(to.y) - from.y;
  if (dx == 0 && dy == 0) return;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Work in (major, minor) coordinates so that one routine serves both kinds of line.
  const i64 a0 = x_major ? from.x : from.y;
  const i64 b0 = x_major ? from.y : from.x;
  const i64 da = x_major ? dx : dy;
  const i64 db = x_major ? dy : dx;
  const i64 sa = da < 0 ? -1 : 1;
  const i64 sb = db < 0 ? -1 : 1;
  const i64 na = da < 0 ? -da : da;  // steps, > 0
  const i64 nb = db < 0 ? -db : db;  // <= na
  const i64 lo_a = x_major ? clip.left : clip.top;
  const i64 hi_a = x_major ? clip.right : clip.bottom;
  const i64 lo_b = x_major ? clip.top : clip.left;
  const i64 hi_b = x_major ? clip.bottom : clip.right;

  // Steps whose major coordinate a0 + sa * i lies in [lo_a, hi_a).
  i64 first = 0, last = na;
  if (sa > 0) {
    first = std::max(first, lo_a - a0);
    last = std::min(last, hi_a - a0);
  } else {
    first = std::max(first, a0 - hi_a + 1);
    last = std::min(last, a0 - lo_a + 1);
  }
  if (first >= last) return;

  // The minor offset m(i) = floor((2 * i * nb + na) / (2 * na)) never decreases; keep the steps
  // with m(i) in [m_lo, m_hi), which is where b0 + sb * m(i) lies in [lo_b, hi_b).
  const i64 m_lo = sb > 0 ? lo_b - b0 : b0 - hi_b + 1;
  const i64 m_hi = sb > 0 ? hi_b - b0 : b0 - lo_b + 1;
  if (m_lo >= m_hi) return;
  auto first_step_reaching = [&](i64 m) -> i128 {
    // Smallest i with m(i) >= m, i.e. 2 * i * nb >= 2 * m * na - na.
    if (nb == 0) return m <= 0 ? i128(0) : i128(na);
    return std::max<i128>(0, ceil_div(2 * i128(m) * na - na, 2 * i128(nb)));
  };
  first = static_cast<i64>(std::max<i128>(first, first_step_reaching(m_lo)));
  last = static_cast<i64>(std::min<i128>(last, first_step_reaching(m_hi)));
  if (first >= last) return;

  // Step from `first` with the Bresenham remainder set up as at that step.
  const i128 num = 2 * i128(first) * nb + na;
  i64 m = static_cast<i64>(num / (2 * i128(na)));
  i64 rem = static_cast<i64>(num % (2 * i128(na)));
  i64 a = a0 + sa * first;
  for (i64 i = first; i < last; ++i) {
    const i64 b = b0 + sb * m;
    const i64 x = x_major ? a : b;
    const i64 y = x_major ? b : a;
    dst.at(static_cast<int>(x), static_cast<int>(y)) = colour;
    a += sa;
    rem += 2 * nb;
    if (rem >= 2 * na) {
      rem -= 2 * na;
      ++m;
    }
  }
}

std::optional<Pixel> read_pixel(const Surface& s, Point p) {
  if (!s.bounds().contains(p)) return std::nullopt;
  return s.at(p.x, p.y);
}

}  // namespace platform::gfx
