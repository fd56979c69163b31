// Integer points of the UI framework (positions and sizes alike, as the skins give them) and the
// point arithmetic widgets use for layout and centring. Every double-to-int step truncates toward
// zero and saturates at the int range; every size, border and offset read from a skin is then
// clamped to what a screen can use, so the sums and multiples painting makes of them stay in range.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

namespace skinner {

using Point = platform::gfx::Point;

// trunc(v), saturated to the int range; NaN gives 0.
int truncate_to_int(double v);

// The largest coordinate a screen can use: no surface is wider. A skin value beyond +-this is cut to it.
inline constexpr int skin_coordinate_limit = platform::gfx::Surface::max_side;
int clamp_to_screen(int v);
Point clamp_to_screen(Point p);

// The rectangle from `position` spanning `size`; edges beyond the int range are cut to it and a
// negative size gives an empty rectangle.
platform::gfx::Rect rect_of(Point position, Point size);

Point point_divide(Point p, double d);  // each coordinate trunc(c * (1.0 / d))
void point_divide_in_place(Point& p, double d);
void point_scale(Point& p, double s);  // each coordinate trunc(c * s)
Point point_abs(Point p);
Point point_max(Point a, Point b);
Point point_min(Point a, Point b);

// One integer of a skin value at `pos`: optional white space, an optional sign, digits (at least
// one); the one character after the digits, if any, is consumed as a separator. Values beyond the
// int range saturate.
struct ParsedInt {
  int value = 0;
  std::size_t end = 0;
};
std::optional<ParsedInt> parse_skin_int(std::wstring_view text, std::size_t pos = 0);

// As many skin integers in a row as `out` holds; the end position, or nothing when one is missing.
std::optional<std::size_t> parse_skin_ints(std::wstring_view text, std::size_t pos, std::span<int> out);

struct ParsedPoint {
  Point point;
  std::size_t end = 0;
};
// Two skin integers: "10,20", "10 20", " -3 4".
std::optional<ParsedPoint> parse_point(std::wstring_view text, std::size_t pos = 0);

bool is_skin_blank(wchar_t c);

}  // namespace skinner
