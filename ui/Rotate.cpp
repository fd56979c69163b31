// Rotated drawing: the source rectangle as two textured triangles. After the six vertices are
// placed with cos and sin, everything is integer fixed point: 24.8 while clipping against the
// target, 16.16 while scanning, 8-bit fractions while filtering, two colour channels per word.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/AlphaBitmap.h"

namespace skinner {
namespace detail {

// a + ((f * (b - a)) >> 8) for the two channels of masked words, in modular arithmetic.
inline std::uint32_t lerp_pair(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  return (a + ((f * (b - a)) >> 8)) & 0x00FF00FFu;
}

std::uint32_t bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                              std::uint32_t fx, std::uint32_t fy) {
  constexpr std::uint32_t m = 0x00FF00FFu;
  const std::uint32_t br0 = lerp_pair(p00 & m, p10 & m, fx), br1 = lerp_pair(p01 & m, p11 & m, fx);
  const std::uint32_t ga0 = lerp_pair((p00 >> 8) & m, (p10 >> 8) & m, fx), ga1 = lerp_pair((p01 >> 8) & m, (p11 >> 8) & m, fx);
  return lerp_pair(br0, br1, fy) | (lerp_pair(ga0, ga1, fy) << 8);
}

// (target * 256 + alpha * (source - target)) >> 8 for every channel, two per word.
std::uint32_t blend_pixel(std::uint32_t t, std::uint32_t s) {
  constexpr std::uint32_t m = 0x00FF00FFu;
  const std::uint32_t a = s >> 24;
  const std::uint32_t br = ((((t & m) << 8) + a * ((s & m) - (t & m))) >> 8) & m;
  const std::uint32_t ga = (((((t >> 8) & m) << 8) + a * (((s >> 8) & m) - ((t >> 8) & m))) >> 8) & m;
  return br | (ga << 8);
}

}  // namespace detail

namespace {

using detail::bilinear;
using detail::blend_pixel;

using i64 = std::int64_t;
using i128 = __int128;

struct Vertex {
  i64 x, y;  // target position: 24.8 while clipping, 16.16 afterwards
  i64 u, v;  // texture position, 16.16
};

struct Triangle {
  Vertex v[3];  // clockwise on the screen
};

constexpr double max_coordinate = 1099511627776.0;  // 2^40 pixels

int outcode(const Vertex& p, i64 w, i64 h) {
  return (p.x < 0 ? 1 : 0) | (p.x > w ? 2 : 0) | (p.y < 0 ? 4 : 0) | (p.y > h ? 8 : 0);
}

// The point of the edge a -> b where its x (side_is_x) or y equals `at`; the other coordinates by
// linear interpolation with truncating division.
Vertex cut(const Vertex& a, const Vertex& b, bool side_is_x, i64 at) {
  const i64 da = side_is_x ? b.x - a.x : b.y - a.y;
  const i64 num = at - (side_is_x ? a.x : a.y);
  auto lerp = [&](i64 p, i64 q) { return p + static_cast<i64>(i128(q - p) * num / da); };
  Vertex out;
  out.x = side_is_x ? at : lerp(a.x, b.x);
  out.y = side_is_x ? lerp(a.y, b.y) : at;
  out.u = lerp(a.u, b.u);
  out.v = lerp(a.v, b.v);
  return out;
}

// Cuts triangles against the target rectangle (0, 0)..(w, h) until all lie inside.
void clip_triangles(std::vector<Triangle>& work, std::vector<Triangle>& done, i64 w, i64 h) {
  while (!work.empty()) {
    Triangle t = work.back();
    work.pop_back();
    const int c[3] = {outcode(t.v[0], w, h), outcode(t.v[1], w, h), outcode(t.v[2], w, h)};
    if (c[0] & c[1] & c[2]) continue;
    const int any = c[0] | c[1] | c[2];
    if (!any) {
      done.push_back(t);
      continue;
    }
    const int side = (any & 1) ? 1 : (any & 2) ? 2 : (any & 4) ? 4 : 8;
    const bool side_is_x = side <= 2;
    const i64 at = side == 1 || side == 4 ? 0 : (side == 2 ? w : h);
    int outside = 0;
    for (int i = 0; i < 3; ++i) outside += (c[i] & side) ? 1 : 0;
    // Rotate the vertex order (keeping it clockwise) so that the odd one out comes first.
    int first = 0;
    for (int i = 0; i < 3; ++i) {
      const bool out = (c[i] & side) != 0;
      if ((outside == 1 && out) || (outside == 2 && !out)) first = i;
    }
    const Vertex& a = t.v[first];
    const Vertex& b = t.v[(first + 1) % 3];
    const Vertex& d = t.v[(first + 2) % 3];
    const Vertex ab = cut(a, b, side_is_x, at);
    const Vertex da = cut(d, a, side_is_x, at);
    if (outside == 1) {
      // a is outside: the inside part is the quadrilateral ab, b, d, da.
      work.push_back(Triangle{{ab, b, d}});
      work.push_back(Triangle{{ab, d, da}});
    } else {
      // b and d are outside: the inside part is a, ab, da.
      work.push_back(Triangle{{a, ab, da}});
    }
  }
}

// An edge or span walked one integer step at a time along t, with attributes starting at the
// centre of the first step.
struct Walk {
  i64 first = 0, last = 0;
  i64 value[3] = {0, 0, 0};
  i64 step[3] = {0, 0, 0};

  Walk(i64 a, i64 b, const i64* at_a, const i64* at_b, int n) {
    first = (a + 0x8000) / 65536;
    last = (b + 0x8000) / 65536;
    if (a == b) {
      last = first;
      return;
    }
    for (int i = 0; i < n; ++i) {
      step[i] = static_cast<i64>(i128(at_b[i] - at_a[i]) * 65536 / (b - a));
      value[i] = at_a[i] + static_cast<i64>(i128(step[i]) * (first * 65536 + 0x8000 - a) / 65536);
    }
  }
  void advance(int n) {
    for (int i = 0; i < n; ++i) value[i] += step[i];
  }
};

Walk edge(const Vertex& a, const Vertex& b) {
  const i64 at_a[3] = {a.x, a.u, a.v}, at_b[3] = {b.x, b.u, b.v};
  return Walk(a.y, b.y, at_a, at_b, 3);
}

std::uint32_t axis_mask(int side) {
  std::uint32_t m = 0xFFFF;
  while (m > std::uint32_t(side - 1)) m >>= 1;
  return m;
}

void scan(const Triangle& tri, const RowTable& target, const RowTable& source, bool wrap, bool blend) {
  int top = 0;
  for (int i = 1; i < 3; ++i)
    if (tri.v[i].y < tri.v[top].y) top = i;
  const Vertex& v0 = tri.v[top];
  const Vertex& v1 = tri.v[(top + 1) % 3];  // after the top: the right-hand side
  const Vertex& v2 = tri.v[(top + 2) % 3];  // before the top: the left-hand side
  Walk left = edge(v0, v2), right = edge(v0, v1);
  bool left_second = false, right_second = false;
  const int sw = source.width(), sh = source.height();
  const std::uint32_t mask_x = axis_mask(sw), mask_y = axis_mask(sh);
  for (i64 y = left.first;; ++y) {
    if (y >= left.last) {
      if (left_second) break;
      left = edge(v2, v1);
      left_second = true;
      if (y >= left.last || y < left.first) break;
    }
    if (y >= right.last) {
      if (right_second) break;
      right = edge(v1, v2);
      right_second = true;
      if (y >= right.last || y < right.first) break;
    }
    if (y >= 0 && y < target.height() && left.value[0] < right.value[0]) {
      const i64 at_a[2] = {left.value[1], left.value[2]}, at_b[2] = {right.value[1], right.value[2]};
      Walk span(left.value[0], right.value[0], at_a, at_b, 2);
      std::uint32_t* row = target.row(static_cast<int>(y));
      for (i64 x = span.first; x < span.last; ++x, span.advance(2)) {
        if (x < 0 || x >= target.width()) continue;
        const i64 u = span.value[0] - 0x8000, v = span.value[1] - 0x8000;
        i64 x0 = u >> 16, y0 = v >> 16;
        const std::uint32_t fx = static_cast<std::uint32_t>((u >> 8) & 0xFF), fy = static_cast<std::uint32_t>((v >> 8) & 0xFF);
        i64 x1 = x0 + 1, y1 = y0 + 1;
        if (wrap) {
          x0 &= mask_x;
          x1 &= mask_x;
          y0 &= mask_y;
          y1 &= mask_y;
        } else {
          x0 = std::clamp<i64>(x0, 0, sw - 1);
          x1 = std::clamp<i64>(x1, 0, sw - 1);
          y0 = std::clamp<i64>(y0, 0, sh - 1);
          y1 = std::clamp<i64>(y1, 0, sh - 1);
        }
        // A wrap mask of a side that is not a power of two still stays inside the source.
        const std::uint32_t* r0 = source.row(static_cast<int>(y0));
        const std::uint32_t* r1 = source.row(static_cast<int>(y1));
        const std::uint32_t p = bilinear(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
        row[x] = blend ? blend_pixel(row[x], p) : p;
      }
    }
    left.advance(3);
    right.advance(3);
  }
}

}  // namespace

void draw_rotated(const RowTable& target, const RowTable& source, Point at, Point s0, Point s1, Point pivot,
                  double angle, bool wrap, bool blend) {
  if (target.empty() || source.empty()) return;
  const double c = std::cos(angle), s = std::sin(angle);
  if (!std::isfinite(c) || !std::isfinite(s)) return;
  // Two triangles, clockwise on the screen: top-left, top-right, bottom-left and bottom-left,
  // top-right, bottom-right.
  const Point corners[6] = {s0, Point{s1.x, s0.y}, Point{s0.x, s1.y}, Point{s0.x, s1.y}, Point{s1.x, s0.y}, s1};
  Vertex v[6];
  for (int i = 0; i < 6; ++i) {
    const Point q = corners[i];
    const double dx = double(q.x) - pivot.x, dy = double(q.y) - pivot.y;
    const double x = dx * c - dy * s + at.x, y = dx * s + dy * c + at.y;
    if (!(std::fabs(x) < max_coordinate && std::fabs(y) < max_coordinate)) return;
    v[i] = Vertex{static_cast<i64>(x * 256), static_cast<i64>(y * 256), i64(q.x) * 65536, i64(q.y) * 65536};
  }
  std::vector<Triangle> work{Triangle{{v[0], v[1], v[2]}}, Triangle{{v[3], v[4], v[5]}}};
  std::vector<Triangle> inside;
  clip_triangles(work, inside, i64(target.width()) * 256, i64(target.height()) * 256);
  for (Triangle& t : inside) {
    for (Vertex& p : t.v) {
      p.x *= 256;
      p.y *= 256;
    }
    scan(t, target, source, wrap, blend);
  }
}

void draw_rotated_at(const Canvas& canvas, Point area_position, Point area_size, Point point, const RowTable& source,
                     Point source_origin, Point source_size, Point pivot, double angle, bool wrap, bool blend) {
  const i64 g = i64(std::max(source_size.x, source_size.y)) * 3 / 2;
  if (g <= 0) return;
  const i64 left = std::max<i64>(i64(point.x) - g, area_position.x);
  const i64 top = std::max<i64>(i64(point.y) - g, area_position.y);
  const i64 right = std::min<i64>(i64(point.x) + g, i64(area_position.x) + std::max(area_size.x, 0));
  const i64 bottom = std::min<i64>(i64(point.y) + g, i64(area_position.y) + std::max(area_size.y, 0));
  if (right <= left || bottom <= top) return;
  const Point box{static_cast<int>(left), static_cast<int>(top)};
  AlphaBitmap work = AlphaBitmap::from_canvas(canvas, box, Point{static_cast<int>(right - left), static_cast<int>(bottom - top)});
  if (work.empty()) return;
  const Point inside{static_cast<int>(i64(point.x) - left), static_cast<int>(i64(point.y) - top)};
  const Point end{static_cast<int>(std::clamp<i64>(i64(source_origin.x) + source_size.x, INT32_MIN, INT32_MAX)),
                  static_cast<int>(std::clamp<i64>(i64(source_origin.y) + source_size.y, INT32_MIN, INT32_MAX))};
  draw_rotated(work.rows(), source, inside, source_origin, end, pivot, angle, wrap, blend);
  work.draw(canvas, box);
}

}  // namespace skinner
