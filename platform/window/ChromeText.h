// Text of the window system's own chrome (bar labels, menus, message boxes), drawn with the
// program's font engine in the system font.
#pragma once

#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

namespace platform::window {

struct State;

class ChromeText {
 public:
  virtual ~ChromeText() = default;
  virtual int height() const = 0;
  virtual int width(const std::wstring& text) const = 0;
  // align: 0 left, 1 centred, 2 right; vertically centred in `r`, clipped to it.
  virtual void draw(gfx::Surface& surface, const gfx::Rect& r, const std::wstring& text, gfx::Pixel colour,
                    int align) const = 0;
};

// The chrome's text, made on first use; nothing when no font can be loaded (the chrome then
// shows no text and logs why once).
const ChromeText* chrome_text(State& s);

// Through the chrome's text: the width of a text (0 without a font), the height of a line (12
// without one), and a text drawn into `r` (nothing without one).
int text_width(State& s, const std::wstring& text);
int text_height(State& s);
void draw_text(State& s, gfx::Surface& screen, const gfx::Rect& r, const std::wstring& text, gfx::Pixel colour,
               int align);

}  // namespace platform::window
