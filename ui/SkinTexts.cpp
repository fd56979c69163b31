/*
 * Turns the one-line picture and font descriptions of a skin into structs. Both parsers carry one
 * position through the text: each integer read moves it past the digits and their separator, and
 * what remains after blanks becomes the name. A bad integer abandons the whole text, while a
 * missing name just comes out empty.
 */
#include "ui/SkinTexts.h"

#include <limits>

namespace skinner {
namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Reads one integer at `pos` and the one separator character after its digits.
bool read_integer(std::wstring_view text, std::size_t& pos, std::int32_t& out) {
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) negative = text[pos++] == L'-';
  const std::size_t digits = pos;
  std::int64_t value = 0;
  while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
    value = value * 10 + (text[pos] - L'0');
    // The limit is one above the largest 32-bit value so that the digits of -2147483648 pass; the
    // check after the sign then refuses a positive 2147483648.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    ++pos;
  }
  if (pos == digits) return false;
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(value);
  if (pos < text.size()) ++pos;  // the separator
  return true;
}

std::wstring rest_after_blanks(std::wstring_view text, std::size_t pos) {
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return std::wstring(text.substr(pos));
}

}  // namespace

std::optional<ImageText> parse_image_text(std::wstring_view text) {
  ImageText out;
  std::size_t pos = 0;
  for (std::int32_t& p : out.points)
    if (!read_integer(text, pos, p)) return std::nullopt;
  const std::size_t mode = pos;
  while (pos < text.size() && !is_blank(text[pos])) ++pos;
  // The word is also empty when two blanks follow the last integer: the picture stretches and the
  // next word starts the name.
  out.stretch = mode == pos || text[mode] == L's' || text[mode] == L'S';
  out.name = rest_after_blanks(text, pos);
  return out;
}

std::optional<FontText> parse_font_text(std::wstring_view text) {
  FontText out;
  std::size_t pos = 0;
  std::int32_t flags[3] = {0, 0, 0};
  if (!read_integer(text, pos, out.height)) return std::nullopt;
  for (std::int32_t& f : flags)
    if (!read_integer(text, pos, f)) return std::nullopt;
  out.bold = flags[0] != 0;
  out.italic = flags[1] != 0;
  out.underline = flags[2] != 0;
  out.face = rest_after_blanks(text, pos).substr(0, 31);
  return out;
}

}  // namespace skinner
