// The form window's procedure, painting, pointer capture, the modal loop and the modal disabler.
#include "ui/FormWindow.h"

#include <algorithm>
#include <cstring>

#include "base/Application.h"
#include "platform/graphics/Raster.h"
#include "platform/text/Text.h"
#include "ui/Canvas.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Log.h"

namespace skinner {

namespace pw = platform::window;
namespace gfx = platform::gfx;

namespace {

// Set through set_menu_manager_factory; a form built while it is empty gets no menu manager, which
// is why on_message tests m_menu before using it.
MenuManagerFactory g_menu_factory;

constexpr const wchar_t* screen_resolution_command = L"#ScreenResolution#";

}  // namespace

MenuStyle choose_menu_style() {
  if (is_smartphone()) return MenuStyle::smartphone;
  return has_soft_keys() ? MenuStyle::pocket_soft_keys : MenuStyle::pocket_toolbar;
}

void set_menu_manager_factory(MenuManagerFactory factory) { g_menu_factory = std::move(factory); }

std::wstring form_window_class() {
  if (const os::Application* app = os::Application::instance()) return app->window_class_name();
  return L"SkinnerClass_Montaro";
}

FormImpl::FormImpl(Form* parent, bool popup, bool visible)
    : m_menu_style(choose_menu_style()), m_flicker(read_flicker_setting()), m_popup(popup) {
  if (g_menu_factory) m_menu = g_menu_factory(m_menu_style);
  // Registering again is harmless; its answer does not matter.
  (void)pw::register_class(pw::ClassInfo{form_window_class(), pw::CS_DBLCLKS | pw::CS_HREDRAW | pw::CS_VREDRAW, {}});
  std::uint32_t style = 0;
  if (parent)
    style |= pw::WS_POPUP;
  else if (!is_smartphone())
    style |= pw::WS_SYSMENU;
  if (visible) style |= pw::WS_VISIBLE;
  style |= pw::WS_CLIPCHILDREN;
  pw::CreateParams params;
  params.class_name = form_window_class();
  params.text = L"Loading...";
  params.style = style;
  params.x = pw::CW_USEDEFAULT;
  params.y = 0;
  params.width = pw::CW_USEDEFAULT;
  params.height = 0;
  if (parent) params.parent = parent->window();
  const Hwnd hwnd = pw::create_window(params);
  pw::update_window(hwnd);
  attach(hwnd);
}

FormImpl::FormImpl(Hwnd existing, bool popup)
    : m_menu_style(choose_menu_style()), m_flicker(read_flicker_setting()), m_popup(popup) {
  if (g_menu_factory) m_menu = g_menu_factory(m_menu_style);
  attach(existing);
}

// The handle is read before detach() and the window destroyed after it, so that the messages of
// the destruction do not reach an object that is going away.
FormImpl::~FormImpl() {
  const Hwnd hwnd = window();
  detach();
  pw::destroy_window(hwnd);
}

Point FormImpl::window_size() const {
  const gfx::Rect r = pw::get_window_rect(window());
  return Point{r.width(), r.height()};
}

void FormImpl::focus_window() {
  if (m_active) pw::set_focus(window());
}

// Grows the dirty rectangle to the smallest one around the old and the new area. With (0, 0) size
// (10, 10) dirty, adding (20, 5) size (10, 10) gives end (30, 15), so origin (0, 0) and size (30,
// 15). Empty requests are dropped, since their position alone could stretch the union.
void FormImpl::invalidate_rect(Point position, Point size) {
  if (size.x <= 0 || size.y <= 0) return;
  if (m_dirty_size.x == 0 && m_dirty_size.y == 0) {
    m_dirty_origin = position;
    m_dirty_size = size;
  } else {
    const Point end = point_max(m_dirty_origin + m_dirty_size, position + size);
    m_dirty_origin = point_min(m_dirty_origin, position);
    m_dirty_size = end - m_dirty_origin;
  }
  pw::invalidate_rect(window(), rect_of(m_dirty_origin, m_dirty_size), false);
}

void FormImpl::on_size() {
  m_dirty_origin = Point{};
  m_dirty_size = window_size();
  // An empty buffer makes the next paint allocate one of the new client size and redraw the whole
  // form into it.
  m_back_buffer = gfx::Surface();
  pw::invalidate_rect(window(), std::nullopt, false);
  if (m_form) m_form->invalidate_rect(Point{}, m_dirty_size);
}

void FormImpl::on_button_down(Point p, int button, bool double_click) {
  const bool any_down = m_button_down[0] || m_button_down[1] || m_button_down[2];
  // The first button down takes the capture, so that its release arrives even when the pointer has
  // left the window; a drop-down has held it since it was opened.
  if (!any_down && !m_popup) pw::set_capture(window());
  // Stands for no release position yet: when the capture is lost without a button-up,
  // on_capture_changed delivers the release at (-1, -1).
  m_last_up_point = Point{-1, -1};
  m_button_down[button] = true;
  m_button_double[button] = double_click;
  if (m_popup) {
    const Point screen = pw::client_to_screen(window(), p);
    if (!pw::get_window_rect(window()).contains(screen)) {
      // Losing the capture closes a drop-down; it never sees this press.
      pw::release_capture();
      return;
    }
  }
  m_form->Container::on_pointer_down(button, p, double_click);
}

void FormImpl::on_button_up(Point p, int button) {
  if (!m_popup) {
    // Stored before the capture goes, so that a release delivered by the capture change arrives
    // here too, and exactly once.
    m_last_up_point = p;
    const int down = int(m_button_down[0]) + int(m_button_down[1]) + int(m_button_down[2]);
    const std::weak_ptr<const bool> life = m_life;
    // True when no other button is still down. With left and right held, releasing left compares 2
    // with 1 and keeps the capture; releasing right then compares 1 with 1 and lets it go. The
    // capture change runs on_capture_changed, which delivers this release and clears the flag, so
    // the block below does not repeat it.
    if (down == int(m_button_down[button])) pw::release_capture();
    if (life.expired()) return;  // the release it delivered destroyed the form
  }
  if (m_button_down[button]) {
    m_button_down[button] = false;
    m_form->Container::on_pointer_up(button, p, m_button_double[button]);
  }
}

void FormImpl::paint() {
  const Hwnd hwnd = window();
  const Point size = window_size();
  m_form->Container::set_bounds(Point{}, size);
  pw::PaintContext ctx = pw::begin_paint(hwnd);
  if (!ctx.surface) {
    pw::end_paint(hwnd, ctx);
    return;
  }
  gfx::Surface& target = *ctx.surface;
  const gfx::Rect client = pw::get_client_rect(hwnd);
  // Draws straight onto the window. The area is the union of the dirty rectangle and the whole
  // client area, so everything is redrawn on each paint.
  if (m_flicker) {
    const Point origin = point_min(m_dirty_origin, Point{client.left, client.top});
    const Point end = point_max(m_dirty_origin + m_dirty_size, Point{client.right, client.bottom});
    CanvasImpl impl(target, origin, end - origin);
    Canvas canvas(impl);
    canvas.fill_rect(origin, end - origin, Color{255, 0, 255, 255});
    m_form->background().draw(canvas, Point{}, size);
    m_form->paint(canvas, origin, end - origin);
    m_dirty_size = Point{};
  } else {
    // Empty before the first paint and after on_size; the new buffer holds no picture yet, so the
    // whole form is marked dirty whatever was invalidated before.
    if (m_back_buffer.empty()) {
      m_back_buffer.resize(client.width(), client.height(), gfx::make_pixel(0, 255, 255));
      m_dirty_origin = Point{};
      m_dirty_size = size;
    }
    // With nothing dirty, as when another window uncovers this one, the stored picture is copied
    // again without drawing the form.
    if (m_dirty_size.x != 0 || m_dirty_size.y != 0) {
      CanvasImpl impl(m_back_buffer, m_dirty_origin, m_dirty_size);
      Canvas canvas(impl);
      m_form->background().draw(canvas, Point{}, size);
      m_form->paint(canvas, m_dirty_origin, m_dirty_size);
      m_dirty_size = Point{};
    }
    m_back_buffer.reset_clip();
    target.reset_clip();
    gfx::blit(target, gfx::Point{0, 0}, m_back_buffer, m_back_buffer.bounds());
  }
  pw::end_paint(hwnd, ctx);
}

void FormImpl::on_activate(bool activated) {
  Form& form = *m_form;
  // On a smartphone, activation only places the form and raises m_active, which lets focus_window
  // act; set_active(true) comes with WM_SETFOCUS instead.
  if (is_smartphone()) {
    if (activated) {
      form.update_position();
      m_active = true;
    } else {
      m_active = false;
      form.set_active(false);
    }
  } else if (activated) {
    form.update_position();
    form.set_active(true);
  } else {
    form.set_active(false);
  }
}

void FormImpl::on_close() {
  write_log(L"WM_CLOSE received\n");
  const std::weak_ptr<const bool> life = m_life;
  // A drop-down's closing event may destroy it, with its box.
  if (!m_form->can_close() || life.expired()) return;
  // Ends the modal run: dispatch_message answers false for this message, which breaks the loop.
  // The window is only hidden, so the form can run again; a drop-down has no run to end.
  if (!m_popup) pw::post_message(window(), pw::WM_END_MODAL, 0, 0);
  if (const Hwnd owner = pw::get_owner(window())) pw::set_foreground_window(owner);
  pw::show_window(window(), false);
}

void FormImpl::on_settings_changed(WParam wparam) {
  if (wparam == pw::SETTINGS_RESET || wparam == pw::SETTINGS_WORK_AREA) {
    m_form->on_command(screen_resolution_command);
    m_form->update_position();
  } else if (wparam == pw::SETTINGS_INPUT_PANEL) {
    m_form->update_position();
  }
}

bool FormImpl::on_left_button_down(LParam lparam) {
  Form& form = *m_form;
  const std::weak_ptr<const bool> life = m_life;
  const Point p = pw::point_from_lparam(lparam);
  // A press held where the form wants gestures becomes a complete click of button 2, down and up
  // at the same point. It bypasses on_button_down, so no capture is taken, no button is marked as
  // down and the left press is not delivered.
  if (form.wants_gestures_at(p) && pw::recognize_tap_and_hold(window(), p) == pw::GESTURE_CONTEXT_MENU) {
    form.Container::on_pointer_down(2, p, false);
    if (!life.expired()) form.Container::on_pointer_up(2, p, false);
  } else {
    on_button_down(p, 0, false);
  }
  return !life.expired();
}

bool FormImpl::on_capture_changed(LParam lparam) {
  Form& form = *m_form;
  const std::weak_ptr<const bool> life = m_life;
  for (int b = 0; b < 3; ++b) {
    if (!m_button_down[b]) continue;
    // Cleared before the call, so that a capture change nested in the handler cannot deliver the
    // same release twice.
    m_button_down[b] = false;
    form.Container::on_pointer_up(b, m_last_up_point, m_button_double[b]);
    if (life.expired()) return false;
  }
  // lparam names the window gaining the capture. Form::close posts this message with 0, which is
  // not the drop-down's own window, and so closes it by the same path as a press outside.
  if (m_popup && Hwnd::from_lparam(lparam) != window()) {
    // Losing the capture closes a drop-down: its answer does not matter.
    (void)form.can_close();
    if (!life.expired()) pw::destroy_window(window());
    return false;
  }
  return true;
}

void FormImpl::on_key_char_merge(WParam wparam, LParam lparam) {
  Form& form = *m_form;
  const std::weak_ptr<const bool> life = m_life;
  // The low word of wparam is a key code, or a character when the high word carries the marker;
  // lparam is the typed character, or 0 for none. The character is offered first and the key
  // follows only if on_char did not take it, so that one stroke does not act twice.
  const bool typed_only = pw::high_word(wparam) == typed_char_marker;
  const auto code = static_cast<wchar_t>(pw::low_word(wparam));
  bool taken = false;
  if (lparam != 0) taken = form.on_char(std::wstring(1, static_cast<wchar_t>(lparam)));
  if (!taken && !life.expired()) form.on_key_down(typed_only ? translate_typed_char(code) : translate_key(code));
}

// Every message but a few ends with the menu bar brought up to date with the form; paints, focus,
// closing, erasing and text compositions do not touch it.
LResult FormImpl::on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled) {
  // Null until Form's constructor calls set_form and again after ~Form clears it; messages can
  // arrive in both spans.
  if (!m_form) return 0;
  Form& form = *m_form;
  const std::weak_ptr<const bool> life = m_life;
  const bool smartphone = is_smartphone();
  bool menu_update = true;
  LResult result = 0;
  switch (message) {
    case pw::WM_SIZE:
      on_size();
      break;
    case pw::WM_ACTIVATE:
      on_activate(pw::low_word(wparam) != pw::WA_INACTIVE);
      break;
    case pw::WM_SETFOCUS:
      if (smartphone) form.set_active(true);
      not_handled = false;
      menu_update = false;
      break;
    case pw::WM_PAINT:
      paint();
      not_handled = false;
      menu_update = false;
      break;
    case pw::WM_CLOSE:
      on_close();
      not_handled = false;
      menu_update = false;
      break;
    case pw::WM_ERASEBKGND:
      not_handled = false;
      menu_update = false;
      // Nonzero tells the system that the background is already erased; paint draws it itself.
      result = 1;
      break;
    case pw::WM_WININICHANGE:
    case pw::WM_SETTINGS_CHANGED:
      on_settings_changed(wparam);
      break;
    case pw::WM_COPYDATA: {
      const auto* data = reinterpret_cast<const pw::CopyData*>(lparam);
      if (data && data->tag == 0) {
        // UTF-16LE, as the second start writes it (surrogate pairs included); an odd last octet is
        // no character.
        const std::size_t octets = data->data ? data->size / 2 * 2 : 0;
        form.on_copy_data(platform::text::from_utf16le(std::string_view(static_cast<const char*>(data->data), octets)));
      }
      break;
    }
    case pw::WM_KEYDOWN:
    case pw::WM_SYSKEYDOWN:
      // Other devices get their keys through WM_KEYCHAR_MERGE, which dispatch_message sends with
      // the character joined on; handling them here too would act twice.
      if (smartphone) form.on_key_down(translate_key(static_cast<unsigned>(wparam)));
      break;
    case pw::WM_KEYUP:
    case pw::WM_SYSKEYUP:
      form.on_key_up(translate_key(static_cast<unsigned>(wparam)));
      break;
    case pw::WM_CHAR:
      if (smartphone && wparam > 31) form.on_char(std::wstring(1, static_cast<wchar_t>(wparam)));
      break;
    case pw::WM_IME_COMPOSITION:
      if (lparam & pw::GCS_RESULTSTR) form.on_char(pw::get_composition_result(window()));
      menu_update = false;
      break;
    case pw::WM_KEYCHAR_MERGE:
      if (!smartphone) on_key_char_merge(wparam, lparam);
      break;
    case pw::WM_COMMAND:
      if (m_menu) m_menu->on_command(form, wparam, lparam);
      break;
    case pw::WM_TIMER:
      form.on_timer(wparam);
      break;
    case pw::WM_INITMENUPOPUP:
      if (m_menu) m_menu->on_init_menu_popup(form, wparam, lparam);
      break;
    case pw::WM_HOTKEY:
      if (m_menu) m_menu->on_hotkey(form, wparam, lparam);
      break;
    case pw::WM_MOUSEMOVE:
      form.on_pointer_move(pw::point_from_lparam(lparam));
      break;
    case pw::WM_LBUTTONDOWN:
      if (!on_left_button_down(lparam)) return result;
      break;
    case pw::WM_LBUTTONUP:
      on_button_up(pw::point_from_lparam(lparam), 0);
      break;
    case pw::WM_LBUTTONDBLCLK:
      on_button_down(pw::point_from_lparam(lparam), 0, true);
      break;
    case pw::WM_CAPTURECHANGED:
      if (!on_capture_changed(lparam)) return 0;
      break;
    default:
      break;
  }
  // A handler of what the form routed may have destroyed it; the menu manager is the form window's own.
  if (life.expired()) return result;
  if (menu_update && m_menu && form.menu_main()) m_menu->update(form);
  return result;
}

bool dispatch_message(const pw::Message& message) {
  pw::translate_message(message);
  pw::dispatch_message(message);
  if (message.message == pw::WM_END_MODAL) return false;
  if (is_smartphone()) return true;
  if (message.message == pw::WM_KEYDOWN || message.message == pw::WM_SYSKEYDOWN) {
    pw::Message typed;
    LParam character = 0;
    // Taken out of the queue, so that the branch below does not merge the same character again. A
    // control character is removed as well but not passed on: Enter sends its key with character
    // 0.
    if (pw::peek_message(typed, Hwnd{}, pw::WM_CHAR, pw::WM_CHAR, true) && typed.wparam >= 32)
      character = static_cast<LParam>(typed.wparam);
    pw::send_message(message.hwnd, pw::WM_KEYCHAR_MERGE, message.wparam, character);
  } else if (message.message == pw::WM_CHAR) {
    // A character not already taken together with a key press: its code goes in the low word
    // beside the marker, and once more as the character when it is 32 or above.
    const LParam character = message.wparam >= 32 ? static_cast<LParam>(message.wparam) : 0;
    pw::send_message(message.hwnd, pw::WM_KEYCHAR_MERGE,
                     pw::make_wparam(static_cast<std::uint32_t>(message.wparam), typed_char_marker), character);
  }
  return true;
}

ModalDisabler::ModalDisabler(Form& form) : m_form(&form) { disable_others(); }

ModalDisabler::ModalDisabler() : m_form(nullptr) { disable_others(); }

void ModalDisabler::disable_others() {
  for (Form* f : Form::all_forms()) {
    // Forms already disabled are skipped, so each run gives back only what it took. If A runs B
    // and B runs C, the second disabler records B alone; when it ends, B is enabled and A stays
    // disabled until B's run ends.
    if (f == m_form || f->impl().popup() || !pw::is_enabled(f->window())) continue;
    m_disabled.push_back(f);
    pw::enable_window(f->window(), false);
  }
}

ModalDisabler::~ModalDisabler() {
  // Walks the living forms and only compares the recorded pointers, as a recorded form may have
  // been deleted during the run.
  for (Form* f : Form::all_forms())
    if (std::find(m_disabled.begin(), m_disabled.end(), f) != m_disabled.end()) pw::enable_window(f->window(), true);
  // Comes after the loop, because bring_to_front picks the parent itself only once it is enabled
  // again. m_form is read here, so the form must outlive this object.
  Form* parent = m_form ? m_form->parent() : nullptr;
  if (parent && pw::is_visible(parent->window())) parent->bring_to_front();
}

void show_input_panel(Form& form, bool up) {
  if (!is_smartphone()) pw::set_input_panel(form.window(), up);
}

void broadcast_settings_change() {
  const std::vector<Form*> forms = Form::all_forms();
  // This code leads on_settings_changed to the branch that repeats update_position without the
  // resolution command.
  for (Form* f : forms) pw::send_message(f->window(), pw::WM_WININICHANGE, pw::SETTINGS_INPUT_PANEL, 0);
}

}  // namespace skinner
