// The short texts by which skins describe pictures and fonts. An image reference is eight
// integers (the outer top-left, inner top-left, inner bottom-right and outer bottom-right points of
// a nine-slice source rectangle), a mode word (beginning with 's' or 'S', or absent: stretch;
// anything else: tile) and the picture's base name: "0 0 4 4 12 12 16 16 stretch button". A font
// text is four integers (height, bold, italic, underline) and the face name: "16 1 0 0 DejaVu
// Sans". Each integer may follow white space and carry a sign; the one character after its digits
// is taken as its separator, so a blank or a comma both work.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skinner {

struct ImageText {
  std::array<std::int32_t, 8> points{};  // x1 y1 x2 y2 x3 y3 x4 y4
  bool stretch = true;
  std::wstring name;  // the picture's base name, without ".bmp"
};

struct FontText {
  std::int32_t height = 0;  // in pixels, before scaling
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::wstring face;  // cut to its first 31 characters
};

// Nothing when an integer is missing or does not fit in 32 bits.
std::optional<ImageText> parse_image_text(std::wstring_view text);
std::optional<FontText> parse_font_text(std::wstring_view text);

}  // namespace skinner
