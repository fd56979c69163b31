// A top-level screen: a Container with its own window, a background picture, a default font, a
// start-position rule, a menu, window timers and a modal run. Every dialog and page host of the
// program is a Form or derives from one. The forms keep a process-wide list of all forms (in
// creation order) and the form currently running modally.
//
// Decisions kept here:
// - A form shown modally again after its run ended is shown (and brought to the front) at the
//   start of the run; closing only hid it.
// - A picture that fails to load is logged every time, but reported to the form (message box and
//   closing of the modal forms) only once per picture and form load.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/Container.h"
#include "ui/Font.h"
#include "ui/FormWindow.h"
#include "ui/Menu.h"
#include "ui/SkinImage.h"

namespace skinner {

// Owns the form's window wrapper and its menu's contributor list: built before the form's
// container part, destroyed after it (controls leave the menu as they go).
class FormImplHolder : private liba::Nocopy {
 protected:
  FormImplHolder(std::unique_ptr<FormImpl> impl, Form& form)
      : m_impl(std::move(impl)), m_menu_manager(std::make_unique<MenuManager>(form)) {}
  ~FormImplHolder() = default;
  std::unique_ptr<FormImpl> m_impl;
  std::unique_ptr<MenuManager> m_menu_manager;
};

class Form : public FormImplHolder, public Container {
 public:
  Form(Form* parent, Properties& properties, const std::wstring& name, Listener* owner);
  ~Form() override;

  // Whether a close request is accepted (default: yes).
  virtual bool can_close() { return true; }
  // Text handed over by a second start of the program; the default brings the form to the front.
  virtual void on_copy_data(const std::wstring& text);
  // Shows the report on the top form and closes every modal form on the way up.
  virtual void on_picture_failed_to_load(const ImageRef& image);

  void load() override;
  // Names the window after the form's skin "Text", or `fallback` without one: a form without a
  // caption button keeps the text its window was created with otherwise.
  void show_skin_title(const std::wstring& fallback);
  // Runs the form modally; returns when its window was closed.
  void show_modal();
  // Places and sizes the window by the start position and lays the children out.
  void update_position();
  // A new timer of the period (seconds) on this form's window; ids come from one process-wide
  // counter starting at 1 and are never handed out twice.
  std::uintptr_t set_timer(double seconds);
  // Id 0 does nothing.
  void kill_timer(std::uintptr_t id);
  void invalidate_rect(Point position, Point size);
  Point window_size() const;
  Point window_position() const;
  void move_window(Point position, Point size);
  void apply_window_style();
  void message_box(const std::wstring& caption, const std::wstring& text);
  // Asks the window to close (the form decides through can_close).
  void close();
  // The one menu-bar control of the form; a second one, or unregistering another, is fatal.
  void register_menu_main(Control& control);
  void unregister_menu_main(Control& control);
  Control* menu_main() const { return m_menu_main; }
  // The contributors of the form's menu.
  MenuManager& menu_manager() const { return *m_menu_manager; }
  void update_menu();
  void bring_to_front();
  bool has_window() const;
  // Reports a picture reference whose picture failed to load (see the decisions above).
  void check_picture(const ImageRef& image);

  Hwnd window() const;
  FormImpl& impl() const { return *m_impl; }
  Form* parent() const { return m_parent; }
  bool is_modal() const { return m_modal; }
  std::int32_t start_position() const { return m_start_position; }
  const ImageRef& background() const { return m_background; }
  const FontRef& default_font() const { return m_default_font; }

  // The forms in creation order, and the one running modally (null outside modal runs).
  static const std::vector<Form*>& all_forms();
  static Form* current_modal();

 protected:
  // A form over a window wrapper made by the caller (the drop-down's).
  Form(std::unique_ptr<FormImpl> impl, Form* parent, Properties& properties, const std::wstring& name,
       Listener* owner);
  // While raised, update_position keeps the window's place and size (see the start positions).
  void keep_placement() { ++m_keep_placement; }

 private:
  static void run_message_loop(Form& form);

  FontRef m_default_font;
  bool m_placement_dirty = true;
  std::int32_t m_keep_placement = 0;
  bool m_modal = false;
  Form* m_parent;
  Control* m_menu_main = nullptr;
  ImageRef m_background;
  std::int32_t m_start_position = 0;
  bool m_loading = false;
  std::set<ImageKey> m_reported;
};

// The pop-up of a drop-down list: a tool window at a point of its parent form, holding the pointer
// capture while it is open and closing (its window destroyed) when it loses it: a press outside
// it, or close(). On closing it gives the keyboard focus back to the parent and raises
// on_popup_closed, with no sender, to its owner listener.
class FormCombo : public Form {
 public:
  // `point` is in the parent's client coordinates.
  FormCombo(Form& parent, Properties& properties, const std::wstring& name, Listener* owner, Point point, Point size);
  bool can_close() override;
};

// Loads again, in creation order, every form that reads its skin through `properties` (what a
// skin host does when the skin or the language changed).
void reload_forms_of(const Properties& properties);

}  // namespace skinner
