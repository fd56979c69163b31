// The holder of a form's or a panel's controls. It creates the controls that its skin entry lists
// (and deletes those it created), keeps them in paint order by "ZOrder", lays them out by their
// anchors whenever its own bounds change, routes keys to its focused child and moves the focus by
// "TabOrder", routes pointer input to the child under the pointer with a capture across the three
// pointer buttons, tracks the hovered child for the cursor, paints its children over a dirty area,
// passes timer ticks to every child, and forwards every listener event to its owner listener, so
// that events bubble from a control through its containers up to the form.
//
// The container deletes the controls it made from its skin entries; a control made by code belongs
// to whoever made it and must be deleted before the container.
//
// Decisions kept here:
// - The listener has fifteen events (Listener.h); all are forwarded the same way.
// - Every press and release handed to a child carries the double-click flag.
// - RATIO on an axis whose design size is 0 acts as MIN_SIDE there (no division by zero).
// - set_active(true) with nothing focused focuses the first candidate and tells it of the focus
//   once, not twice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/Listener.h"
#include "ui/Point.h"

namespace skinner {

class Canvas;
class Form;
class Properties;

// Makes the control of one skin type ("Button", "Frame") for a container; the widget libraries
// register theirs. A type without a factory makes nothing, and its entry is skipped.
using SkinControlFactory = std::function<std::unique_ptr<Control>(Container& owner, const std::wstring& name)>;
void register_skin_control_type(const std::wstring& type, SkinControlFactory factory);
// The control for a skin entry's type, or null for a type nothing is registered for.
std::unique_ptr<Control> create_skin_control(Container& owner, const std::wstring& type, const std::wstring& name);

class Container : public ForwardingListener, private liba::Nocopy {
 public:
  // `form` is the form that holds the container (a form passes itself); `owner` receives the
  // forwarded events and may be null.
  Container(Form& form, Properties& properties, const std::wstring& name, Listener* owner);
  ~Container() override;

  // Called by the control's constructor and destructor.
  void add_control(Control& control);
  void remove_control(Control& control);
  void mark_order_dirty() { m_order_dirty = true; }
  void sort_children();
  // The first child of that exact name, or null.
  Control* find_control(std::wstring_view name) const;
  void set_name(const std::wstring& name) { m_name = name; }
  // The image property of the container's entry; a failed picture is reported to the form.
  ImageRef load_image(std::wstring_view key, std::wstring_view fallback);

  virtual void set_focused(Control* control);
  virtual bool is_focused(const Control* control) const;
  virtual void set_active(bool active);
  // Moves the focus by tab order; false when there is no candidate or the move wrapped around.
  bool focus_next(bool forward);

  virtual bool on_char(const std::wstring& text);
  virtual bool on_key_down(KeyCode key);
  virtual bool on_key_up(KeyCode key);

  // Pointer input in form coordinates; `button` 0 primary, 1 middle, 2 context.
  void on_pointer_down(int button, Point p, bool double_click);
  void on_pointer_up(int button, Point p, bool double_click);
  void on_pointer_move(Point p);
  bool on_wheel(Point p, int steps);
  bool wants_gestures_at(Point p) const;
  bool hit_any(Point p) const;
  bool set_hovered(Control* control);
  void clear_hover();

  // Stores the bounds and lays the children out by their anchors.
  virtual void set_bounds(Point position, Point size);
  // Stores the bounds without laying out.
  void set_rect(Point position, Point size) { m_position = position, m_size = size; }
  Point needed_size() const;

  void paint(Canvas& canvas, Point origin, Point size);
  virtual void on_timer(std::uintptr_t id);
  void set_enabled(bool flag);
  void set_visible(bool flag);
  virtual void load();

  const std::wstring& name() const { return m_name; }
  const std::wstring& section() const { return m_section; }
  Properties& properties() const { return *m_properties; }
  Form& form() const { return *m_form; }
  Listener* owner_listener() const { return m_owner; }
  Point design_size() const { return m_design_size; }
  void set_design_size(Point size) { m_design_size = size; }
  Point position() const { return m_position; }
  Point size() const { return m_size; }
  bool is_visible() const { return m_visible; }
  bool is_enabled() const { return m_enabled; }
  bool is_active() const { return m_active; }
  Control* focused() const { return m_focused; }
  Control* hovered() const { return m_hovered; }
  Control* captured() const { return m_captured; }
  const std::vector<Control*>& children() const { return m_children; }
  // Deletes the controls made from the skin, last first (a form, or a panel whose skin children
  // refer to it, does this while it is whole).
  void delete_skin_children();

 protected:
  Listener* next() const override { return m_owner; }

 private:
  // The skin-made children, made or refreshed, and then every child loaded.
  void load_children();
  Control* child_at(Point p) const;  // top-most visible child under p
  void end_capture_with_releases();

  Properties* m_properties;
  std::wstring m_name;
  std::wstring m_section;
  Point m_design_size;
  Point m_position;
  Point m_size;
  Point m_last_pointer;
  bool m_visible = true;
  bool m_enabled = true;
  Listener* m_owner;
  Form* m_form;
  std::vector<Control*> m_children;
  bool m_order_dirty = false;
  std::vector<std::unique_ptr<Control>> m_skin_children;
  Control* m_focused = nullptr;
  bool m_active = false;
  Control* m_hovered = nullptr;
  Control* m_captured = nullptr;
  bool m_button_down[3] = {false, false, false};
};

}  // namespace skinner
