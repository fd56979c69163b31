/*
 * Measures and draws the chrome's text through one font that the `State` holds from the first
 * request on. The free functions each fetch it through `chrome_text` and have their own fallback
 * when that answers null, so their callers need no font check.
 */
#include "platform/window/ChromeText.h"

#include <algorithm>

#include "platform/font/Font.h"
#include "platform/window/Log.h"
#include "platform/window/State.h"

namespace platform::window {
namespace {

class FontChromeText : public ChromeText {
 public:
  explicit FontChromeText(std::unique_ptr<font::Font> f) : m_font(std::move(f)) {}
  int height() const override { return m_font->height(); }
  int width(const std::wstring& text) const override { return m_font->measure(text).width; }
  void draw(gfx::Surface& surface, const gfx::Rect& r, const std::wstring& text, gfx::Pixel colour,
            int align) const override {
    auto h = align == 1 ? font::HAlign::Center : align == 2 ? font::HAlign::Right : font::HAlign::Left;
    m_font->draw(surface, r, text, colour, h, font::VAlign::Center);
  }

 private:
  std::unique_ptr<font::Font> m_font;
};

}  // namespace

const ChromeText* chrome_text(State& s) {
  if (!s.chrome_tried) {
    // Set before the attempt, so a font that failed to load is neither tried nor logged again.
    s.chrome_tried = true;
    // Two thirds of the bar height reads well on every device size.
    font::FontSpec spec;
    // The bar height at the time of the attempt sets the size: 26 gives 52 / 3 = 17, 15 gives 10
    // and is raised to 12, and no bar gives 14.
    int t = top_bar_height(s);
    spec.height = t > 0 ? std::max(12, t * 2 / 3) : 14;
    if (auto f = font::Font::create(spec)) s.chrome = std::make_unique<FontChromeText>(std::move(f));
    else log_line(L"window chrome: no font could be loaded; bars and menus show no text\n");
  }
  return s.chrome.get();
}

int text_width(State& s, const std::wstring& text) {
  const ChromeText* c = chrome_text(s);
  return c ? c->width(text) : 0;
}

int text_height(State& s) {
  const ChromeText* c = chrome_text(s);
  return c ? c->height() : 12;
}

void draw_text(State& s, gfx::Surface& screen, const gfx::Rect& r, const std::wstring& text, gfx::Pixel colour,
               int align) {
  if (const ChromeText* c = chrome_text(s)) c->draw(screen, r, text, colour, align);
}

}  // namespace platform::window
