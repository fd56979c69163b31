// Forms: loading, placement, timers, the modal run, menu-bar registration and picture failures.
#include "ui/Form.h"

#include <algorithm>
#include <charconv>

#include "ui/Canvas.h"
#include "ui/Device.h"
#include "base/Log.h"
#include "ui/Log.h"
#include "ui/Properties.h"

namespace skinner {

namespace pw = platform::window;
namespace gfx = platform::gfx;

namespace {

std::vector<Form*>& form_list() {
  static std::vector<Form*> list;
  return list;
}
Form* g_current_modal = nullptr;
std::uintptr_t g_next_timer_id = 1;

constexpr const wchar_t* default_font_text = L"32 0 0 0 Tahoma";

std::wstring decimal(double v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::wstring(buffer, result.ptr);
}

// Centres `size` in the reference rectangle, each component divided as a double and truncated.
Point centred(Point origin, Point reference, Point size) {
  return Point{origin.x + truncate_to_int((reference.x - size.x) / 2.0),
               origin.y + truncate_to_int((reference.y - size.y) / 2.0)};
}

}  // namespace

Form::Form(Form* parent, Properties& properties, const std::wstring& name, Listener* owner)
    : FormImplHolder(std::make_unique<FormImpl>(parent, false, true), *this),
      Container(*this, properties, name, owner),
      m_parent(parent) {
  m_impl->set_form(this);
  form_list().push_back(this);
}

Form::Form(std::unique_ptr<FormImpl> impl, Form* parent, Properties& properties, const std::wstring& name,
           Listener* owner)
    : FormImplHolder(std::move(impl), *this), Container(*this, properties, name, owner), m_parent(parent) {
  m_impl->set_form(this);
  form_list().push_back(this);
}

namespace {

// The drop-down's window: a child tool window of the parent, placed at the screen point, detached
// to top level once the form wraps it.
Hwnd make_combo_window(Form& parent, Point point, Point size) {
  const Point screen = pw::client_to_screen(parent.window(), point);
  pw::CreateParams params;
  params.ex_style = pw::WS_EX_TOOLWINDOW;
  params.class_name = pw::static_class;
  params.style = pw::WS_CHILD;
  params.x = screen.x;
  params.y = screen.y;
  params.width = size.x;
  params.height = size.y;
  params.parent = parent.window();
  return pw::create_window(params);
}

}  // namespace

FormCombo::FormCombo(Form& parent, Properties& properties, const std::wstring& name, Listener* owner, Point point,
                     Point size)
    : Form(std::make_unique<FormImpl>(make_combo_window(parent, point, size), true), &parent, properties, name,
           owner) {
  keep_placement();
  const Hwnd hwnd = window();
  const platform::gfx::Rect placed = pw::get_window_rect(hwnd);
  pw::set_focus(hwnd);
  pw::set_parent(hwnd, Hwnd{});
  // It was placed at the screen point in its parent's coordinates; at top level that point is on
  // the screen, where the drop-down belongs.
  const Point screen = pw::client_to_screen(parent.window(), point);
  pw::move_window(hwnd, screen.x, screen.y, placed.width(), placed.height(), true);
  pw::set_capture(hwnd);
  pw::show_window(hwnd, true);
}

bool FormCombo::can_close() {
  pw::set_focus(parent()->window());
  on_popup_closed(nullptr);
  return true;
}

Form::~Form() {
  std::erase(form_list(), this);
  if (g_current_modal == this) g_current_modal = nullptr;
  // While the form is whole: its controls stop their timers on its window as they go.
  delete_skin_children();
  m_impl->set_form(nullptr);
}

const std::vector<Form*>& Form::all_forms() { return form_list(); }
Form* Form::current_modal() { return g_current_modal; }

Hwnd Form::window() const { return m_impl->window(); }
bool Form::has_window() const { return static_cast<bool>(m_impl->window()); }  // cleared when it is destroyed

void Form::on_copy_data(const std::wstring& text) {
  (void)text;
  bring_to_front();
}

void Form::check_picture(const ImageRef& image) {
  const SkinImage* picture = image.get_image();
  if (!picture || picture->is_loaded()) return;
  const ImageKey* key = image.get_key();
  write_log(L"Picture failed to load: " + (key ? key->name : std::wstring()) + L"\n");
  if (m_loading && key) {
    if (m_reported.count(*key)) return;
    m_reported.insert(*key);
  }
  on_picture_failed_to_load(image);
}

void Form::on_picture_failed_to_load(const ImageRef& image) {
  if (!m_parent) {
    std::wstring text;
    if (const ImageKey* key = image.get_key())
      text = L"name=" + key->name + L"\nscale=" + decimal(key->zoom) + L"\nbase_path=" + key->skin_path;
    message_box(properties().translate(L"on_picture_failed_to_load", L"Out of memory"), text);
  }
  if (m_modal) close();
  if (m_parent) m_parent->on_picture_failed_to_load(image);
}

void Form::load() {
  m_loading = true;
  m_reported.clear();
  Container::load();
  m_background = load_image(L"Background", L"");
  m_start_position = properties().get_int_raw(section(), name(), name(), L"StartPosition", m_start_position);
  m_default_font = FontRef(properties().scale());
  m_default_font.parse(default_font_text);
  m_loading = false;
  update_position();
  invalidate_rect(Point{}, window_size());
  // Only a form with a menu bar marker has a bar to rebuild; it is rebuilt at once.
  m_menu_manager->update();
  if (MenuManagerImpl* menu = m_impl->menu_manager(); menu && m_menu_main) menu->update(*this);
}

void Form::update_position() {
  apply_window_style();
  const Point needed = needed_size();
  Point position = window_position();
  Point size = point_max(window_size(), needed);
  const WorkArea work = get_work_area(true);
  const bool maximised = m_start_position >= 3 && m_start_position <= 5;
  // A fixed placement keeps the window's place and a size of at least the needed one (which the
  // size above already is); centred forms are centred again only while the placement is dirty.
  const bool fixed = !maximised && m_keep_placement != 0;
  const bool keep_centred = fixed && !m_placement_dirty;
  switch (m_start_position) {
    case 0:
      if (!fixed) {
        size = needed;
        position = properties().get_point(section(), name(), name(), L"Position", Point{});
      }
      break;
    case 1:
    case 2:
      if (keep_centred) break;
      size = needed;
      if (m_start_position == 2 && m_parent)
        position = centred(m_parent->window_position(), m_parent->window_size(), size);
      else
        position = centred(work.origin, work.size, size);
      break;
    case 3:
    case 4:
    case 5:
      size = point_max(needed, work.size);
      position = work.origin;
      break;
    default:
      break;
  }
  move_window(position, size);
  Container::set_bounds(Point{}, size);
  m_placement_dirty = false;
}

std::uintptr_t Form::set_timer(double seconds) {
  const std::uintptr_t id = g_next_timer_id++;
  const int ms = std::max(0, truncate_to_int(seconds * 1000.0));
  pw::set_timer(window(), id, static_cast<unsigned>(ms));
  return id;
}

void Form::kill_timer(std::uintptr_t id) {
  if (id == 0) return;
  pw::kill_timer(window(), id);
}

void Form::invalidate_rect(Point position, Point size) { m_impl->invalidate_rect(position, size); }

Point Form::window_size() const {
  const gfx::Rect r = pw::get_window_rect(window());
  return Point{r.width(), r.height()};
}

Point Form::window_position() const {
  const gfx::Rect r = pw::get_window_rect(window());
  return Point{r.left, r.top};
}

void Form::move_window(Point position, Point size) { pw::move_window(window(), position.x, position.y, size.x, size.y, true); }

void Form::apply_window_style() {
  const std::uint32_t style = pw::get_style(window());
  const std::uint32_t boxes = pw::WS_MAXIMIZEBOX | pw::WS_MINIMIZEBOX;
  if (style & boxes) {
    pw::set_style(window(), style & ~boxes);
    pw::set_window_pos(window(), Hwnd{}, 0, 0, 0, 0,
                       pw::SWP_NOMOVE | pw::SWP_NOSIZE | pw::SWP_NOZORDER | pw::SWP_NOACTIVATE | pw::SWP_FRAMECHANGED);
  }
  pw::set_fullscreen_flags(window(), pw::FullscreenFlags{true, m_menu_main != nullptr});
}

void Form::message_box(const std::wstring& caption, const std::wstring& text) {
  pw::message_box(window(), text, caption);
}

void Form::close() {
  if (m_impl->popup()) {
    pw::post_message(window(), pw::WM_CAPTURECHANGED, 0, 0);
    return;
  }
  write_log(L"Form WM_CLOSE sent\n");
  pw::send_message(window(), pw::WM_CLOSE, 0, 0);
}

void Form::register_menu_main(Control& control) {
  if (m_menu_main) gluck(L"Form::register_menu_main", L"Menu main is already exists");
  m_menu_main = &control;
  update_menu();
}

void Form::unregister_menu_main(Control& control) {
  if (m_menu_main != &control) gluck(L"Form::unregister_menu_main", L"Menus do not match");
  m_menu_main = nullptr;
  if (MenuManagerImpl* menu = m_impl->menu_manager()) menu->invalidate();
}

void Form::update_menu() {
  if (!m_menu_main) return;
  if (MenuManagerImpl* menu = m_impl->menu_manager()) menu->invalidate();
  m_menu_main->invalidate();
}

void Form::bring_to_front() {
  const Hwnd hwnd = window();
  if (pw::is_enabled(hwnd)) {
    pw::set_foreground_window(hwnd);
    return;
  }
  // Disabled: its running child dialog comes to the front instead.
  for (const Hwnd top : pw::top_level_windows()) {
    if (pw::is_enabled(top) && pw::get_owner(top) == hwnd) {
      pw::set_foreground_window(top);
      return;
    }
  }
}

void Form::show_skin_title(const std::wstring& fallback) {
  pw::set_window_text(window(), properties().get_string(section(), name(), name(), L"Text", fallback));
}

void Form::show_modal() {
  Form* previous = g_current_modal;
  g_current_modal = this;
  m_modal = true;
  if (!pw::is_visible(window())) pw::show_window(window(), true);
  bring_to_front();
  load();
  broadcast_settings_change();
  set_active(true);
  run_message_loop(*this);
  set_active(false);
  m_modal = false;
  g_current_modal = previous;
  if (previous) previous->update_menu();
  broadcast_settings_change();
}

void reload_forms_of(const Properties& properties) {
  // A reload may create or delete forms: walk a copy and skip the ones that went.
  const std::vector<Form*> forms = form_list();
  for (Form* f : forms)
    if (std::find(form_list().begin(), form_list().end(), f) != form_list().end() && &f->properties() == &properties)
      f->load();
}

void Form::run_message_loop(Form& form) {
  std::optional<ModalDisabler> disabler;
  if (form.m_parent) disabler.emplace(form);
  pw::Message message;
  while (true) {
    if (!pw::get_message(message)) {
      // Every level of modal runs ends on a quit, not only this one.
      pw::post_quit_message(static_cast<int>(message.wparam));
      break;
    }
    if (!skinner::dispatch_message(message)) break;
  }
}

}  // namespace skinner
