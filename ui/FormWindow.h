// The native window of a form: its creation, the window procedure that turns window messages into
// calls on the form (a Container) and on its platform menu manager, painting through a back buffer
// with one accumulated dirty rectangle, pointer capture across the three pointer buttons, the
// message loop of a modal run with the disabling of the other forms, and the Pocket PC merge of a
// key press with the character it typed.
//
// Decisions kept here:
// - Messages the window procedure does not mark as handled go on to default processing as well.
// - A "pop-up" form, which the modal disabler leaves alone, is one whose window was made as a
//   drop-down (the popup flag), not every window with the pop-up style.
// - On Pocket PC a character typed without a key press arrives as WM_KEYCHAR_MERGE with 1 in the
//   high word of wParam; when the focused control does not take it, it becomes the key of that
//   character (translate_typed_char), never a virtual key of the same number.
// - The modal loop puts a WM_QUIT back before it returns, so that every level ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Surface.h"
#include "platform/window/Window.h"
#include "ui/Point.h"
#include "ui/Subclass.h"

namespace skinner {

class Form;

// Which menu-bar manager a form window gets: chosen once at its construction from the device.
enum class MenuStyle { smartphone, pocket_soft_keys, pocket_toolbar };
MenuStyle choose_menu_style();

// The platform part of a form's menu (soft keys, or the Pocket PC menu bar in either style).
class MenuManagerImpl {
 public:
  virtual ~MenuManagerImpl() = default;
  // Rebuilds the bar when it was marked for it.
  virtual void update(Form& form) = 0;
  virtual void invalidate() = 0;
  virtual void on_command(Form& form, WParam wparam, LParam lparam) = 0;
  virtual void on_init_menu_popup(Form& form, WParam wparam, LParam lparam) = 0;
  virtual void on_hotkey(Form& form, WParam wparam, LParam lparam) = 0;
};
// The menu library installs the maker of its managers; without one a form window has none.
using MenuManagerFactory = std::function<std::unique_ptr<MenuManagerImpl>(MenuStyle)>;
void set_menu_manager_factory(MenuManagerFactory factory);

// The window class of every form: the application object's ("SkinnerClass_" followed by the
// program name), or "SkinnerClass_Montaro" in a process without one (tools, tests).
std::wstring form_window_class();

// High word of WM_KEYCHAR_MERGE's wParam for a character typed without a key press.
inline constexpr std::uint32_t typed_char_marker = 1;

class FormImpl : public ControlSubclass {
 public:
  // Creates the form's window (pop-up style with a parent) and hooks it.
  FormImpl(Form* parent, bool popup, bool visible);
  // Wraps a window that exists already (a drop-down's) and hooks it.
  FormImpl(Hwnd existing, bool popup);
  ~FormImpl() override;

  // The window procedure; the form must be set before messages are served.
  LResult on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled) override;
  void set_form(Form* form) { m_form = form; }

  void on_button_down(Point p, int button, bool double_click);
  void on_button_up(Point p, int button);
  void on_size();
  // Gives the keyboard focus to the window while it is active.
  void focus_window();

  // Grows the dirty rectangle (empty rectangles add nothing) and invalidates it in the window.
  void invalidate_rect(Point position, Point size);
  Point dirty_origin() const { return m_dirty_origin; }
  Point dirty_size() const { return m_dirty_size; }
  bool has_back_buffer() const { return !m_back_buffer.empty(); }

  MenuStyle menu_style() const { return m_menu_style; }
  MenuManagerImpl* menu_manager() const { return m_menu.get(); }
  bool popup() const { return m_popup; }
  bool flicker() const { return m_flicker; }
  bool active() const { return m_active; }

 private:
  void paint();
  Point window_size() const;
  // The parts of on_message. Those that answer a bool answer false when the form is gone (or, for a
  // drop-down losing the capture, is going): the message then ends at once.
  void on_activate(bool activated);
  void on_close();
  void on_settings_changed(WParam wparam);
  bool on_left_button_down(LParam lparam);
  bool on_capture_changed(LParam lparam);
  void on_key_char_merge(WParam wparam, LParam lparam);

  MenuStyle m_menu_style;
  std::unique_ptr<MenuManagerImpl> m_menu;
  bool m_button_down[3] = {false, false, false};
  bool m_button_double[3] = {false, false, false};
  Point m_last_up_point{0, 0};
  bool m_flicker = false;
  bool m_popup = false;
  Point m_dirty_origin;
  Point m_dirty_size;
  platform::gfx::Surface m_back_buffer;
  Form* m_form = nullptr;
  bool m_active = true;
  // Expires with the form: a handler of the input it routes may destroy the form (a dialog's OK).
  std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};

// One step of a modal run's loop: false ends the loop (WM_END_MODAL, whatever window it was for).
bool dispatch_message(const platform::window::Message& message);

// Disables every other enabled form window that is not a drop-down for the time of a child
// form's modal run, and enables exactly those again afterwards. Without a form (the run of a
// window-system dialog) it disables every enabled form window that is not a drop-down.
class ModalDisabler {
 public:
  explicit ModalDisabler(Form& form);
  ModalDisabler();
  ~ModalDisabler();
  ModalDisabler(const ModalDisabler&) = delete;
  ModalDisabler& operator=(const ModalDisabler&) = delete;

 private:
  void disable_others();

  Form* m_form;  // null without a form
  std::vector<Form*> m_disabled;
};

// On Pocket PC raises (up) or lowers the input panel for the form's window; nothing on Smartphone.
void show_input_panel(Form& form, bool up);

// Sends WM_WININICHANGE (input panel) to every form, in creation order: each places itself again.
void broadcast_settings_change();

}  // namespace skinner
