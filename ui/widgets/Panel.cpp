// Panels: the inner container's events, layout and painting, and the auto-scroll bars' layout.
#include "ui/widgets/Panel.h"

#include <algorithm>

#include "ui/Form.h"
#include "ui/widgets/ScrollBar.h"

namespace skinner {

// Joins two roles: towards its owner the panel is one control, and towards its inner children it
// is their container. Events arrive through the control's overrides and go on to m_inner, while
// focus taken by an inner child travels the other way, up to the owner. Bounds are set on the
// control and on the inner container together, so that both share one rectangle. The auto-scroll
// variant puts two scroll bars into the same inner container; its layout runs in two steps,
// layout_scroll_bars and then place_scroll_bars, which share the client rectangle.
ControlPanel::ControlPanel(Container& owner, const std::wstring& name, Kind kind)
    : Control(owner, name, kind),
      m_inner(owner.form(), owner.properties(), get_string(L"FormTemplate", L""), this) {}

ControlPanel::~ControlPanel() = default;

void ControlPanel::on_focus_changed() { set_focus(); }

void ControlPanel::on_focus_gained() {
  invalidate();
  m_inner.set_active(true);
}

void ControlPanel::on_focus_lost() {
  m_inner.set_active(false);
  invalidate();
}

void ControlPanel::on_visible_changed(bool visible, bool) { m_inner.set_visible(visible); }
// The control's question carries no point: the panel answers for all of its inner children.
bool ControlPanel::wants_gestures() const {
  // Hidden children are passed over, so one that wants gestures counts only while it is visible.
  for (const Control* c : m_inner.children())
    if (c->is_visible() && c->wants_gestures()) return true;
  return false;
}
void ControlPanel::on_enabled_changed(bool enabled, bool) { m_inner.set_enabled(enabled); }

// The order is back to front: background, inner children, then whatever the base control paints on
// top.
void ControlPanel::paint(Canvas& canvas, Point area_position, Point area_size) {
  m_background.draw(canvas, position(), size());
  m_inner.paint(canvas, area_position, area_size);
  Control::paint(canvas, area_position, area_size);
}

// Children are asked first, so they can be hit even where the background is transparent or there
// is none. After that the point must lie in the control itself and on a picture pixel that is not
// transparent.
bool ControlPanel::hit_test(Point p) const {
  if (m_inner.hit_any(p)) return true;
  if (!Control::hit_test(p) || m_background.empty()) return false;
  return !m_background.is_transparent_at(p, position(), size());
}

void ControlPanel::on_pointer_move(Point p) { m_inner.on_pointer_move(p); }
// Leaving the panel also leaves the inner child under the pointer, so the hover is cleared there
// too.
void ControlPanel::on_pointer_leave() { m_inner.clear_hover(); }
// The first argument tells the inner container which button it is: 0 for the main one, 1 for the
// middle one and 2 for the context one.
void ControlPanel::on_pointer_down(Point p, bool d) { m_inner.on_pointer_down(0, p, d); }
void ControlPanel::on_pointer_up(Point p, bool d) { m_inner.on_pointer_up(0, p, d); }
void ControlPanel::on_middle_down(Point p, bool d) { m_inner.on_pointer_down(1, p, d); }
void ControlPanel::on_middle_up(Point p, bool d) { m_inner.on_pointer_up(1, p, d); }
void ControlPanel::on_context_down(Point p, bool d) { m_inner.on_pointer_down(2, p, d); }
void ControlPanel::on_context_up(Point p, bool d) { m_inner.on_pointer_up(2, p, d); }
bool ControlPanel::on_wheel(Point p, int steps) { return m_inner.on_wheel(p, steps); }
bool ControlPanel::on_char(const std::wstring& text) { return m_inner.on_char(text); }
bool ControlPanel::on_key_down(KeyCode key) { return m_inner.on_key_down(key); }
bool ControlPanel::on_key_up(KeyCode key) { return m_inner.on_key_up(key); }

// The id is offered to both sides, since the timer may belong to the panel itself or to an inner
// child.
void ControlPanel::dispatch_timer(std::uintptr_t id) {
  Control::dispatch_timer(id);
  m_inner.on_timer(id);
}

// The inner container is given its bounds even when the control's own did not change. The result
// speaks only for the control.
bool ControlPanel::set_bounds(Point position, Point size) {
  const bool changed = Control::set_bounds(position, size);
  m_inner.set_bounds(position, size);
  return changed;
}

bool ControlPanel::set_bounds_no_layout(Point position, Point size) {
  const bool changed = Control::set_bounds(position, size);
  m_inner.set_rect(position, size);
  return changed;
}

// Each axis takes the larger of the two needs: an own size of 100 x 20 and inner children needing
// 80 x 50 give 100 x 50.
Point ControlPanel::preferred_size() const {
  const Point own = Control::preferred_size();
  const Point needed = m_inner.needed_size();
  return Point{std::max(own.x, needed.x), std::max(own.y, needed.y)};
}

void ControlPanel::load() {
  Control::load();
  // The template name is read again here and must be set before the inner load, which goes by that
  // name.
  m_inner.set_name(get_string(L"FormTemplate", L""));
  m_inner.load();
  ImageRef own = get_image(L"Background", L"");
  m_background = m_inner.load_image(L"Background", L"");
  // The panel's own picture steps in only when the template yields none.
  if (m_background.empty()) m_background = own;
}

ControlPanelAutoScroll::ControlPanelAutoScroll(Container& owner, const std::wstring& name, Kind kind)
    : ControlPanel(owner, name, kind) {
  // The bars are children of the inner container, so they receive events and are painted along
  // with the template's controls.
  m_vertical = std::make_unique<ControlScrollBar>(inner(), get_string(L"KindScroll", L""), with_kind_path);
  m_horizontal = std::make_unique<ControlScrollBar>(inner(), get_string(L"KindHScroll", L""), with_kind_path);
  // Without this, using a bar could take the focus away from the content.
  m_vertical->set_want_focus(false);
  m_horizontal->set_want_focus(false);
}

// The bars go first, while the inner container they belong to, a member of the base class, still
// exists.
ControlPanelAutoScroll::~ControlPanelAutoScroll() {
  m_horizontal.reset();
  m_vertical.reset();
}

void ControlPanelAutoScroll::load() {
  ControlPanel::load();
  m_scroll_width = get_scaled_int(L"ScrollWidth", 0);
  // One value can serve for both: the height defaults to the width, and each Max border defaults
  // to its Min border.
  m_scroll_height = get_scaled_int(L"ScrollHeight", m_scroll_width);
  m_border_min = get_point(L"BorderMin", Point{});
  m_border_max = get_point(L"BorderMax", m_border_min);
  m_scroll_border_min = get_point(L"ScrollBorderMin", Point{});
  m_scroll_border_max = get_point(L"ScrollBorderMax", m_scroll_border_min);
}

void ControlPanelAutoScroll::layout_scroll_bars(Control& content, Point needed) {
  m_client_position = position();
  m_client_size = size();
  bool vertical = false;
  bool horizontal = false;
  const std::int32_t bar_w = m_scroll_border_max.x + m_scroll_border_min.x + m_scroll_width;
  const std::int32_t bar_h = m_scroll_border_max.y + m_scroll_border_min.y + m_scroll_height;
  // A bar for one axis takes room from the other. With a client of 200 x 100, a need of 195 x 300
  // and bars taking 16, the vertical bar leaves a width of 184; that is less than 195, so the
  // horizontal bar appears too and the height becomes 84.
  if (m_client_size.y < needed.y) m_client_size.x -= bar_w, vertical = true;
  if (m_client_size.x < needed.x) m_client_size.y -= bar_h, horizontal = true;
  // The horizontal bar may have made the height too small after the first test. A need of 250 x 90
  // in 200 x 100 passes that test, but the remaining height of 84 then calls for the vertical bar
  // as well.
  if (!vertical && m_client_size.y < needed.y) m_client_size.x -= bar_w, vertical = true;
  content.set_bounds(m_client_position + m_border_min, m_client_size - m_border_min - m_border_max);
  m_vertical->set_visible(vertical);
  m_horizontal->set_visible(horizontal);
}

void ControlPanelAutoScroll::place_scroll_bars() {
  const Point c = m_client_position;
  const Point s = m_client_size;
  // The bars lie just outside the client area, in the strip that was cut from it. A client at x 10
  // with width 184, borders of 2 and a bar width of 12 puts the vertical bar at 196 to 208, and
  // its outer border ends at 210.
  m_vertical->set_bounds(Point{c.x + s.x + m_scroll_border_min.x, c.y + m_scroll_border_min.y},
                         Point{m_scroll_width, s.y - m_scroll_border_min.y - m_scroll_border_max.y});
  m_horizontal->set_bounds(Point{c.x + m_scroll_border_min.x, c.y + s.y + m_scroll_border_min.y},
                           Point{s.x - m_scroll_border_min.x - m_scroll_border_max.x, m_scroll_height});
}

}  // namespace skinner
