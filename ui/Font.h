// Fonts as the skins describe them ("height bold italic underline face"), one platform font per
// distinct (text, scale), shared through a program-wide reference-counted cache, and single lines
// of text drawn with them: aligned in a rectangle, in a colour, on a transparent background,
// optionally cut with an ellipsis to fit.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/font/Font.h"
#include "ui/Alignment.h"
#include "ui/Canvas.h"
#include "ui/SharedCache.h"

namespace skinner {

struct FontKey {
  std::wstring text;
  double scale = 1.0;
  // By scale, then by text.
  friend bool operator<(const FontKey& a, const FontKey& b) {
    if (a.scale != b.scale) return a.scale < b.scale;
    return a.text < b.text;
  }
};

// What a font text asks for, or nothing when one of its four integers is missing.
std::optional<platform::font::FontSpec> parse_font_text(std::wstring_view text, double scale);

// One platform font of the cache; without a font when the text did not parse or the platform
// refused it, and then text is measured and drawn in the system font.
class FontRep {
 public:
  explicit FontRep(const FontKey& key);
  const platform::font::Font* font() const { return m_font.get(); }
  // (width, height) of one line; width 0 for an empty text.
  Point text_extent(std::wstring_view text) const;
  void draw_text(const Canvas& canvas, Color colour, std::wstring_view text, Point position, Point size,
                 HAlignment halign, VAlignment valign) const;

 private:
  const platform::font::Font* active() const;
  std::unique_ptr<platform::font::Font> m_font;
};

class FontRef {
 public:
  FontRef() = default;
  explicit FontRef(double scale) : m_scale(scale) {}

  // Attaches to (text, own scale), creating the font when it is new; only an empty reference
  // attaches. Answers whether the reference now has an entry.
  bool parse(std::wstring_view text);
  void reset() { m_entry.reset(); }

  const FontRep* get_font() const { return m_entry.get(); }
  double scale() const { return m_scale; }
  bool empty() const { return m_entry.empty(); }

  // (0, 0) without an entry.
  Point text_extent(std::wstring_view text) const;
  void draw_text(const Canvas& canvas, Color colour, std::wstring_view text, Point position, Point size,
                 HAlignment halign, VAlignment valign) const;
  // The same, cut to the longest prefix that fits before U+2026 when the text is at least as wide
  // as the rectangle; the cut never separates a character from the marks that combine with it.
  void draw_text_ellipsis(const Canvas& canvas, Color colour, std::wstring_view text, Point position, Point size,
                          HAlignment halign, VAlignment valign) const;

  // Number of fonts in the cache, 0 when it does not exist (for tests).
  static std::size_t cached_fonts() { return CacheHandle<FontKey, FontRep>::size(); }

 private:
  CacheHandle<FontKey, FontRep> m_entry;
  double m_scale = 1.0;
};

// True for a code unit that belongs to the character before it: a combining mark, a variation
// selector, a zero-width joiner or the low half of a surrogate pair.
bool is_combining(wchar_t c);

// How many characters of `text` to keep before an ellipsis so that the line fits `width`, by the
// binary search over prefixes, moved back to a character boundary.
std::size_t ellipsis_cut(const FontRep& font, std::wstring_view text, int width);

}  // namespace skinner
