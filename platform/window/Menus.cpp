// Pop-up menus, the message box, the file dialog and tap-and-hold recognition: the window
// system's blocking pieces, each a nested loop that keeps timers and painting going.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/Raster.h"
#include "platform/text/Text.h"
#include "platform/window/Log.h"
#include "platform/window/Overlays.h"

extern char** environ;

namespace platform::window {
namespace {

constexpr gfx::Pixel menu_back = gfx::make_pixel(0xFF, 0xFF, 0xFF);
constexpr gfx::Pixel menu_frame = gfx::make_pixel(0x00, 0x00, 0x00);
constexpr gfx::Pixel menu_text = gfx::make_pixel(0x00, 0x00, 0x00);
constexpr gfx::Pixel menu_grayed = gfx::make_pixel(0x90, 0x90, 0x90);
constexpr gfx::Pixel menu_highlight = gfx::make_pixel(0x20, 0x50, 0xA0);
constexpr gfx::Pixel menu_highlight_text = gfx::make_pixel(0xFF, 0xFF, 0xFF);
constexpr int separator_height = 5;

// The caption without mnemonic marks ("&&" stays one '&'), and the shortcut after a tab.
std::pair<std::wstring, std::wstring> split_item_text(const std::wstring& text) {
  std::wstring caption, shortcut;
  std::wstring* out = &caption;
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\t' && out == &caption) {
      out = &shortcut;
      continue;
    }
    if (c == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') {
        out->push_back(L'&');
        ++i;
      }
      continue;
    }
    out->push_back(c);
  }
  return {caption, shortcut};
}

bool selectable(const MenuItemInfo& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED)); }

int text_width(State& s, const std::wstring& t) {
  const ChromeText* c = chrome_text(s);
  return c ? c->width(t) : 0;
}
int text_height(State& s) {
  const ChromeText* c = chrome_text(s);
  return c ? c->height() : 12;
}
void draw_text(State& s, gfx::Surface& screen, const gfx::Rect& r, const std::wstring& t, gfx::Pixel colour,
               int align) {
  if (const ChromeText* c = chrome_text(s)) c->draw(screen, r, t, colour, align);
}

void frame(gfx::Surface& screen, const gfx::Rect& r, gfx::Pixel colour) {
  gfx::fill_rect(screen, gfx::Rect{r.left, r.top, r.right, r.top + 1}, colour);
  gfx::fill_rect(screen, gfx::Rect{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  gfx::fill_rect(screen, gfx::Rect{r.left, r.top, r.left + 1, r.bottom}, colour);
  gfx::fill_rect(screen, gfx::Rect{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void destroy_menu_rec(State& s, MenuHandle m) {
  MenuRec* r = s.menu(m);
  if (!r) return;
  std::vector<MenuItemInfo> items = std::move(r->items);
  free_slot(*r);
  for (const auto& item : items)
    if (item.submenu) destroy_menu_rec(s, item.submenu);
}

}  // namespace

MenuRec* State::menu(MenuHandle m) { return find_slot(menus, m.value); }

// ---- Menu records ----------------------------------------------------------------------------

MenuHandle create_popup_menu() {
  State* s = state();
  if (!s) return MenuHandle{};
  return MenuHandle{new_slot(s->menus)};
}

bool destroy_menu(MenuHandle m) {
  State* s = state();
  if (!s || !s->menu(m)) return false;
  destroy_menu_rec(*s, m);
  return true;
}

bool append_menu(MenuHandle m, std::uint32_t flags, std::uintptr_t id_or_submenu, const std::wstring& text) {
  State* s = state();
  MenuRec* r = s ? s->menu(m) : nullptr;
  if (!r) return false;
  MenuItemInfo item;
  item.flags = flags;
  item.text = text;
  if (flags & MF_POPUP) {
    item.submenu = MenuHandle::from_wparam(id_or_submenu);
    if (!s->menu(item.submenu) || item.submenu == m) return false;
  } else if (!(flags & MF_SEPARATOR)) {
    item.id = id_or_submenu;
  }
  r->items.push_back(std::move(item));
  return true;
}

bool delete_all_menu_items(MenuHandle m) {
  State* s = state();
  MenuRec* r = s ? s->menu(m) : nullptr;
  if (!r) return false;
  std::vector<MenuItemInfo> items = std::move(r->items);
  r->items.clear();
  for (const auto& item : items)
    if (item.submenu) destroy_menu_rec(*s, item.submenu);
  return true;
}

int menu_item_count(MenuHandle m) {
  State* s = state();
  MenuRec* r = s ? s->menu(m) : nullptr;
  return r ? static_cast<int>(r->items.size()) : 0;
}

std::optional<MenuItemInfo> menu_item(MenuHandle m, int index) {
  State* s = state();
  MenuRec* r = s ? s->menu(m) : nullptr;
  if (!r || index < 0 || index >= static_cast<int>(r->items.size())) return std::nullopt;
  return r->items[index];
}

// ---- Menu overlay ----------------------------------------------------------------------------

MenuOverlay::MenuOverlay(State& s, MenuHandle menu, std::uint32_t flags, gfx::Point anchor) : m_state(s) {
  open_level(menu, anchor, flags);
}

int MenuOverlay::item_height(const MenuItemInfo& item) const {
  return (item.flags & MF_SEPARATOR) ? separator_height : text_height(m_state) + 6;
}

void MenuOverlay::open_level(MenuHandle menu, gfx::Point anchor, std::uint32_t flags) {
  MenuRec* r = m_state.menu(menu);
  if (!r) return;
  int w = 40, h = 2;
  for (const auto& item : r->items) {
    auto [caption, shortcut] = split_item_text(item.text);
    int iw = 16 + text_width(m_state, caption) + 16;
    if (!shortcut.empty()) iw += 12 + text_width(m_state, shortcut);
    w = std::max(w, iw);
    h += item_height(item);
  }
  gfx::Rect screen = m_state.screen.bounds();
  w = std::min(w, screen.width());
  h = std::min(h, screen.height());
  int x = anchor.x, y = anchor.y;
  if (flags & TPM_RIGHTALIGN) x -= w;
  else if (flags & TPM_CENTERALIGN) x -= w / 2;
  if (flags & TPM_BOTTOMALIGN) y -= h;
  else if (flags & TPM_VCENTERALIGN) y -= h / 2;
  x = std::clamp(x, screen.left, screen.right - w);
  y = std::clamp(y, screen.top, screen.bottom - h);
  m_levels.push_back(Level{menu, gfx::Rect::from_size(x, y, w, h), -1});
  mark_screen_dirty(m_state, m_levels.back().rect);
}

std::vector<gfx::Rect> MenuOverlay::level_rects() const {
  std::vector<gfx::Rect> out;
  for (const auto& l : m_levels) out.push_back(l.rect);
  return out;
}

gfx::Rect MenuOverlay::item_rect(std::size_t level, int index) const {
  if (level >= m_levels.size()) return {};
  MenuRec* r = m_state.menu(m_levels[level].menu);
  if (!r) return {};
  const gfx::Rect& box = m_levels[level].rect;
  int y = box.top + 1;
  for (int i = 0; i < static_cast<int>(r->items.size()); ++i) {
    int h = item_height(r->items[i]);
    if (i == index) return gfx::Rect{box.left + 1, y, box.right - 1, std::min(y + h, box.bottom - 1)};
    y += h;
  }
  return {};
}

std::optional<std::pair<std::size_t, int>> MenuOverlay::hit(gfx::Point p) const {
  for (std::size_t l = m_levels.size(); l-- > 0;) {
    if (!m_levels[l].rect.contains(p)) continue;
    int n = menu_item_count(m_levels[l].menu);
    for (int i = 0; i < n; ++i)
      if (item_rect(l, i).contains(p)) return std::make_pair(l, i);
    return std::make_pair(l, -1);
  }
  return std::nullopt;
}

void MenuOverlay::activate(std::size_t level, int index) {
  auto item = menu_item(m_levels[level].menu, index);
  if (!item || !selectable(*item)) return;
  m_levels.resize(level + 1);
  m_levels[level].highlight = index;
  if (item->submenu) {
    gfx::Rect r = item_rect(level, index);
    open_level(item->submenu, gfx::Point{r.right, r.top}, TPM_LEFTALIGN | TPM_TOPALIGN);
    return;
  }
  m_result = item->id;
  closed = true;
}

void MenuOverlay::move_highlight(int step) {
  Level& l = m_levels.back();
  int n = menu_item_count(l.menu);
  for (int k = 1; k <= n; ++k) {
    int i = ((l.highlight < 0 ? (step > 0 ? -1 : 0) : l.highlight) + step * k) % n;
    if (i < 0) i += n;
    if (auto item = menu_item(l.menu, i); item && selectable(*item)) {
      l.highlight = i;
      break;
    }
  }
  mark_screen_dirty(m_state, l.rect);
}

void MenuOverlay::on_input(const InputEvent& e) {
  using K = InputEvent::Kind;
  for (const auto& l : m_levels) mark_screen_dirty(m_state, l.rect);
  switch (e.kind) {
    case K::pointer_down: {
      auto h = hit(e.point);
      if (!h) {
        // A press outside closes the menu and goes no further.
        dismiss();
        return;
      }
      m_pressed_inside = true;
      m_levels.resize(h->first + 1);
      m_levels.back().highlight = h->second;
      break;
    }
    case K::pointer_move:
      if (auto h = hit(e.point); h && m_pressed_inside && h->first + 1 == m_levels.size())
        m_levels.back().highlight = h->second;
      break;
    case K::pointer_up: {
      auto h = hit(e.point);
      if (h && m_pressed_inside && h->second >= 0) activate(h->first, h->second);
      m_pressed_inside = false;
      break;
    }
    case K::key_down:
      switch (e.vk) {
        case vk::up: move_highlight(-1); break;
        case vk::down: move_highlight(1); break;
        case vk::right: {
          Level& l = m_levels.back();
          if (auto item = menu_item(l.menu, l.highlight); item && item->submenu) {
            activate(m_levels.size() - 1, l.highlight);
            move_highlight(1);
          }
          break;
        }
        case vk::left:
          if (m_levels.size() > 1) m_levels.pop_back();
          break;
        case vk::enter:
        case vk::space:
          if (m_levels.back().highlight >= 0) {
            activate(m_levels.size() - 1, m_levels.back().highlight);
            if (!closed) move_highlight(1);
          }
          break;
        case vk::escape:
          if (m_levels.size() > 1) m_levels.pop_back();
          else dismiss();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void MenuOverlay::dismiss() {
  m_result = 0;
  closed = true;
}

bool MenuOverlay::choose_id(std::uintptr_t id) {
  std::function<bool(MenuHandle)> find = [&](MenuHandle m) {
    for (int i = 0; i < menu_item_count(m); ++i) {
      auto item = menu_item(m, i);
      if (item->submenu) {
        if (find(item->submenu)) return true;
      } else if (!(item->flags & MF_SEPARATOR) && item->id == id) {
        if (!selectable(*item)) return false;
        m_result = id;
        closed = true;
        return true;
      }
    }
    return false;
  };
  return find(root());
}

bool MenuOverlay::choose_text(const std::wstring& text) {
  std::function<std::optional<MenuItemInfo>(MenuHandle)> find = [&](MenuHandle m) -> std::optional<MenuItemInfo> {
    for (int i = 0; i < menu_item_count(m); ++i) {
      auto item = menu_item(m, i);
      if (item->submenu) {
        if (auto found = find(item->submenu)) return found;
      } else if (!(item->flags & MF_SEPARATOR) && split_item_text(item->text).first == text) {
        return item;
      }
    }
    return std::nullopt;
  };
  auto item = find(root());
  if (!item || !selectable(*item)) return false;
  m_result = item->id;
  closed = true;
  return true;
}

void MenuOverlay::paint(gfx::Surface& screen) {
  for (std::size_t l = 0; l < m_levels.size(); ++l) {
    const Level& level = m_levels[l];
    gfx::fill_rect(screen, level.rect, menu_back);
    frame(screen, level.rect, menu_frame);
    int n = menu_item_count(level.menu);
    for (int i = 0; i < n; ++i) {
      auto item = menu_item(level.menu, i);
      gfx::Rect r = item_rect(l, i);
      if (item->flags & MF_SEPARATOR) {
        int mid = (r.top + r.bottom) / 2;
        gfx::fill_rect(screen, gfx::Rect{r.left + 2, mid, r.right - 2, mid + 1}, menu_grayed);
        continue;
      }
      bool lit = i == level.highlight;
      if (lit) gfx::fill_rect(screen, r, menu_highlight);
      gfx::Pixel colour = (item->flags & MF_GRAYED) ? menu_grayed : lit ? menu_highlight_text : menu_text;
      if (item->flags & MF_CHECKED) {
        // A check mark: two strokes.
        int x = r.left + 3, y = r.top + r.height() / 2;
        for (int k = 0; k < 3; ++k) gfx::fill_rect(screen, gfx::Rect::from_size(x + k, y + k - 1, 1, 2), colour);
        for (int k = 0; k < 6; ++k) gfx::fill_rect(screen, gfx::Rect::from_size(x + 3 + k, y + 1 - k, 1, 2), colour);
      }
      auto [caption, shortcut] = split_item_text(item->text);
      gfx::Rect text_area{r.left + 14, r.top, r.right - 14, r.bottom};
      draw_text(m_state, screen, text_area, caption, colour, 0);
      if (!shortcut.empty()) draw_text(m_state, screen, text_area, shortcut, colour, 2);
      if (item->submenu) {
        int cx = r.right - 8, cy = r.top + r.height() / 2;
        for (int k = 0; k < 4; ++k) gfx::fill_rect(screen, gfx::Rect{cx + k, cy - 3 + k, cx + k + 1, cy + 4 - k}, colour);
      }
    }
  }
}

int track_popup_menu(MenuHandle menu, std::uint32_t flags, int x, int y, Hwnd owner) {
  State* s = state();
  if (!s || menu_item_count(menu) == 0) return 0;
  MenuOverlay overlay(*s, menu, flags, gfx::Point{x, y});
  run_overlay(*s, overlay);
  std::uintptr_t id = overlay.result();
  if (flags & TPM_RETURNCMD) return static_cast<int>(id);
  if (id && is_window(owner)) post_message(owner, WM_COMMAND, id, 0);
  return id != 0;
}

// ---- Message box ----------------------------------------------------------------------------

MessageBoxOverlay::MessageBoxOverlay(State& s, std::wstring text, std::wstring caption, unsigned type)
    : m_state(s), m_text(std::move(text)), m_caption(std::move(caption)) {
  if (type == MB_YESNO) m_buttons = {{IDYES, L"Yes", {}}, {IDNO, L"No", {}}};
  else m_buttons = {{IDOK, L"OK", {}}};
  gfx::Rect work = work_rect(s);
  int line = text_height(s) + 2;
  int lines = 1 + static_cast<int>(std::count(m_text.begin(), m_text.end(), L'\n'));
  int w = std::max(work.width() - 16, 40);
  int h = std::min(work.height(), line * (lines + 1) + 8 + line + 12);
  m_box = gfx::Rect::from_size(work.left + (work.width() - w) / 2, work.top + (work.height() - h) / 2, w, h);
  // The buttons side by side, 8 pixels apart, centred under the text.
  const int gap = 8;
  int button_w = 48;
  for (const BoxButton& b : m_buttons) button_w = std::max(button_w, text_width(s, b.label) + 16);
  const int count = static_cast<int>(m_buttons.size());
  int x = m_box.left + (w - count * button_w - (count - 1) * gap) / 2;
  for (BoxButton& b : m_buttons) {
    b.rect = gfx::Rect::from_size(x, m_box.bottom - line - 10, button_w, line + 4);
    x += button_w + gap;
  }
}

bool MessageBoxOverlay::press(int id) {
  for (const BoxButton& b : m_buttons) {
    if (b.id != id) continue;
    m_answer = id;
    closed = true;
    return true;
  }
  return false;
}

gfx::Rect MessageBoxOverlay::button_rect(int id) const {
  for (const BoxButton& b : m_buttons)
    if (b.id == id) return b.rect;
  return {};
}

void MessageBoxOverlay::on_input(const InputEvent& e) {
  using K = InputEvent::Kind;
  mark_screen_dirty(m_state, m_box);
  const auto hit = [&](gfx::Point p) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
      if (m_buttons[i].rect.contains(p)) return static_cast<int>(i);
    return -1;
  };
  if (e.kind == K::pointer_down) {
    m_pressed = hit(e.point);
  } else if (e.kind == K::pointer_up) {
    if (m_pressed >= 0 && hit(e.point) == m_pressed) press(m_buttons[static_cast<std::size_t>(m_pressed)].id);
    m_pressed = -1;
  } else if (e.kind == K::key_down) {
    if (e.vk == vk::enter || e.vk == vk::space || e.vk == vk::f1) press(m_buttons.front().id);
    else if (e.vk == vk::escape || e.vk == vk::f2) press(m_buttons.back().id);
  }
}

void MessageBoxOverlay::paint(gfx::Surface& screen) {
  gfx::fill_rect(screen, m_box, menu_back);
  frame(screen, m_box, menu_frame);
  int line = text_height(m_state) + 2;
  gfx::Rect cap{m_box.left + 1, m_box.top + 1, m_box.right - 1, m_box.top + 1 + line + 2};
  gfx::fill_rect(screen, cap, menu_highlight);
  draw_text(m_state, screen, gfx::Rect{cap.left + 4, cap.top, cap.right - 4, cap.bottom}, m_caption,
            menu_highlight_text, 0);
  int y = cap.bottom + 4;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = m_text.find(L'\n', start);
    std::wstring part = m_text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    draw_text(m_state, screen, gfx::Rect{m_box.left + 6, y, m_box.right - 6, y + line}, part, menu_text, 0);
    y += line;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    const bool pressed = static_cast<int>(i) == m_pressed;
    gfx::fill_rect(screen, m_buttons[i].rect, pressed ? menu_highlight : menu_back);
    frame(screen, m_buttons[i].rect, menu_frame);
    draw_text(m_state, screen, m_buttons[i].rect, m_buttons[i].label, pressed ? menu_highlight_text : menu_text, 1);
  }
}

int message_box(Hwnd owner, const std::wstring& text, const std::wstring& caption, unsigned type) {
  (void)owner;
  State* s = state();
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", text::to_utf8(caption).c_str(), text::to_utf8(text).c_str());
    return type == MB_YESNO ? IDNO : IDOK;
  }
  MessageBoxOverlay overlay(*s, text, caption, type);
  run_overlay(*s, overlay);
  return overlay.answer() ? overlay.answer() : (type == MB_YESNO ? IDNO : IDOK);
}

// ---- File dialog ----------------------------------------------------------------------------

namespace {

bool find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string full = dir + "/" + program;
    if (::access(full.c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string filter_argument(const FileFilter& f) {
  std::wstring desc = f.description;
  std::replace(desc.begin(), desc.end(), L'|', L'/');
  std::string arg = "--file-filter=" + text::to_utf8(desc) + " |";
  for (const auto& p : f.patterns) arg += " " + text::to_utf8(p);
  return arg;
}

}  // namespace

std::vector<FileFilter> split_filter_text(std::wstring_view text) {
  std::vector<FileFilter> filters;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t description_end = text.find(L'\0', pos);
    if (description_end == std::wstring_view::npos || description_end == pos) break;
    FileFilter filter;
    filter.description = text.substr(pos, description_end - pos);
    pos = description_end + 1;
    const std::size_t patterns_end = std::min(text.find(L'\0', pos), text.size());
    const std::wstring_view patterns = text.substr(pos, patterns_end - pos);
    std::size_t from = 0;
    while (from <= patterns.size()) {
      const std::size_t semicolon = std::min(patterns.find(L';', from), patterns.size());
      if (semicolon > from) filter.patterns.emplace_back(patterns.substr(from, semicolon - from));
      from = semicolon + 1;
    }
    filters.push_back(std::move(filter));
    pos = patterns_end + 1;
  }
  return filters;
}

std::vector<std::string> zenity_arguments(const FileDialogRequest& r) {
  std::vector<std::string> args{"--file-selection"};
  if (!r.title.empty()) args.push_back("--title=" + text::to_utf8(r.title));
  if (r.save) {
    args.push_back("--save");
    if (r.overwrite_prompt) args.push_back("--confirm-overwrite");
  }
  if (!r.initial_name.empty()) args.push_back("--filename=" + text::to_utf8(r.initial_name));
  // zenity starts with its first filter chosen, so the initial one goes first.
  const std::vector<FileFilter> filters = split_filter_text(r.filter_text);
  int initial = r.initial_filter - 1;
  if (initial >= 0 && initial < static_cast<int>(filters.size())) args.push_back(filter_argument(filters[initial]));
  for (int i = 0; i < static_cast<int>(filters.size()); ++i)
    if (i != initial) args.push_back(filter_argument(filters[i]));
  return args;
}

FileDialogOverlay::~FileDialogOverlay() {
  if (m_waiter.joinable()) {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
    m_waiter.join();
  }
}

bool FileDialogOverlay::start_process(const std::string& program, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return false;
  }
  m_pid = pid;
  int fd = out[0];
  m_waiter = std::thread([this, fd] {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        if (m_output.size() < (1u << 20)) m_output.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    ::close(fd);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_status = status;
    m_finished = true;
    wake_ui_thread();
  });
  return true;
}

void FileDialogOverlay::poll() {
  if (!m_finished || !m_waiter.joinable()) return;
  m_waiter.join();
  m_pid = -1;
  if (WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0) {
    std::string path = m_output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (!path.empty()) m_answer = text::from_utf8(path);
  }
  closed = true;
}

void FileDialogOverlay::dismiss() {
  if (m_waiter.joinable() && m_pid > 0) ::kill(m_pid, SIGTERM);
  if (m_waiter.joinable()) m_waiter.join();
  m_pid = -1;
  m_answer.reset();
  closed = true;
}

void FileDialogOverlay::paint(gfx::Surface& screen) {
  // The screen is dimmed while the dialog is up.
  gfx::Rect clip = screen.clip();
  for (int y = clip.top; y < clip.bottom; ++y)
    for (int x = clip.left; x < clip.right; ++x) screen.at(x, y) = (screen.at(x, y) >> 1) & 0x007F7F7Fu;
  gfx::Rect work = work_rect(m_state);
  int line = text_height(m_state) + 4;
  gfx::Rect box = gfx::Rect::from_size(work.left + 8, work.top + work.height() / 2 - line, work.width() - 16, 2 * line);
  gfx::fill_rect(screen, box, menu_back);
  frame(screen, box, menu_frame);
  draw_text(m_state, screen, box, m_request.title, menu_text, 1);
}

namespace {

// One showing of the dialog: zenity's answer, or the scripted one in tests. `asked` tells whether
// the dialog itself asked before answering an existing file: zenity's save dialog does with
// --confirm-overwrite (newer versions always do); a scripted answer never does.
std::optional<std::wstring> show_file_dialog(State& s, const FileDialogRequest& request, bool& asked) {
  asked = false;
  FileDialogOverlay overlay(s, request);
  if (!(s.observer && s.observer->scripts_file_dialogs())) {
    if (!find_in_path("zenity")) {
      log_line(L"file dialog: zenity is not installed, so the dialog answers cancelled\n");
      return std::nullopt;
    }
    if (!overlay.start_process("zenity", zenity_arguments(request))) {
      log_line(L"file dialog: zenity could not be started, so the dialog answers cancelled\n");
      return std::nullopt;
    }
    asked = request.save && request.overwrite_prompt;
  }
  run_overlay(s, overlay);
  return overlay.answer();
}

// A name typed without an extension gets the default one, as the device's dialog did.
std::wstring with_default_extension(std::wstring path, const std::wstring& extension) {
  if (extension.empty()) return path;
  const std::size_t slash = path.find_last_of(L'/');
  const std::size_t name = slash == std::wstring::npos ? 0 : slash + 1;
  if (path.find(L'.', name) == std::wstring::npos) path += L"." + extension;
  return path;
}

// Whether anything is at `path`, a link that leads nowhere included: saving there would replace it
// or write through it.
bool entry_exists(const std::wstring& path) {
  struct stat st;
  return ::lstat(text::to_utf8(path).c_str(), &st) == 0;
}

}  // namespace

std::optional<std::wstring> file_dialog(const FileDialogRequest& request) {
  State* s = state();
  if (!s) return std::nullopt;
  FileDialogRequest current = request;
  for (;;) {
    bool asked = false;
    const std::optional<std::wstring> answer = show_file_dialog(*s, current, asked);
    if (!answer || !current.save) return answer;
    const std::wstring path = with_default_extension(*answer, current.default_extension);
    if (!current.overwrite_prompt || (asked && path == *answer) || !entry_exists(path)) return path;
    const std::size_t slash = path.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    MessageBoxOverlay question(*s, L"\"" + name + L"\" already exists.\nDo you want to replace it?", current.title,
                               MB_YESNO);
    run_overlay(*s, question);
    if (question.answer() == IDYES) return path;
    // Dismissed by the end of the modal run or a quit: the dialog is cancelled.
    if (question.answer() != IDNO) return std::nullopt;
    current.initial_name = path;
  }
}

// ---- Tap and hold ---------------------------------------------------------------------------

int recognize_tap_and_hold(Hwnd hwnd, gfx::Point client_point) {
  State* s = state();
  if (!s || !s->rec(hwnd)) return 0;
  if (s->current.message == WM_LBUTTONDOWN && (s->current.wparam & MK_RBUTTON)) {
    s->swallow_release[2] = true;
    return GESTURE_CONTEXT_MENU;
  }
  gfx::Point origin = client_to_screen(hwnd, client_point);
  std::uint64_t deadline = now_ms() + static_cast<std::uint64_t>(s->config.hold_ms);
  int tolerance = s->config.hold_tolerance;
  Filter f;
  f.loop = s->next_loop_id++;
  f.skip_input = true;
  for (;;) {
    if (modal_end_pending(*s)) return 0;
    std::vector<InputEvent> arrived;
    s->backend->poll(arrived);
    for (auto& e : arrived) {
      if (e.time_ms == 0) e.time_ms = now_ms();
      s->input.push_back(std::move(e));
    }
    // The pointer input stays queued whatever the answer: only looked at here.
    for (const auto& e : s->input) {
      using K = InputEvent::Kind;
      if (e.kind == K::pointer_up || e.kind == K::pointer_down || e.kind == K::key_down) return 0;
      if (e.kind == K::pointer_move &&
          (std::abs(e.point.x - origin.x) > tolerance || std::abs(e.point.y - origin.y) > tolerance))
        return 0;
    }
    if (now_ms() >= deadline) {
      s->swallow_release[0] = true;
      return GESTURE_CONTEXT_MENU;
    }
    Message m;
    Taken t = next_message(*s, m, f);
    if (t == Taken::message) {
      translate_message(m);
      dispatch_message(m);
      if (!s->rec(hwnd)) return 0;
    } else if (t == Taken::quit) {
      post_quit_message(static_cast<int>(m.wparam));
      return 0;
    } else if (t == Taken::none) {
      auto d = next_deadline(*s);
      wait_for_input(*s, d ? std::min(*d, deadline) : deadline);
    }
  }
}

}  // namespace platform::window
