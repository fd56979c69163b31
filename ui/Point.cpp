// Point arithmetic and the integer reader shared by every skin value that holds numbers.
#include "ui/Point.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace skinner {

// The order of the tests matters: casting a double outside the int range is undefined behaviour,
// so the cast is reached only with values that fit.
int truncate_to_int(double v) {
  // NaN fails both comparisons below and would reach the cast.
  if (std::isnan(v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);  // truncates toward zero
}

int clamp_to_screen(int v) { return std::clamp(v, -skin_coordinate_limit, skin_coordinate_limit); }

Point clamp_to_screen(Point p) { return Point{clamp_to_screen(p.x), clamp_to_screen(p.y)}; }

platform::gfx::Rect rect_of(Point position, Point size) {
  // The sums are made in 64 bits, so they cannot overflow before the cut: x = INT_MAX - 5 with a
  // width of 10 ends at INT_MAX.
  auto cut = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
  // One side of zero or less empties both, leaving all edges at the position.
  if (size.x <= 0 || size.y <= 0) return platform::gfx::Rect{position.x, position.y, position.x, position.y};
  return platform::gfx::Rect{position.x, position.y, cut(std::int64_t(position.x) + size.x),
                             cut(std::int64_t(position.y) + size.y)};
}

Point point_divide(Point p, double d) {
  point_divide_in_place(p, d);
  return p;
}

void point_divide_in_place(Point& p, double d) {
  // Multiplying by the reciprocal is how the layout code always did it (49 * (1/49) truncates to 0).
  const double r = 1.0 / d;
  p = Point{truncate_to_int(p.x * r), truncate_to_int(p.y * r)};
}

void point_scale(Point& p, double s) { p = Point{truncate_to_int(p.x * s), truncate_to_int(p.y * s)}; }

Point point_abs(Point p) {
  // -INT_MIN does not fit an int, so it saturates.
  auto a = [](int v) { return v == INT_MIN ? INT_MAX : (v < 0 ? -v : v); };
  return Point{a(p.x), a(p.y)};
}

Point point_max(Point a, Point b) { return Point{std::max(a.x, b.x), std::max(a.y, b.y)}; }
Point point_min(Point a, Point b) { return Point{std::min(a.x, b.x), std::min(a.y, b.y)}; }

bool is_skin_blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

std::optional<ParsedInt> parse_skin_int(std::wstring_view text, std::size_t pos) {
  while (pos < text.size() && is_skin_blank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) negative = text[pos++] == L'-';
  // Marks where the digits must start; if pos has not moved from here, the text was empty or held
  // only a sign.
  const std::size_t digits = pos;
  std::int64_t value = 0;
  while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
    // Capping at each step keeps any number of digits within 64 bits. The cap is one above INT_MAX
    // so that "-2147483648" still reads exactly.
    value = std::min<std::int64_t>(value * 10 + (text[pos] - L'0'), std::int64_t(INT_MAX) + 1);
    ++pos;
  }
  if (pos == digits) return std::nullopt;
  // In "10,20" the first read ends at 3, where the next one starts.
  if (pos < text.size()) ++pos;  // the separator
  const std::int64_t v = negative ? -value : value;
  return ParsedInt{static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)), pos};
}

std::optional<std::size_t> parse_skin_ints(std::wstring_view text, std::size_t pos, std::span<int> out) {
  for (int& v : out) {
    const auto n = parse_skin_int(text, pos);
    // Integers read before the missing one have already been written to `out`.
    if (!n) return std::nullopt;
    v = n->value;
    pos = n->end;
  }
  return pos;
}

std::optional<ParsedPoint> parse_point(std::wstring_view text, std::size_t pos) {
  int v[2];
  const auto end = parse_skin_ints(text, pos, v);
  if (!end) return std::nullopt;
  return ParsedPoint{Point{v[0], v[1]}, *end};
}

}  // namespace skinner
