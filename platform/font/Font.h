// Fonts and single-line text on 32-bit surfaces, through FreeType and fontconfig, with the rules of
// the device's font mapper: a positive height is the cell height (ascent + descent), a negative one
// the em height; a bold or italic face that is not installed is made by emboldening or slanting the
// regular one; underline comes from the face's own metrics; glyphs are placed by their whole-pixel
// advances with no kerning; text is clipped to its rectangle. A face that is not installed falls
// back to DejaVu Sans, so that layouts do not depend on what else a machine has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

namespace platform::font {

inline constexpr const char* fallback_family = "DejaVu Sans";
// Cell height of a font asked for with height 0, and of the system font.
inline constexpr int default_cell_height = 16;
// Largest cell or em height accepted; larger heights come only from broken skins.
inline constexpr int max_height = 2048;

struct FontSpec {
  int height = 0;      // > 0 cell height, < 0 em height, 0 default_cell_height (pixels)
  int weight = 400;    // 400 normal, 700 bold; 600 and above counts as bold
  bool italic = false;
  bool underline = false;
  std::wstring face;   // family name; empty or not installed: fallback_family
};

// Values as the skins spell them: 0, 1, 2.
enum class HAlign { Left = 0, Center = 1, Right = 2 };
enum class VAlign { Top = 0, Center = 1, Bottom = 2 };

class Font {
 public:
  // Nothing when no usable font can be found or the height is out of range.
  [[nodiscard]] static std::unique_ptr<Font> create(const FontSpec& spec);
  // The font used where no font was chosen: the fallback family at default_cell_height.
  [[nodiscard]] static std::unique_ptr<Font> create_system_font();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int height() const;   // cell height = ascent() + descent()
  int ascent() const;   // baseline below the cell top
  int descent() const;
  // Width: the sum of the glyphs' advances (0 for an empty text); height: height().
  gfx::Size measure(std::wstring_view text) const;
  int advance(char32_t c) const;

  // Draws one line aligned inside `rect`: horizontally at the left, centred (floor of half the
  // spare width) or at the right, vertically likewise with the cell height. Coverage is blended in
  // `colour` over what is there (the destination's top byte is kept); nothing is drawn outside
  // `rect` or the surface's clip.
  void draw(gfx::Surface& surface, const gfx::Rect& rect, std::wstring_view text, gfx::Pixel colour,
            HAlign halign = HAlign::Left, VAlign valign = VAlign::Top) const;
  // Draws with the cell's top-left corner at `origin`, clipped to `clip` and the surface's clip.
  void draw_at(gfx::Surface& surface, gfx::Point origin, const gfx::Rect& clip, std::wstring_view text,
               gfx::Pixel colour) const;

  // What fontconfig chose, for logs and tests.
  const std::string& family() const;
  const std::string& file() const;
  bool synthetic_bold() const;
  bool synthetic_italic() const;
  bool underlined() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::font
