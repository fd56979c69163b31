// The skinned push button and its looks.
#include "ui/widgets/Button.h"

#include "ui/Canvas.h"
#include "ui/Container.h"
#include "ui/Form.h"
#include "ui/Properties.h"
#include "ui/widgets/ButtonImpl.h"

namespace skinner {

// The closing row of nulls marks the end, since the header declares the array without a size.
const NameEntry button_action_names[] = {
    {NOTHING, "NOTHING", nullptr},
    {CAPTION, "CAPTION", nullptr},
    {BORDER_LEFT, "BORDER_LEFT", nullptr},
    {BORDER_RIGHT, "BORDER_RIGHT", nullptr},
    {BORDER_BOTTOM, "BORDER_BOTTOM", nullptr},
    {BORDER_TOP, "BORDER_TOP", nullptr},
    {CORNER_BOTTOM_LEFT, "CORNER_BOTTOM_LEFT", nullptr},
    {CORNER_BOTTOM_RIGHT, "CORNER_BOTTOM_RIGHT", nullptr},
    {CORNER_TOP_LEFT, "CORNER_TOP_LEFT", nullptr},
    {CORNER_TOP_RIGHT, "CORNER_TOP_RIGHT", nullptr},
    {BUTTON_CLOSE, "BUTTON_CLOSE", nullptr},
    {BUTTON_MINIMIZE, "BUTTON_MINIMIZE", nullptr},
    {BUTTON_MAXIMIZE, "BUTTON_MAXIMIZE", nullptr},
    {BUTTON_SYSMENU, "BUTTON_SYSMENU", nullptr},
    {BUTTON_OK, "BUTTON_OK", nullptr},
    {BUTTON_CANCEL, "BUTTON_CANCEL", nullptr},
    {0, nullptr, nullptr},
};

// Until load() picks a behaviour by action, the button has the plain one: drawn, focusable, and
// doing nothing of its own.
ControlButton::ControlButton(Container& owner, const std::wstring& name, Kind kind)
    : Control(owner, name, kind), m_impl(std::make_unique<ControlButtonImpl>(*this, true, true)) {}

ControlButton::~ControlButton() {
  // m_impl is declared before the other private members, so left to itself it would be destroyed
  // after them, and a behaviour's destructor would then run against a half-destroyed button.
  m_text.clear();
  m_impl.reset();  // a behaviour leaves the menu while the button is whole
}

void ControlButton::on_command(const std::wstring& command) {
  if (command == name()) click_at_centre();
}

// A button without a behaviour takes no focus, nor does one whose behaviour declines it, whatever
// the skin says.
bool ControlButton::want_focus() const { return Control::want_focus() && m_impl && m_impl->focusable(); }

void ControlButton::on_focus_lost() {
  // Forgetting the key press means that an Enter released after the focus has gone does not click.
  m_pressed_by_key = false;
  Control::on_focus_lost();
}

void ControlButton::on_visible_changed(bool visible, bool) {
  if (m_impl) m_impl->on_visible_changed(visible);
}

const Look& ControlButton::current_look() const {
  // The order of the tests ranks the states: a button disabled while held down is drawn disabled,
  // and a pressed one under the pointer is drawn pressed.
  if (!is_enabled()) return m_looks.disabled;
  if (m_pressed_by_pointer || m_pressed_by_key) return m_looks.pressed;
  if (is_hovered()) return m_looks.highlighted;
  return m_looks.normal;
}

void ControlButton::paint(Canvas& canvas, Point area_position, Point area_size) {
  if (!shown()) return;
  const Look& look = current_look();
  look.picture.draw(canvas, position(), size());
  const Point inner_position = position() + m_border_min;
  // A 100 × 30 button with both borders (4, 4) leaves 92 × 22 for the text.
  const Point inner_size = size() - m_border_min - m_border_max;
  look.font.draw_text(canvas, look.colour, m_text, inner_position, inner_size, m_halign, m_valign);
  Control::paint(canvas, area_position, area_size);
}

bool ControlButton::hit_test(Point p) const {
  if (!shown() || !Control::hit_test(p)) return false;
  const Look& look = current_look();
  // Without a picture the whole rectangle counts; with one, its transparent pixels let the pointer
  // through.
  if (look.picture.empty()) return true;
  return !look.picture.is_transparent_at(p, position(), size());
}

void ControlButton::on_pointer_move(Point p) {
  if (m_impl) m_impl->on_pointer_move(p);
}

void ControlButton::on_pointer_down(Point p, bool double_click) {
  m_pressed_by_pointer = true;
  if (m_impl) m_impl->on_pointer_down(p, double_click);
  invalidate();
}

void ControlButton::on_pointer_up(Point p, bool double_click) {
  const bool by_pointer = m_pressed_by_pointer;
  const bool by_key = m_pressed_by_key;
  m_pressed_by_pointer = false;
  // The pressed flag is already cleared, so the hit test uses the look of the released button.
  // While Enter is also held the release does not click; the key's release will, so pressing both
  // gives one click, at the later release.
  const bool clicks = by_pointer && !by_key && hit_test(p) && is_enabled();
  // The release look first: the click's handler may destroy the button.
  if (m_impl) m_impl->on_pointer_up(p, double_click);
  invalidate();
  if (clicks) click(ClickInfo{double_click, p});
}

bool ControlButton::on_key_down(KeyCode key) {
  if (key != key::enter) return false;
  m_pressed_by_key = true;
  invalidate();
  return true;
}

bool ControlButton::on_key_up(KeyCode key) {
  if (key != key::enter) return false;
  const bool by_key = m_pressed_by_key;
  m_pressed_by_key = false;
  invalidate();
  if (by_key && !m_pressed_by_pointer) click_at_centre();  // last: its handler may destroy the button
  return true;
}

// Measures the text alone, in the font of the current look; borders and picture are not added.
Point ControlButton::preferred_size() const { return current_look().font.text_extent(m_text); }

void ControlButton::load() {
  Control::load();
  m_border_min = get_point(L"BorderMin", Point{});
  m_border_max = get_point(L"BorderMax", m_border_min);
  load_looks();
  // The present text is the fallback, so a text set by the program survives a load from a skin
  // that has none.
  m_text = get_string(L"Text", m_text);
  m_halign = read_horizontal_alignment(*this, HAlignment::CENTER);
  m_valign = read_vertical_alignment(*this, VAlignment::VCENTER);
  // A name not found in the table leaves the action as it was, NOTHING before the first load.
  if (const auto a = find_name(button_action_names, get_string(L"Action", L"")))
    m_action = static_cast<ButtonAction>(*a);
  // The old behaviour must go before the new one is made. A plain assignment would build the new
  // one first, and the old done-button hook would then hide the done button its successor had just
  // shown. The choice comes last because behaviours read the text and action while being
  // constructed.
  m_impl.reset();
  m_impl = create_button_impl(*this);
}

void ControlButton::set_text(const std::wstring& text) {
  if (text == m_text) return;
  // Stored before the behaviour is told, because behaviours read the new text back from the
  // button.
  m_text = text;
  if (m_impl) m_impl->on_text_changed();
  invalidate();
}

void ControlButton::click(const ClickInfo& info) {
  if (m_impl) m_impl->on_clicked(info);
  // Raised last, since a handler may destroy the button; nothing after it may touch a member.
  on_click(this, info);
}

void ControlButton::click_at_centre() {
  if (!is_enabled()) return;
  // No hit test is made, so buttons that are not drawn can be clicked too. At (10, 20) with size
  // 100 × 30 the point is (60, 35).
  click(ClickInfo{false, Point{position().x + size().x / 2, position().y + size().y / 2}});
}

// Both types share one maker, since the behaviour follows from the action and not from the type
// name. The kind from_skin matters later: create_button_impl tests it for buttons without an
// action.
void register_button_controls() {
  const auto make = [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<ControlButton>(owner, name, Control::from_skin);
  };
  register_skin_control_type(L"Button", make);
  register_skin_control_type(L"ButtonSystem", make);
}

}  // namespace skinner
