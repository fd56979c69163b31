// What a display backend gives the window system, and all it gives: show this screen, hand over
// the input that arrived, wait until something happens, wake from another thread. The SDL2 window
// and the headless memory framebuffer implement it; everything above is the same code in tests
// and in use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

namespace platform::window {

enum class Cursor { arrow, hand, ibeam, size_nesw, size_ns, size_nwse, size_we, wait, size_all, no, help, app_starting };

// One input record in emulated-screen coordinates.
struct InputEvent {
  enum class Kind { pointer_down, pointer_up, pointer_move, key_down, key_up, text, close_request };
  Kind kind = Kind::pointer_move;
  int button = 0;          // 0 primary, 1 middle, 2 context (right)
  gfx::Point point;        // screen coordinates of the emulated device
  unsigned vk = 0;         // virtual key of key records
  // Key down: the characters the key produced (empty for keys that produce none). Text: the text
  // typed without a key of its own (input panel, composition).
  std::wstring chars;
  std::uint64_t time_ms = 0;  // 0: stamped with the clock when it reaches the queue
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the emulated screen; `dirty` is the part that changed since the last call.
  virtual void present(const gfx::Surface& screen, const gfx::Rect& dirty) = 0;
  // Appends the input that arrived since the last call; never blocks.
  virtual void poll(std::vector<InputEvent>& out) = 0;
  // Blocks until input arrives, wake() is called or `timeout_ms` passes (no timeout: until one of
  // the others). May return early.
  virtual void wait(std::optional<std::uint64_t> timeout_ms) = 0;
  // Ends a wait in progress or the next one. Safe from any thread.
  virtual void wake() = 0;

  virtual void set_title(const std::wstring& title) { (void)title; }
  virtual void set_cursor(Cursor cursor) { (void)cursor; }
  // While true the desktop's screensaver and blanking stay off.
  virtual void set_keep_awake(bool on) { (void)on; }
  virtual void raise() {}
  // The desktop clipboard's text, when the backend has one; the window system keeps its own
  // in-memory clipboard otherwise.
  virtual bool has_system_clipboard() const { return false; }
  virtual bool set_clipboard_text(const std::wstring& text) { (void)text; return false; }
  virtual std::optional<std::wstring> clipboard_text() { return std::nullopt; }
};

}  // namespace platform::window
