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

}  // namespace platform::window
