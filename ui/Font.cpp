// Font texts, the fonts of the cache and single-line text drawing.
#include "ui/Font.h"

#include <cmath>
#include <map>
#include <utility>

#include "ui/Log.h"

namespace skinner {

namespace {

// The font used where a font failed; made once, when first needed.
const platform::font::Font* system_font() {
  // Can hold null if the system font could not be made either, so users of active() check for it.
  static const std::unique_ptr<platform::font::Font> font = platform::font::Font::create_system_font();
  return font.get();
}

constexpr std::size_t max_face_length = 31;

}  // namespace

// Besides accents this covers the second half of a surrogate pair, the zero-width joiner and the
// variation selectors: a cut just before one of these would split what is shown as one character.
bool is_combining(wchar_t c) {
  const auto u = static_cast<std::uint32_t>(c);
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F) || (u >= 0xDC00 && u <= 0xDFFF) ||
         u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F);
}

std::optional<platform::font::FontSpec> parse_font_text(std::wstring_view text, double scale) {
  int values[4];
  const auto end = parse_skin_ints(text, 0, values);
  if (!end) return std::nullopt;
  std::size_t pos = *end;
  while (pos < text.size() && is_skin_blank(text[pos])) ++pos;
  platform::font::FontSpec spec;
  // The scaled height is truncated, not rounded: 11 at scale 1.5 is 16.5 and becomes 16.
  spec.height = truncate_to_int(values[0] * scale);
  spec.weight = values[1] != 0 ? 700 : 400;
  spec.italic = values[2] != 0;
  spec.underline = values[3] != 0;
  // The loop above stops at the end of the text at the latest, so substr gets a valid start and a
  // text without a face gives an empty one. Longer names are cut.
  spec.face = std::wstring(text.substr(pos, max_face_length));
  return spec;
}

FontRep::FontRep(const FontKey& key) {
  const auto spec = parse_font_text(key.text, key.scale);
  // A text that does not parse leaves m_font null without a log line; a font that cannot be
  // created is logged below. Either way active() then falls back to the system font.
  if (!spec) return;
  m_font = platform::font::Font::create(*spec);
  if (!m_font) write_log(L"ERROR: FontRep::FontRep() Failed to create font\n");
}

const platform::font::Font* FontRep::active() const { return m_font ? m_font.get() : system_font(); }

Point FontRep::text_extent(std::wstring_view text) const {
  const platform::font::Font* f = active();
  if (!f) return Point{};
  const platform::gfx::Size s = f->measure(text);
  return Point{s.width, s.height};
}

void FontRep::draw_text(const Canvas& canvas, Color colour, std::wstring_view text, Point position, Point size,
                        HAlignment halign, VAlignment valign) const {
  const platform::font::Font* f = active();
  if (!f) return;
  const auto h = halign == HAlignment::CENTER  ? platform::font::HAlign::Center
                 : halign == HAlignment::RIGHT ? platform::font::HAlign::Right
                                               : platform::font::HAlign::Left;
  const auto v = valign == VAlignment::VCENTER  ? platform::font::VAlign::Center
                 : valign == VAlignment::BOTTOM ? platform::font::VAlign::Bottom
                                                : platform::font::VAlign::Top;
  f->draw(canvas.surface(), rect_of(position, size), text, colour.to_pixel(), h, v);
}

bool FontRef::parse(std::wstring_view text) {
  // A scale that is not a number would break the cache's order; it scales to height 0 instead.
  const double scale = std::isnan(m_scale) ? 0.0 : m_scale;
  m_entry.attach(FontKey{std::wstring(text), scale}, [](const FontKey& key) { return std::make_unique<FontRep>(key); });
  // Bad font text does not show up here: the entry is still made, and it draws with the system
  // font.
  return true;
}

Point FontRef::text_extent(std::wstring_view text) const {
  // A reference that was never parsed has no entry and measures as zero.
  return m_entry.empty() ? Point{} : m_entry.get()->text_extent(text);
}

void FontRef::draw_text(const Canvas& canvas, Color colour, std::wstring_view text, Point position, Point size,
                        HAlignment halign, VAlignment valign) const {
  if (const FontRep* rep = m_entry.get()) rep->draw_text(canvas, colour, text, position, size, halign, valign);
}

// Binary search for the longest prefix that fits together with the ellipsis. With 10-pixel
// characters, a 10-pixel ellipsis, width 45 and 8 characters, it tries 4 (50, too wide), 2 (30)
// and 3 (40), and returns 3.
std::size_t ellipsis_cut(const FontRep& font, std::wstring_view text, int width) {
  const int e = font.text_extent(L"\u2026").x;
  std::size_t lo = 0, hi = text.size();
  for (;;) {
    const std::size_t mid = (lo + hi) / 2;
    if (font.text_extent(text.substr(0, mid)).x + e >= width) {
      // Reached when not even the ellipsis alone fits; both bounds are then 0 and the result is 0.
      if (hi == mid) break;
      hi = mid;
    } else {
      // The bounds are now neighbours, so halving no longer moves lo and the search is done.
      if (lo == mid) break;
      lo = mid;
    }
  }
  // Keep a character together with the marks that follow it.
  while (lo > 0 && lo < text.size() && is_combining(text[lo])) --lo;
  return lo;
}

void FontRef::draw_text_ellipsis(const Canvas& canvas, Color colour, std::wstring_view text, Point position, Point size,
                                 HAlignment halign, VAlignment valign) const {
  if (m_entry.empty()) return;
  const FontRep& font = *m_entry.get();
  // A text exactly as wide as the space is shortened too, matching the >= in ellipsis_cut. The
  // test for empty text keeps a space of width 0 from showing a lone ellipsis.
  if (text.empty() || font.text_extent(text).x < size.x) {
    font.draw_text(canvas, colour, text, position, size, halign, valign);
    return;
  }
  std::wstring cut(text.substr(0, ellipsis_cut(font, text, size.x)));
  cut += L'\u2026';
  font.draw_text(canvas, colour, cut, position, size, halign, valign);
}

}  // namespace skinner
