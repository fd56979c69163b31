// The window subclassing hub: several objects need to see the messages of one native window (a
// form's own handler, the done-button and help hooks, the power manager, the native edit field).
// Each derives from ControlSubclass; one process-wide table maps a hooked window to its previous
// window procedure and its hooks in order of attachment, and one shared procedure offers every
// message to the hooks, newest first.
#pragma once

#include <cstddef>

#include "platform/window/Types.h"
#include "platform/window/Window.h"

namespace skinner {

using platform::window::Hwnd;
using platform::window::LParam;
using platform::window::LResult;
using platform::window::MessageId;
using platform::window::WParam;

class ControlSubclass {
 public:
  ControlSubclass() = default;
  virtual ~ControlSubclass();
  ControlSubclass(const ControlSubclass&) = delete;
  ControlSubclass& operator=(const ControlSubclass&) = delete;

  // Hooks the window (a hook on another window leaves that one first).
  void attach(Hwnd window);
  void detach();
  Hwnd window() const { return m_window; }

  // Sees every message of the window; clears `not_handled` to make its result the window's answer.
  virtual LResult on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled);

 private:
  Hwnd m_window;
};

// The shared procedure installed on every hooked window.
LResult subclass_window_procedure(Hwnd window, MessageId message, WParam wparam, LParam lparam);

// Number of windows in the table (for tests).
std::size_t subclassed_windows();

}  // namespace skinner
