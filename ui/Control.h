// The base of every widget: its identity in the skin (name and kind path), its rectangle and
// layout anchors, visibility, enabled state, focus wishes, tab and z order, tap-and-hold wish,
// tooltip, pointer cursor, the "Focus" picture and one form timer, all read from the compiled skin
// by `load`. A control always lives in a Container, which holds focus, hover and capture for it;
// events it raises go to that container (Listener.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Nocopy.h"
#include "ui/Color.h"
#include "ui/Cursor.h"
#include "ui/Font.h"
#include "ui/Keys.h"
#include "ui/Listener.h"
#include "ui/NameTable.h"
#include "ui/Point.h"
#include "ui/SkinImage.h"

namespace skinner {

class Canvas;
class Container;
class Form;
class Properties;

enum class AnchorMode : std::int32_t {
  MIN_SIDE = 0,   // keeps its distance to the left or top side of the owner
  BOTH_SIDE = 1,  // keeps both distances: stretches
  MAX_SIDE = 2,   // keeps its distance to the right or bottom side
  RATIO = 3,      // moves and stretches in proportion
};

// "MIN_SIDE", "BOTH_SIDE", "MAX_SIDE", "RATIO".
extern const NameEntry anchor_names[];
// The anchor a skin word names; a word not in the table (any case but the exact one) is MIN_SIDE.
AnchorMode anchor_from_name(std::wstring_view word);

class Control : public ForwardingListener, private liba::Nocopy {
 public:
  // How the control came to be.
  enum Kind : std::int32_t {
    from_skin = 0,       // listed among the children of a form or panel; name is its skin name
    with_kind_path = 1,  // made in code with an explicit kind path; no name
    without_kind = 2,    // made in code with neither
  };

  // Registers with `owner` (which a control made by code with a skin control's name replaces).
  // For from_skin `text` is the name, for with_kind_path the kind path; without_kind ignores it.
  Control(Container& owner, const std::wstring& text, Kind kind);
  ~Control() override;

  // Events: a control does nothing with on_focus_changed; everything else goes to its owner.
  void on_focus_changed() override {}

  virtual void set_z_order(std::int32_t z);
  virtual void set_want_focus(bool flag);
  virtual bool want_focus() const { return m_want_focus; }
  virtual void on_focus_gained() { invalidate(); }
  virtual void on_focus_lost() { invalidate(); }
  virtual void on_visible_changed(bool visible, bool visible_again) { (void)visible, (void)visible_again; }
  virtual bool wants_gestures() const { return m_gestures; }
  // The tap-and-hold wish before the skin's "Gestures" is read.
  void set_wants_gestures(bool flag) { m_gestures = flag; }
  virtual void on_enabled_changed(bool enabled, bool enabled_again) { (void)enabled, (void)enabled_again; }
  // Draws the "Focus" picture over the control while it has the focus.
  virtual void paint(Canvas& canvas, Point area_position, Point area_size);
  virtual Cursor get_cursor() const { return m_cursor; }
  // Inside position .. position + size, right and bottom edges excluded.
  virtual bool hit_test(Point p) const;
  // Pointer input from the owner. Every press and release carries the double-click flag.
  virtual void on_pointer_move(Point p) { (void)p; }
  virtual void on_pointer_leave() {}
  virtual void on_pointer_down(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual void on_pointer_up(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual void on_context_down(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual void on_context_up(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual void on_middle_down(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual void on_middle_up(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual bool on_wheel(Point p, int steps) { (void)p, (void)steps; return false; }
  virtual bool on_char(const std::wstring& text) { (void)text; return false; }
  virtual bool on_key_down(KeyCode key) { (void)key; return false; }
  virtual bool on_key_up(KeyCode key) { (void)key; return false; }
  virtual void on_timer(std::uintptr_t id) { (void)id; }
  // Calls on_timer when the id is the control's own timer.
  virtual void dispatch_timer(std::uintptr_t id);
  // False and nothing done when both are the current ones; else stores them and repaints both the
  // old and the new rectangle (the old one so that a moved control leaves no trace behind).
  virtual bool set_bounds(Point position, Point size);
  virtual Point preferred_size() const { return m_design_size; }
  // Reads the base keys; derived controls call it first and then read their own.
  virtual void load();
  // The inner container of a control that has one (a panel); null here.
  virtual Container* get_container() { return nullptr; }
  virtual std::wstring get_tooltip_text() const { return m_tooltip; }

  // Skin reads under (kind path, name, owner's name); a missing key gives the default unchanged.
  std::wstring get_string(std::wstring_view key, const std::wstring& fallback) const;
  std::int32_t get_int(std::wstring_view key, std::int32_t fallback) const;         // raw
  std::int32_t get_scaled_int(std::wstring_view key, std::int32_t fallback) const;  // × skin scale
  Point get_point(std::wstring_view key, Point fallback) const;                     // × skin scale
  Color get_color(std::wstring_view key, Color fallback) const;
  Cursor get_cursor_id(std::wstring_view key, Cursor fallback) const;
  FontRef get_font(std::wstring_view key, std::wstring_view fallback) const;
  // Reports a picture that failed to load to the form, and returns the reference either way.
  ImageRef get_image(std::wstring_view key, std::wstring_view fallback) const;
  std::wstring translate(const std::wstring& key, const std::wstring& fallback) const;
  std::wstring translate(const std::wstring& text) const;

  Form& get_form() const;
  Properties& get_properties() const;
  Container& owner() const { return *m_owner; }

  // Effective states: own flag and the owner's.
  bool is_visible() const;
  bool is_enabled() const;
  bool own_visible() const { return m_visible; }
  bool own_enabled() const { return m_enabled; }
  void set_visible(bool flag);
  void set_enabled(bool flag);
  // Told by the owner when its own visibility or enabled state changed.
  void refresh_visible();
  void refresh_enabled();

  void set_focus();
  bool has_focus() const;
  bool is_hovered() const;
  static bool is_modifier_down(int modifier) { return skinner::is_modifier_down(modifier); }
  // Adds the control's rectangle to the form's area to repaint, when it and its owner are visible.
  void invalidate();

  void start_timer(double seconds);
  void stop_timer();
  std::uintptr_t timer_id() const { return m_timer_id; }

  Kind kind() const { return m_kind; }
  const std::wstring& name() const { return m_name; }
  const std::wstring& kind_path() const { return m_kind_path; }
  std::int32_t z_order() const { return m_z_order; }
  std::int32_t tab_order() const { return m_tab_order; }
  AnchorMode anchor_x() const { return m_anchor_x; }
  AnchorMode anchor_y() const { return m_anchor_y; }
  void set_anchors(AnchorMode x, AnchorMode y) { m_anchor_x = x, m_anchor_y = y; }
  Point position() const { return m_position; }
  Point size() const { return m_size; }
  Point design_position() const { return m_design_position; }
  Point design_size() const { return m_design_size; }
  void set_design(Point position, Point size) { m_design_position = position, m_design_size = size; }
  const ImageRef& focus_picture() const { return m_focus_picture; }

  // Expires when the control is destroyed. Code that raises an event whose handler may destroy the
  // control (a dialog's OK deleting its form) takes one first and touches nothing of it once expired.
  std::weak_ptr<const bool> life() const { return m_life; }

  // Orderings the owner sorts its children by.
  static bool by_z_order(const Control* a, const Control* b) { return a->m_z_order < b->m_z_order; }
  static bool by_tab_order(const Control* a, const Control* b) { return a->m_tab_order < b->m_tab_order; }

 protected:
  Listener* next() const override;

 private:
  Kind m_kind;
  Container* m_owner;
  std::wstring m_name;
  std::wstring m_kind_path;
  Cursor m_cursor;
  std::int32_t m_z_order = 0;
  bool m_visible = true;
  bool m_enabled = true;
  bool m_want_focus = true;
  AnchorMode m_anchor_x = AnchorMode::MIN_SIDE;
  AnchorMode m_anchor_y = AnchorMode::MIN_SIDE;
  Point m_position;
  Point m_size;
  Point m_design_position;
  Point m_design_size;
  std::wstring m_tooltip;
  ImageRef m_focus_picture;
  std::uintptr_t m_timer_id = 0;
  std::int32_t m_tab_order = 0;
  bool m_gestures = false;
  std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};

}  // namespace skinner
