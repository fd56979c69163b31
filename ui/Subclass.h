// The window subclassing hub: several objects need to see the messages of one native window (a
// form's own handler, the done-button and help hooks, the power manager, the native edit field).
// Each derives from ControlSubclass; one process-wide table maps a hooked window to its previous
// window procedure and its hooks in order of attachment, and one shared procedure offers every
// message to the hooks, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace skinner {

// What the hub needs of the window layer: a window's handle value, its message parameters and
// the window procedure it can read and replace (the layer's get_window_proc and set_window_proc).
using WindowHandle = std::uint64_t;  // the layer's handle value; 0 is no window
using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProcedure = std::function<LResult(WindowHandle, MessageId, WParam, LParam)>;

inline constexpr MessageId wm_destroy = 0x0002;

class WindowProcedures {
 public:
  virtual ~WindowProcedures() = default;
  virtual WindowProcedure procedure(WindowHandle window) = 0;
  virtual void set_procedure(WindowHandle window, WindowProcedure procedure) = 0;
};

// Installs the window layer the hub works on (the window system at start-up, a fake in tests).
void set_window_procedures(WindowProcedures* layer);

class ControlSubclass {
 public:
  ControlSubclass() = default;
  virtual ~ControlSubclass();
  ControlSubclass(const ControlSubclass&) = delete;
  ControlSubclass& operator=(const ControlSubclass&) = delete;

  // Hooks the window (a hook on another window leaves that one first).
  void attach(WindowHandle window);
  void detach();
  WindowHandle window() const { return m_window; }

  // Sees every message of the window; clears `not_handled` to make its result the window's answer.
  virtual LResult on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled);

 private:
  WindowHandle m_window = 0;
};

// The shared procedure installed on every hooked window.
LResult subclass_window_procedure(WindowHandle window, MessageId message, WParam wparam, LParam lparam);

// Number of windows in the table (for tests).
std::size_t subclassed_windows();

}  // namespace skinner
