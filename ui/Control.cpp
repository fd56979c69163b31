// The control base: skin reads, visibility, enabled state, focus, repaint requests and timers.
#include "ui/Control.h"

#include "ui/Canvas.h"
#include "ui/Container.h"
#include "ui/Form.h"
#include "ui/NameTable.h"
#include "ui/Properties.h"

namespace skinner {

// The numbers are the AnchorMode values, which anchor_from_name casts without a check, so the two
// lists must change together. No length travels with the array; the row with a null name marks its
// end.
const NameEntry anchor_names[] = {
    {0, "MIN_SIDE", nullptr},
    {1, "BOTH_SIDE", nullptr},
    {2, "MAX_SIDE", nullptr},
    {3, "RATIO", nullptr},
    {0, nullptr, nullptr},
};

AnchorMode anchor_from_name(std::wstring_view word) {
  // An absent key reaches this as an empty word and takes the same way to MIN_SIDE as a misspelt
  // one.
  const auto value = find_name(anchor_names, word);
  return value ? static_cast<AnchorMode>(*value) : AnchorMode::MIN_SIDE;
}

// The name or kind path is stored before add_control, so the owner can already read it. Only the
// base part exists at that moment: a virtual call made on the control during registration runs
// Control's version, not a derived one.
Control::Control(Container& owner, const std::wstring& text, Kind kind) : m_kind(kind), m_owner(&owner) {
  if (kind == from_skin) m_name = text;
  if (kind == with_kind_path) m_kind_path = text;
  owner.add_control(*this);
}

// The owner is called here, so it must still exist when its controls are destroyed. Derived parts
// are already gone by now.
Control::~Control() { m_owner->remove_control(*this); }

Listener* Control::next() const { return m_owner; }

void Control::set_z_order(std::int32_t z) {
  m_z_order = z;
  m_owner->mark_order_dirty();
}

void Control::set_want_focus(bool flag) {
  m_want_focus = flag;
  // Asks the virtual want_focus() rather than the flag, because a derived control may answer
  // differently from what was just stored.
  if (!want_focus() && m_owner->focused() == this) m_owner->focus_next(true);
}

void Control::paint(Canvas& canvas, Point area_position, Point area_size) {
  (void)area_position, (void)area_size;
  if (has_focus()) m_focus_picture.draw(canvas, m_position, m_size);
}

bool Control::hit_test(Point p) const {
  // With position 10 and width 20, x from 10 to 29 hits and 30 misses, so two controls side by
  // side never both claim a pixel.
  return m_position.x <= p.x && p.x < m_position.x + m_size.x && m_position.y <= p.y &&
         p.y < m_position.y + m_size.y;
}

void Control::dispatch_timer(std::uintptr_t id) {
  // Zero means that no timer runs. Without the first test an id of 0 would match each control
  // whose timer is stopped.
  if (id != 0 && id == m_timer_id) on_timer(id);
}

bool Control::set_bounds(Point position, Point size) {
  if (position == m_position && size == m_size) return false;
  invalidate();  // the old place, so that nothing of the control stays behind there
  m_position = position;
  m_size = size;
  invalidate();
  return true;
}

void Control::load() {
  // Must come first: the reads below look their keys up under m_kind_path. Controls made in code
  // keep the path they were constructed with.
  if (m_kind == from_skin) m_kind_path = get_properties().get_kind(m_owner->name(), m_name);
  m_tooltip = get_string(L"TooltipText", L"");
  m_cursor = get_cursor_id(L"Cursor", Cursor());
  m_anchor_x = anchor_from_name(get_string(L"AnchorX", L""));
  m_anchor_y = anchor_from_name(get_string(L"AnchorY", L""));
  m_focus_picture = get_image(L"Focus", L"");
  m_tab_order = get_int(L"TabOrder", 0);
  m_design_position = get_point(L"Position", Point{});
  m_design_size = get_point(L"Size", Point{});
  // The current flag is the fallback, so a state set before load survives when the skin lacks the
  // key. Going through the setters also runs the change hooks, marks the z order dirty and moves
  // the focus on where needed.
  set_visible(get_int(L"Visible", m_visible ? 1 : 0) != 0);
  set_enabled(get_int(L"Enabled", m_enabled ? 1 : 0) != 0);
  m_gestures = get_int(L"Gestures", m_gestures ? 1 : 0) != 0;
  set_z_order(get_int(L"ZOrder", m_z_order));
  set_want_focus(get_int(L"WantFocus", m_want_focus ? 1 : 0) != 0);
}

std::wstring Control::get_string(std::wstring_view key, const std::wstring& fallback) const {
  return get_properties().get_string(m_kind_path, m_name, m_owner->name(), key, fallback);
}

std::int32_t Control::get_int(std::wstring_view key, std::int32_t fallback) const {
  return get_properties().get_int_raw(m_kind_path, m_name, m_owner->name(), key, fallback);
}

std::int32_t Control::get_scaled_int(std::wstring_view key, std::int32_t fallback) const {
  return get_properties().get_int(m_kind_path, m_name, m_owner->name(), key, fallback);
}

Point Control::get_point(std::wstring_view key, Point fallback) const {
  return get_properties().get_point(m_kind_path, m_name, m_owner->name(), key, fallback);
}

Color Control::get_color(std::wstring_view key, Color fallback) const {
  return get_properties().get_color(m_kind_path, m_name, m_owner->name(), key, fallback);
}

Cursor Control::get_cursor_id(std::wstring_view key, Cursor fallback) const {
  // A private-use character cannot start a cursor name, so it tells an absent key from any text.
  static const std::wstring absent(1, L'\uE000');
  const std::wstring text = get_string(key, absent);
  // Only an absent key gives the fallback. A key with an unknown name gives the empty cursor:
  // "hand" in lower case shows the arrow even if the fallback is a hand.
  if (text == absent) return fallback;
  const auto parsed = parse_cursor(text);
  return parsed ? parsed->cursor : Cursor();
}

FontRef Control::get_font(std::wstring_view key, std::wstring_view fallback) const {
  const Properties& props = get_properties();
  const auto text = props.find_font_text(m_kind_path, m_name, m_owner->name(), key);
  FontRef font(props.scale());
  // A key that is present but empty is still parsed as it stands; the fallback serves only a
  // missing key.
  font.parse(text ? std::wstring_view(*text) : fallback);
  return font;
}

ImageRef Control::get_image(std::wstring_view key, std::wstring_view fallback) const {
  const Properties& props = get_properties();
  const auto text = props.find_image_text(m_kind_path, m_name, m_owner->name(), key);
  ImageRef image;
  const std::wstring_view chosen = text ? std::wstring_view(*text) : fallback;
  // An empty text, from the skin or the fallback, means no picture and leaves the reference
  // unparsed. The parse result can be dropped because check_picture below looks at the reference
  // itself.
  if (!chosen.empty()) (void)image.parse(chosen, props.skin_path(), props.scale());
  get_form().check_picture(image);
  return image;
}

std::wstring Control::translate(const std::wstring& key, const std::wstring& fallback) const {
  return get_properties().translate(key, fallback);
}

std::wstring Control::translate(const std::wstring& text) const { return get_properties().translate_text(text); }

Form& Control::get_form() const { return m_owner->form(); }
Properties& Control::get_properties() const { return m_owner->properties(); }

bool Control::is_visible() const { return m_visible && m_owner->is_visible(); }
bool Control::is_enabled() const { return m_enabled && m_owner->is_enabled(); }

void Control::set_visible(bool flag) {
  const bool before = is_visible();
  m_visible = flag;
  // Compares the new flag with the effective state, which includes the owner's. Under a hidden
  // owner, set_visible(true) therefore still calls the hook, with false, while set_visible(false)
  // calls nothing.
  if (flag != before) {
    const bool now = is_visible();
    on_visible_changed(now, now);
    // Also when it became hidden, so that it disappears.
    get_form().invalidate_rect(m_position, m_size);
  }
  // The focus must not stay on a hidden control, so the owner passes it on.
  if (!m_visible && m_owner->focused() == this) m_owner->focus_next(true);
}

void Control::set_enabled(bool flag) {
  const bool before = is_enabled();
  m_enabled = flag;
  if (flag != before) {
    const bool now = is_enabled();
    on_enabled_changed(now, now);
    // Unlike in set_visible, the plain call is enough, since the enabled state does not alter
    // whether the control shows.
    invalidate();
  }
  if (!m_enabled && m_owner->focused() == this) m_owner->focus_next(true);
}

void Control::refresh_visible() {
  // A control hidden by its own flag is hidden both before and after the owner's change, so there
  // is nothing to tell it.
  if (!m_visible) return;
  const bool now = is_visible();
  on_visible_changed(now, now);
}

void Control::refresh_enabled() {
  if (!m_enabled) return;
  const bool now = is_enabled();
  on_enabled_changed(now, now);
  invalidate();
}

void Control::set_focus() {
  // The owner records the new focus before it is notified, so its handler already sees this
  // control as the focused one.
  m_owner->set_focused(this);
  m_owner->on_focus_changed();
}

bool Control::has_focus() const { return m_owner->is_focused(this); }
bool Control::is_hovered() const { return m_owner->hovered() == this; }

void Control::invalidate() {
  if (is_visible()) get_form().invalidate_rect(m_position, m_size);
}

void Control::start_timer(double seconds) {
  // Only one id is kept. Without this stop, a restart would lose the id of the running timer and
  // nothing could end it.
  stop_timer();
  m_timer_id = get_form().set_timer(seconds);
}

void Control::stop_timer() {
  // Also reached when no timer runs, as on the first start_timer; kill_timer is then handed 0.
  get_form().kill_timer(m_timer_id);
  m_timer_id = 0;
}

}  // namespace skinner
