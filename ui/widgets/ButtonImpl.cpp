// The device-dependent button behaviours and their choice.
#include "ui/widgets/ButtonImpl.h"

#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Log.h"

namespace skinner {

namespace pw = platform::window;

namespace {

void close_form_window(ControlButton& button, const wchar_t* line) {
  write_log(line);
  // Posted rather than called directly, so the click can finish, on_click included, before the
  // window handles the close.
  pw::post_message(button.get_form().window(), pw::WM_CLOSE, 0, 0);
}

}  // namespace

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButton& button, bool shown, bool focusable)
    : ControlButtonImpl(button, shown, focusable) {
  // on_text_changed reports only later changes, so the text the button already has is applied
  // here.
  pw::set_window_text(button.get_form().window(), button.text());
}

void ControlButtonImplCaptionPocket::on_text_changed() {
  pw::set_window_text(button().get_form().window(), button().text());
}

ControlButtonImplCaptionSmartphone::ControlButtonImplCaptionSmartphone(ControlButton& button, bool shown,
                                                                       bool focusable)
    : ControlButtonImplCaptionPocket(button, shown, focusable) {
  // The base constructor has already set the window's text, so the redraw picks up the new title.
  redraw_title();
}

void ControlButtonImplCaptionSmartphone::on_text_changed() {
  ControlButtonImplCaptionPocket::on_text_changed();
  redraw_title();
}

void ControlButtonImplCaptionSmartphone::redraw_title() {
  // The window system draws the title itself; a shell tray window, when there is one, is told.
  if (const Hwnd tray = pw::find_window(L"tray", std::wstring(L"tray"))) pw::post_message(tray, pw::WM_USER, 4, 0);
}

void ControlButtonImplClosePocket::on_clicked(const ClickInfo&) {
  close_form_window(button(), L"ControlButtonImplClosePocket WM_CLOSE sent\n");
}

DoneButtonHook::DoneButtonHook(ControlButton& button) : m_button(&button) {
  const Hwnd window = button.get_form().window();
  pw::show_done_button(window, true);
  // From here the hook sees the window's messages; with a null window attach does nothing.
  attach(window);
}

DoneButtonHook::~DoneButtonHook() {
  // Must come before detach(), which clears window(). If the window was destroyed first, the hub
  // has already detached the hook and window() is null here.
  pw::show_done_button(window(), false);
  detach();
}

LResult DoneButtonHook::on_message(MessageId message, WParam wparam, LParam, bool&) {
  // The message goes on to the form's own handling as well.
  if (message == pw::WM_COMMAND && pw::low_word(wparam) == pw::IDOK) m_button->click_at_centre();
  return 0;
}

ButtonMenuEntry::ButtonMenuEntry(ControlButton& button, bool shown, bool focusable, std::wstring placement)
    : ControlButtonImpl(button, shown, focusable), m_placement(std::move(placement)) {
  // A hidden button stays out of the menu until on_visible_changed brings it in.
  if (button.is_visible()) join_menu(true);
}

ButtonMenuEntry::~ButtonMenuEntry() { join_menu(false); }

void ButtonMenuEntry::join_menu(bool join) { m_membership.set(button().get_form().menu_manager(), join); }

// Built from the button's state at the time of the call, so a later change shows only once the
// menu asks again. The entry carries the button's name, which is what on_command compares with an
// incoming command.
MenuItem ButtonMenuEntry::describe() const {
  MenuItem node(button().name(), button().text());
  node.owner = &button();
  node.enabled = button().is_enabled() ? 1 : 0;
  return node;
}

// A button with z-order 5 gets 1000005, so among themselves button entries still follow their
// z-order.
std::int32_t ButtonMenuEntry::priority() const { return button().z_order() + button_entry_priority; }

void ButtonMenuEntry::on_visible_changed(bool visible) { join_menu(visible); }

void ButtonMenuEntry::on_text_changed() {
  // Outside the menu there is nothing to refresh; the current text is read when the button is next
  // described.
  if (in_menu()) button().get_form().menu_manager().update();
}

// Serves two routes to the same click: the menu entry from the base, and the done button through
// the hook.
ControlButtonImplMenu5PocketOK::ControlButtonImplMenu5PocketOK(ControlButton& button, bool shown, bool focusable)
    : ControlButtonImplMenu5Pocket(button, shown, focusable, placement_ok), m_hook(button) {}

void ControlButtonCloseSmartphone::on_clicked(const ClickInfo&) {
  close_form_window(button(), L"ControlButtonCloseSmartphone WM_CLOSE sent\n");
}

// The two flags passed on are shown and focusable. A behaviour that is not shown keeps the button
// from being painted or hit by the pointer, yet click_at_centre still works on it.
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButton& button) {
  const ButtonAction action = button.action();
  // With no behaviour the button is neither drawn nor focusable; ControlButton therefore tests
  // m_impl before each use.
  if (action == BUTTON_SYSMENU) return nullptr;
  if (!is_smartphone()) {
    const bool soft_keys = has_soft_keys();
    switch (action) {
      case CAPTION:
        return std::make_unique<ControlButtonImplCaptionPocket>(button, false, false);
      case BORDER_LEFT:
      case BORDER_RIGHT:
      case BORDER_BOTTOM:
      case BORDER_TOP:
      case CORNER_BOTTOM_LEFT:
      case CORNER_BOTTOM_RIGHT:
      case CORNER_TOP_LEFT:
      case CORNER_TOP_RIGHT:
        return std::make_unique<ControlButtonImpl>(button, false, false);
      case BUTTON_CLOSE:
        return std::make_unique<ControlButtonImplClosePocket>(button, true, true);
      case BUTTON_OK:
        if (soft_keys) return std::make_unique<ControlButtonImplMenu5PocketOK>(button, false, false);
        // The done button stands in for the undrawn button.
        return std::make_unique<ControlButtonImplOKPocket>(button, false, false);
      case BUTTON_CANCEL:
        if (soft_keys) return std::make_unique<ControlButtonImplMenu5Pocket>(button, true, true, placement_menu);
        // Without soft keys there is no menu entry to stand in, so the button stays on the form as
        // an ordinary one.
        return std::make_unique<ControlButtonImpl>(button, true, true);
      default:
        return std::make_unique<ControlButtonImpl>(button, true, true);
    }
  }
  switch (action) {
    case CAPTION:
      return std::make_unique<ControlButtonImplCaptionSmartphone>(button, false, false);
    case BUTTON_CLOSE:
      return std::make_unique<ControlButtonCloseSmartphone>(button, false, false);
    case BUTTON_OK:
      return std::make_unique<ControlButtonImplMenuSmartphone>(button, false, false, placement_ok);
    case BUTTON_CANCEL:
      return std::make_unique<ControlButtonImplMenuSmartphone>(button, false, false, placement_menu);
    // The call is qualified because ControlButton::want_focus also asks the behaviour, which
    // load() has just reset, and would answer false for every button.
    case NOTHING:
      // Kind 0 (made from the skin) and the skin's wish for the focus.
      if (button.kind() == Control::from_skin && button.Control::want_focus())
        return std::make_unique<ControlButtonImplMenuSmartphone>(button, false, false, L"");
      // Other buttons without an action are still drawn but cannot take the focus.
      return std::make_unique<ControlButtonImpl>(button, true, false);
    default:
      // Covers the frame pieces and also BUTTON_MINIMIZE and BUTTON_MAXIMIZE, which the other kind
      // of device does draw.
      return std::make_unique<ControlButtonImpl>(button, false, false);
  }
}

}  // namespace skinner
