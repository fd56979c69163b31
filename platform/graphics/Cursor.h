// The platform's standard pointer cursors. The window system shows them (it installs the
// presenter); without one, the cursor last asked for is only remembered, as a headless display
// does.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::gfx {

enum class SystemCursor : std::uint8_t {
  Arrow,
  Hand,
  IBeam,
  SizeNESW,  // diagonal resize, north-east to south-west
  SizeNS,
  SizeNWSE,
  SizeWE,
  Wait,
  SizeAll,
  No,           // slashed circle
  Help,         // arrow with question mark
  AppStarting,  // arrow with hourglass
};

using CursorPresenter = std::function<void(SystemCursor)>;

// Installs the function that shows cursors (empty: none) and returns the previous one.
CursorPresenter set_cursor_presenter(CursorPresenter presenter);
void show_cursor(SystemCursor cursor);
// The cursor last shown; Arrow before any.
SystemCursor shown_cursor();

}  // namespace platform::gfx
