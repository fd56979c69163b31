// The shell around the windows: the top bar (title and done button), the bottom menu bar (toolbar
// or soft keys), the emulated input panel and display power, the screen compositor, the device
// queries and the small services (idle, cursor, clipboard).
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/graphics/Raster.h"
#include "platform/text/Text.h"
#include "platform/window/ChromeText.h"
#include "platform/window/Log.h"
#include "platform/window/State.h"

namespace platform::window {
namespace {

// Seen wherever no visible window covers the screen.
constexpr gfx::Pixel desktop_colour = gfx::make_pixel(0x20, 0x20, 0x20);
constexpr gfx::Pixel top_bar_colour = gfx::make_pixel(0x10, 0x30, 0x60);
constexpr gfx::Pixel bottom_bar_colour = gfx::make_pixel(0x30, 0x30, 0x30);
constexpr gfx::Pixel bar_text_colour = gfx::make_pixel(0xFF, 0xFF, 0xFF);
constexpr gfx::Pixel bar_dim_colour = gfx::make_pixel(0x80, 0x80, 0x80);
constexpr gfx::Pixel bar_line_colour = gfx::make_pixel(0x60, 0x60, 0x60);
constexpr gfx::Pixel panel_colour = gfx::make_pixel(0xC0, 0xC0, 0xC0);
constexpr gfx::Pixel panel_key_colour = gfx::make_pixel(0xF0, 0xF0, 0xF0);

// The process's clipboard when no backend has a desktop clipboard.
std::mutex& clipboard_mutex() {
  // A local static is built on first use, so the clipboard works however early it is called. Hold
  // this lock for every access to memory_clipboard.
  static std::mutex m;
  return m;
}
// Octets by clipboard format number, one entry for each format.
std::map<std::uint32_t, std::string>& memory_clipboard() {
  static std::map<std::uint32_t, std::string> c;
  return c;
}

gfx::Rect top_bar_rect(State& s) { return gfx::Rect{0, 0, s.screen.width(), top_bar_height(s)}; }
gfx::Rect bottom_bar_rect(State& s) {
  // The bottom bar is as high as the top bar. Where that height is 0 the rectangle is empty and
  // the bar is not drawn.
  int t = top_bar_height(s);
  return gfx::Rect{0, s.screen.height() - t, s.screen.width(), s.screen.height()};
}
int panel_height(State& s) { return s.screen.width() / 3; }
// The panel stands directly on the bottom bar: on a 240 by 320 screen with bars of 26 it covers
// rows 214 to 294. It is empty while the panel is down and on a smartphone, so contains and empty
// checks need no extra test.
gfx::Rect panel_rect(State& s) {
  if (!s.input_panel_up || s.config.is_smartphone()) return {};
  gfx::Rect bottom = bottom_bar_rect(s);
  return gfx::Rect{0, bottom.top - panel_height(s), s.screen.width(), bottom.top};
}

// One element of the bottom bar. The index counts separators too, since it points into the bar's
// button list; the input panel button has -1. Drawing, pointer handling and drop-down placement
// all take their slots from bar_layout and therefore agree.
struct BarSlot {
  enum class Kind { button, input_panel };
  Kind kind = Kind::button;
  int index = -1;  // button index
  gfx::Rect rect;
};

bool input_panel_button_shown(State& s) {
  if (s.config.is_smartphone()) return false;
  // The flag is read from the active window, even when the bar shown belongs to one of its owners.
  WindowRec* r = s.rec(s.active);
  return r && r->fullscreen.input_panel_button;
}

// Where each element of the bottom bar sits.
std::vector<BarSlot> bar_layout(State& s) {
  // Computed afresh on each call from the bar and the active window, so nothing has to be
  // invalidated when they change. Buttons that find no room get no slot.
  std::vector<BarSlot> out;
  gfx::Rect area = bottom_bar_rect(s);
  int t = area.height();
  int right_end = area.right;
  if (input_panel_button_shown(s)) {
    // A square at the right end. It is added before any button, which the soft key case below
    // relies on when it moves out.front().
    out.push_back(BarSlot{BarSlot::Kind::input_panel, -1, gfx::Rect{area.right - t, area.top, area.right, area.bottom}});
    right_end -= t;
  }
  BarRec* bar = s.bar(active_bar(s));
  if (!bar || !bar->shown) return out;
  if (bar->style == BarStyle::soft_keys) {
    // Two keys, one per half; the input panel button, when shown, sits between them.
    int half = area.width() / 2;
    int k = 0;
    for (int i = 0; i < static_cast<int>(bar->buttons.size()) && k < 2; ++i) {
      // Separators do not use up a key, and buttons after the second real one get no slot.
      if (bar->buttons[i].style & BTNS_SEPARATOR) continue;
      gfx::Rect r = k == 0 ? gfx::Rect{area.left, area.top, half, area.bottom}
                           : gfx::Rect{half, area.top, area.right, area.bottom};
      out.push_back(BarSlot{BarSlot::Kind::button, i, r});
      ++k;
    }
    if (input_panel_button_shown(s)) {
      // On a 240 wide screen with a bar of 26, half is 120: the panel button takes 107 to 133, the
      // left key 0 to 107 and the right key 133 to 240.
      out.front().rect = gfx::Rect{half - t / 2, area.top, half - t / 2 + t, area.bottom};
      for (auto& slot : out)
        if (slot.kind == BarSlot::Kind::button) {
          // The left key is recognised by its left edge, so this test must come before that edge
          // could be moved.
          if (slot.rect.left == area.left) slot.rect.right = half - t / 2;
          else slot.rect.left = half - t / 2 + t;
        }
    }
    return out;
  }
  int x = area.left;
  for (int i = 0; i < static_cast<int>(bar->buttons.size()); ++i) {
    const BarButton& b = bar->buttons[i];
    int w = 0;
    if (b.style & BTNS_SEPARATOR) {
      w = 6;
    } else {
      int picture = 0;
      for (const auto& strip : bar->strips)
        if (b.image >= strip.first && b.image < strip.first + strip.count) picture = strip.size;
      // Margin, picture, gap, text, margin: a picture of 16 with text 30 wide gives 4 + 16 + 34 +
      // 4 = 58, or 66 with a drop-down arrow. A picture alone gives 24 and is raised to the bar
      // height. draw_bottom_bar repeats these offsets, so change both together.
      w = 4 + picture + (b.text && !b.text->empty() ? text_width(s, *b.text) + (picture ? 4 : 0) : 0) + 4;
      if (b.style & BTNS_DROPDOWN) w += 8;
      w = std::max(w, t);
    }
    // The last button that fits is cut at right_end, which keeps it off the input panel button.
    gfx::Rect r{x, area.top, std::min(x + w, right_end), area.bottom};
    if (r.empty()) break;
    out.push_back(BarSlot{BarSlot::Kind::button, i, r});
    x += w;
  }
  return out;
}

// Empty when the active window has no done button, which the drawing code tests. Otherwise one and
// a half bar heights wide, 39 for a bar of 26, or wider if the label needs it.
gfx::Rect done_button_rect(State& s) {
  WindowRec* r = s.rec(s.active);
  if (!r || !r->done_button) return {};
  gfx::Rect bar = top_bar_rect(s);
  int w = std::max(bar.height() * 3 / 2, text_width(s, L"ok") + 8);
  return gfx::Rect{bar.right - w, bar.top, bar.right, bar.bottom};
}

// Draws a window and then its children over it. Returning early for a hidden window hides its
// children as well, whatever their own style says.
void draw_window(State& s, Hwnd h, gfx::Point origin) {
  WindowRec* r = s.rec(h);
  if (!r || !(r->style & WS_VISIBLE)) return;
  gfx::Rect saved = s.screen.clip();
  gfx::Rect area = gfx::Rect::from_size(origin.x, origin.y, r->rect.width(), r->rect.height());
  // Intersecting with the clip already set keeps a child inside its parent and all drawing inside
  // the area being recomposed. The old clip is put back at the end so that siblings are not cut.
  s.screen.set_clip(saved.intersected(area));
  if (!s.screen.clip().empty()) {
    gfx::blit(s.screen, origin, r->surface, r->surface.bounds());
    // Children are held topmost first, so they are painted in reverse.
    for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) {
      WindowRec* c = s.rec(*it);
      if (c) draw_window(s, *it, gfx::Point{origin.x + c->rect.left, origin.y + c->rect.top});
    }
  }
  s.screen.set_clip(saved);
}

void draw_label(State& s, const gfx::Rect& r, const std::wstring& text, gfx::Pixel colour, int align) {
  // Without chrome text the label is left out and the rest of the bar is still drawn.
  if (const ChromeText* t = chrome_text(s)) t->draw(s.screen, r, text, colour, align);
}

void draw_top_bar(State& s) {
  gfx::Rect bar = top_bar_rect(s);
  if (bar.empty()) return;
  gfx::fill_rect(s.screen, bar, top_bar_colour);
  WindowRec* r = s.rec(s.active);
  gfx::Rect done = done_button_rect(s);
  if (r) {
    // The title ends 4 pixels before the done button, or before the screen edge when there is
    // none.
    gfx::Rect title{bar.left + 4, bar.top, done.empty() ? bar.right - 4 : done.left - 4, bar.bottom};
    draw_label(s, title, r->text, bar_text_colour, 0);
  }
  if (!done.empty()) {
    gfx::fill_rect(s.screen, gfx::Rect{done.left, done.top, done.left + 1, done.bottom}, bar_line_colour);
    draw_label(s, done, L"ok", bar_text_colour, 1);
  }
}

// Image numbers run on across a bar's strips, and each strip is a row of square pictures. With a
// second strip that starts at image 5 and has pictures of 16, image 7 is its third picture, at x =
// 32.
void draw_picture(State& s, BarRec& bar, int image, gfx::Point at) {
  for (const auto& strip : bar.strips)
    if (image >= strip.first && image < strip.first + strip.count) {
      int i = image - strip.first;
      gfx::blit(s.screen, at, strip.pictures, gfx::Rect::from_size(i * strip.size, 0, strip.size, strip.size));
    }
}

void draw_bottom_bar(State& s) {
  gfx::Rect area = bottom_bar_rect(s);
  if (area.empty()) return;
  gfx::fill_rect(s.screen, area, bottom_bar_colour);
  gfx::fill_rect(s.screen, gfx::Rect{area.left, area.top, area.right, area.top + 1}, bar_line_colour);
  BarRec* bar = s.bar(active_bar(s));
  for (const BarSlot& slot : bar_layout(s)) {
    gfx::Rect r = slot.rect;
    // The kind is compared as well as the index. The highlight lasts as long as the press, even
    // when the pointer has moved off the button.
    bool pressed = s.press.index == slot.index &&
                   s.press.target == (slot.kind == BarSlot::Kind::button ? PointerPress::Target::bar_button
                                                                          : PointerPress::Target::input_panel_button);
    // Starts one row down to keep the line along the top of the bar.
    if (pressed) gfx::fill_rect(s.screen, gfx::Rect{r.left, r.top + 1, r.right, r.bottom}, bar_line_colour);
    if (slot.kind == BarSlot::Kind::input_panel) {
      // A small keyboard: three rows of keys.
      int kw = std::max(2, r.width() / 6), kh = std::max(2, r.height() / 6);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
          int x = r.left + kw / 2 + col * (kw + 1), y = r.top + r.height() / 4 + row * (kh + 1);
          gfx::fill_rect(s.screen, gfx::Rect::from_size(x, y, kw, kh), panel_key_colour);
        }
      continue;
    }
    // The bar is not null here: bar_layout makes button slots only for a bar that exists and is
    // shown.
    const BarButton& b = bar->buttons[slot.index];
    if (b.style & BTNS_SEPARATOR) {
      int mid = (r.left + r.right) / 2;
      gfx::fill_rect(s.screen, gfx::Rect{mid, r.top + 4, mid + 1, r.bottom - 4}, bar_line_colour);
      continue;
    }
    // Indeterminate buttons look disabled, and the pointer and key routing refuse them too.
    gfx::Pixel colour = b.enabled && !b.indeterminate ? bar_text_colour : bar_dim_colour;
    int x = r.left + 4;
    int picture = 0;
    for (const auto& strip : bar->strips)
      if (b.image >= strip.first && b.image < strip.first + strip.count) picture = strip.size;
    if (picture) {
      draw_picture(s, *bar, b.image, gfx::Point{x, r.top + (r.height() - picture) / 2});
      x += picture + 4;
    }
    // The larger right margin keeps the label clear of the drop-down triangle.
    gfx::Rect text_area{x, r.top, r.right - ((b.style & BTNS_DROPDOWN) ? 10 : 2), r.bottom};
    if (b.text) draw_label(s, text_area, *b.text, colour, bar->style == BarStyle::soft_keys ? 1 : 0);
    if (b.style & BTNS_DROPDOWN) {
      // A small downward triangle.
      int cx = r.right - 7, cy = r.top + r.height() / 2 - 1;
      // Three rows, 5, 3 and 1 pixels wide.
      for (int i = 0; i < 3; ++i) gfx::fill_rect(s.screen, gfx::Rect{cx - 2 + i, cy + i, cx + 3 - i, cy + i + 1}, colour);
    }
  }
}

// Only a picture of a keyboard: a tap on it is kept by the shell as bar_empty and produces no
// message.
void draw_input_panel(State& s) {
  gfx::Rect p = panel_rect(s);
  if (p.empty()) return;
  gfx::fill_rect(s.screen, p, panel_colour);
  int cols = 10, rows = 4;
  // A 240 by 80 panel gives cells of 24 by 20 and keys of 22 by 18. What the division leaves over
  // stays in the panel colour at the right and bottom.
  int kw = p.width() / cols, kh = p.height() / rows;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col)
      gfx::fill_rect(s.screen, gfx::Rect::from_size(p.left + col * kw + 1, p.top + row * kh + 1, kw - 2, kh - 2),
                     panel_key_colour);
}

}  // namespace

void init_shell(State& s) { (void)s; }

// Sets the height of both bars from the screen width alone. A smartphone width that is not listed
// gives 0, and then there are no bars.
int top_bar_height(State& s) {
  int w = s.screen.width();
  if (!s.config.is_smartphone()) return (w == 480 || w == 640) ? 52 : 26;
  switch (w) {
    case 176: return 20;
    case 240: return 27;
    case 352: return 40;
    case 480: return 54;
    default: return 0;
  }
}

gfx::Rect work_rect(State& s) {
  int t = top_bar_height(s);
  // The space between the bars: rows 26 to 294 on a 240 by 320 screen. The maximum stops the
  // bottom from rising above the top on a very low screen. The input panel is not taken off;
  // input_panel_info accounts for it.
  return gfx::Rect{0, t, s.screen.width(), std::max(t, s.screen.height() - t)};
}

// Changes gather in a single rectangle until the next compose, so two small marks far apart also
// repaint what lies between them. Clipping keeps the rectangle within the surface.
void mark_screen_dirty(State& s, const gfx::Rect& r) {
  s.screen_dirty = s.screen_dirty.united(r.intersected(s.screen.bounds()));
}

BarRec* State::bar(BarHandle b) { return find_slot(bars, b.value); }

// Walks from the active window up its owners to the first with a shown bar, so a dialog without a
// bar leaves its owner's bar in use. If there is none the active window is returned, which may
// have a hidden bar or no bar at all.
Hwnd bar_window(State& s) {
  for (Hwnd h = s.active; h;) {
    WindowRec* r = s.rec(h);
    if (!r) break;
    if (BarRec* b = s.bar(r->bar); b && b->shown) return h;
    h = r->owner;
  }
  return s.active;
}

// May be a null handle or a hidden bar, so callers check both the record and its shown flag.
BarHandle active_bar(State& s) {
  WindowRec* r = s.rec(bar_window(s));
  return r ? r->bar : BarHandle{};
}

void compose(State& s) {
  std::wstring title;
  if (WindowRec* r = s.rec(s.active)) title = r->text;
  // Comes before the early return below, because a new title must reach the backend even when no
  // pixel has changed.
  if (title != s.shown_title || !s.presented_once) {
    s.shown_title = title;
    s.backend->set_title(title.empty() ? L"Montaro" : title);
  }
  if (s.presented_once && s.screen_dirty.empty()) return;
  // The first frame, and the first after a change of screen size, covers the whole screen whatever
  // was marked.
  gfx::Rect dirty = s.presented_once ? s.screen_dirty : s.screen.bounds();
  s.screen.set_clip(dirty);
  if (!s.display_on) {
    gfx::fill_rect(s.screen, dirty, gfx::make_pixel(0, 0, 0));
  } else {
    gfx::fill_rect(s.screen, dirty, desktop_colour);
    // The first top-level window is the topmost, so painting runs backwards. The bars, the panel
    // and then the overlays follow, each over what is already there.
    for (auto it = s.top_levels.rbegin(); it != s.top_levels.rend(); ++it) {
      WindowRec* r = s.rec(*it);
      if (r) draw_window(s, *it, gfx::Point{r->rect.left, r->rect.top});
    }
    draw_top_bar(s);
    draw_input_panel(s);
    draw_bottom_bar(s);
    for (Overlay* o : s.overlays) o->paint(s.screen);
  }
  s.screen.reset_clip();
  s.backend->present(s.screen, dirty);
  // Done only after presenting, so the next call has nothing to do until something is marked
  // again.
  s.screen_dirty = {};
  s.presented_once = true;
}

// Returns true when the event belongs to the shell and must not reach a window; produced tells
// whether m also holds a message. With commit false the answer is the same, but the stored press
// is left alone, so an event can be looked at first and taken later.
bool route_shell_pointer(State& s, const InputEvent& e, Message& m, bool commit, bool& produced) {
  using K = InputEvent::Kind;
  produced = false;
  auto in_shell = [&](gfx::Point p) {
    return top_bar_rect(s).contains(p) || bottom_bar_rect(s).contains(p) || panel_rect(s).contains(p);
  };
  auto target_at = [&](gfx::Point p) {
    PointerPress t;
    // The owner is part of the press: if another window's bar is showing by the time of the
    // release, the same index there does not count as the same button.
    t.owner = bar_window(s);
    if (done_button_rect(s).contains(p)) {
      t.target = PointerPress::Target::done_button;
      // The done button belongs to the active window, which need not be the window that owns the
      // bar.
      t.owner = s.active;
      return t;
    }
    for (const BarSlot& slot : bar_layout(s))
      if (slot.rect.contains(p)) {
        t.target = slot.kind == BarSlot::Kind::button ? PointerPress::Target::bar_button
                                                      : PointerPress::Target::input_panel_button;
        t.index = slot.index;
        return t;
      }
    // The rest of the shell, such as the title, the gaps in the bar and the input panel.
    t.target = PointerPress::Target::bar_empty;
    return t;
  };
  if (s.press.target != PointerPress::Target::none) {
    if (e.kind == K::pointer_up) {
      PointerPress here = target_at(e.point);
      // Copied first, because a commit clears the stored press before the copy is used.
      PointerPress pressed = s.press;
      if (commit) {
        s.press = PointerPress{};
        mark_screen_dirty(s, bottom_bar_rect(s));
      }
      // Letting go anywhere but on the pressed element cancels the press. The event still belongs
      // to the shell.
      if (here.target != pressed.target || here.index != pressed.index || here.owner != pressed.owner) return true;
      m.hwnd = pressed.owner;
      switch (pressed.target) {
        case PointerPress::Target::done_button:
          m.message = WM_COMMAND;
          m.wparam = IDOK;
          produced = true;
          break;
        case PointerPress::Target::input_panel_button:
          // Goes to the active window, not to the window that owns the bar.
          m.hwnd = s.active;
          m.message = WM_LAYER_INPUT_PANEL;
          produced = true;
          break;
        case PointerPress::Target::bar_button: {
          BarRec* bar = s.bar(active_bar(s));
          // The buttons may have changed between press and release, so the index is checked again.
          if (!bar || pressed.index >= static_cast<int>(bar->buttons.size())) break;
          const BarButton& b = bar->buttons[pressed.index];
          if (!b.enabled || b.indeterminate || (b.style & BTNS_SEPARATOR)) break;
          // A drop-down reports its index, from which handle_bar_dropdown finds the menu; a plain
          // button reports its command.
          if (b.style & BTNS_DROPDOWN) {
            m.message = WM_LAYER_BAR_DROPDOWN;
            m.wparam = static_cast<WParam>(pressed.index);
          } else {
            m.message = WM_COMMAND;
            m.wparam = b.command;
          }
          produced = true;
          break;
        }
        default:
          break;
      }
      return true;
    }
    return true;  // moves and other presses during a shell press stay with the shell
  }
  if (!in_shell(e.point)) return false;
  // A press that began in a window and is released over the shell starts nothing here, so it
  // triggers no button.
  if (e.kind == K::pointer_down && commit) {
    s.press = target_at(e.point);
    // Only the bottom bar has a pressed look, so it is the only part marked, even for the done
    // button.
    mark_screen_dirty(s, bottom_bar_rect(s));
  }
  return true;
}

// Returns true when the shell keeps the key, often without a message: releases of soft keys,
// disabled buttons and soft keys with no button behind them are swallowed, so the window does not
// see them as ordinary F1 or F2.
bool route_shell_key(State& s, const InputEvent& e, Message& m, bool& produced) {
  produced = false;
  bool down = e.kind == InputEvent::Kind::key_down;
  if (e.vk == vk::f1 || e.vk == vk::f2) {
    BarRec* bar = s.bar(active_bar(s));
    // With a toolbar, or no shown bar, F1 and F2 pass through as normal keys.
    if (!bar || !bar->shown || bar->style != BarStyle::soft_keys) return false;
    if (!down) return true;
    int wanted = e.vk == vk::f1 ? 0 : 1;
    int k = 0;
    for (int i = 0; i < static_cast<int>(bar->buttons.size()); ++i) {
      const BarButton& b = bar->buttons[i];
      // Counts as bar_layout does: with a button, a separator and a button, F2 picks index 2.
      if (b.style & BTNS_SEPARATOR) continue;
      if (k++ != wanted) continue;
      if (!b.enabled || b.indeterminate) return true;
      m.hwnd = bar->owner;
      if (b.style & BTNS_DROPDOWN) {
        m.message = WM_LAYER_BAR_DROPDOWN;
        m.wparam = static_cast<WParam>(i);
      } else {
        m.message = WM_COMMAND;
        m.wparam = b.command;
      }
      produced = true;
      return true;
    }
    return true;
  }
  if (e.vk == vk::escape) {
    BarRec* bar = s.bar(active_bar(s));
    // Without the override, Back goes on to the window as an ordinary escape key.
    if (!bar || !bar->back_override) return false;
    m.hwnd = bar->owner;
    m.message = WM_HOTKEY;
    // Sent for both press and release; the low word tells them apart and the high word holds the
    // key.
    m.lparam = make_lparam(down ? HOTKEY_PRESSED : HOTKEY_RELEASED, vk::escape);
    produced = true;
    return true;
  }
  if (e.vk == vk::f12) {
    if (down && s.active) {
      m.hwnd = s.active;
      m.message = WM_HELP;
      produced = true;
    }
    return true;
  }
  return false;
}

void handle_bar_dropdown(State& s, Hwnd owner, int index) {
  WindowRec* r = s.rec(owner);
  BarRec* bar = r ? s.bar(r->bar) : nullptr;
  if (!bar || index < 0 || index >= static_cast<int>(bar->buttons.size())) return;
  // A copy, because the handlers that run during the message and the menu below may change the
  // bar's button list.
  BarButton b = bar->buttons[index];
  if (!(b.style & BTNS_DROPDOWN) || !b.menu) return;
  gfx::Rect at;
  for (const BarSlot& slot : bar_layout(s))
    if (slot.kind == BarSlot::Kind::button && slot.index == index) at = slot.rect;
  // Sent before the menu opens so that the owner can still update its items.
  send_message(owner, WM_INITMENUPOPUP, b.menu.to_wparam(), make_lparam(b.command, 0));
  // A button starting in the right half gets a menu that ends at its right edge, so the menu grows
  // towards the middle. On a 240 wide screen, a key from 120 to 240 opens its menu leftwards from
  // x = 240.
  bool right_half = at.left >= s.screen.width() / 2;
  std::uint32_t flags = TPM_RETURNCMD | TPM_BOTTOMALIGN | (right_half ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  int x = right_half ? at.right : at.left;
  // TPM_RETURNCMD hands back the chosen command, which is then posted to the owner; 0 means that
  // nothing was chosen.
  int id = track_popup_menu(b.menu, flags, x, bottom_bar_rect(s).top, owner);
  if (id != 0) post_message(owner, WM_COMMAND, static_cast<WParam>(id), 0);
}

void toggle_input_panel(State& s) { set_input_panel(s.active, !s.input_panel_up); }

void destroy_bar(State& s, BarHandle b) {
  BarRec* bar = s.bar(b);
  if (!bar) return;
  // The owner's handle is cleared before the slot is freed, since the owner is read from the
  // record that is about to go.
  if (WindowRec* r = s.rec(bar->owner)) r->bar = BarHandle{};
  free_slot(*bar);
  mark_screen_dirty(s, bottom_bar_rect(s));
}

// ---- Device ---------------------------------------------------------------------------------

const Config& device_config() {
  // Static, so the returned reference stays valid when there is no session.
  static const Config none;
  State* s = state();
  return s ? s->config : none;
}

std::wstring platform_type_text() {
  State* s = state();
  return s && s->config.is_smartphone() ? L"SmartPhone" : L"PocketPC";
}

int os_major_version() {
  State* s = state();
  return s ? s->config.os_major : 0;
}

gfx::Size screen_size() {
  State* s = state();
  return s ? s->screen.size() : gfx::Size{};
}

int logical_dpi() {
  State* s = state();
  return s ? s->config.logical_dpi() : 96;
}

int bar_height() {
  State* s = state();
  return s ? top_bar_height(*s) : 0;
}

void set_close_request_target(Hwnd target, MessageId message) {
  State* s = state();
  if (!s) return;
  s->close_target = target;
  s->close_message = message;
}

void set_screen_size(gfx::Size size) {
  State* s = state();
  // Setting the current size again does nothing, and so broadcasts nothing.
  if (!s || size.width <= 0 || size.height <= 0 || size == s->screen.size()) return;
  s->config.screen = size;
  s->screen.resize(size.width, size.height);
  // Makes the next compose repaint everything at the new size, and send the title again.
  s->presented_once = false;
  // The chrome's font follows the bar height.
  s->chrome.reset();
  s->chrome_tried = false;
  // Comes last, so that windows asking for the screen size in their handler get the new one.
  broadcast_message(WM_WININICHANGE, SETTINGS_RESET, 0);
}

std::optional<InputPanelInfo> input_panel_info() {
  State* s = state();
  if (!s || s->config.is_smartphone()) return std::nullopt;
  InputPanelInfo info;
  info.up = s->input_panel_up;
  info.panel = panel_rect(*s);
  int t = top_bar_height(*s);
  // The free area ends at the panel when it is up, otherwise at the bottom bar: 214 or 294 on a
  // 240 by 320 screen with bars of 26.
  int bottom = info.up ? info.panel.top : bottom_bar_rect(*s).top;
  info.visible_desktop = gfx::Rect{0, t, s->screen.width(), bottom};
  return info;
}

bool set_input_panel(Hwnd hwnd, bool up) {
  (void)hwnd;
  State* s = state();
  if (!s || s->config.is_smartphone()) return false;
  // Already in the wanted state counts as success, without a repaint or a broadcast.
  if (s->input_panel_up == up) return true;
  s->input_panel_up = up;
  mark_screen_dirty(*s, s->screen.bounds());
  // Sent after the state has changed, so that input_panel_info already gives the new layout to the
  // handlers.
  broadcast_message(WM_WININICHANGE, SETTINGS_INPUT_PANEL, 0);
  return true;
}

// ---- Shell bars -----------------------------------------------------------------------------

void show_done_button(Hwnd hwnd, bool show) {
  auto [s, r] = find_window(hwnd);
  if (r) {
    r->done_button = show;
    mark_screen_dirty(*s, top_bar_rect(*s));
  }
}

void set_fullscreen_flags(Hwnd hwnd, FullscreenFlags flags) {
  auto [s, r] = find_window(hwnd);
  if (r) {
    r->fullscreen = flags;
    mark_screen_dirty(*s, s->screen.bounds());
  }
}

BarHandle create_menu_bar(Hwnd owner, BarStyle style, std::vector<BarButton> buttons) {
  auto [s, r] = find_window(owner);
  // A window has at most one bar; a second request fails until the first is destroyed.
  if (!r || r->bar) return BarHandle{};
  // Asked before a slot is taken, so a refusal leaves nothing to undo.
  if (s->observer && s->observer->fail_next_bar()) return BarHandle{};
  BarHandle h{new_slot(s->bars)};
  BarRec& b = *s->bar(h);
  b.owner = owner;
  b.style = style;
  b.buttons = std::move(buttons);
  r->bar = h;
  mark_screen_dirty(*s, bottom_bar_rect(*s));
  return h;
}

bool destroy_menu_bar(BarHandle bar) {
  State* s = state();
  if (!s || !s->bar(bar)) return false;
  destroy_bar(*s, bar);
  return true;
}

BarHandle get_menu_bar(Hwnd owner) {
  WindowRec* r = find_window(owner).rec;
  return r ? r->bar : BarHandle{};
}

Hwnd menu_bar_owner(BarHandle bar) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  return b ? b->owner : Hwnd{};
}

// Returns the number of the strip's first image, or -1. An 80 by 16 strip with pictures of 16 adds
// 5 images; if it is the first, the next strip starts at 5. Leftover width is ignored, and a strip
// narrower than one picture is refused.
int bar_add_image_strip(BarHandle bar, const gfx::Surface& strip, int picture_size) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  if (!b || picture_size <= 0 || strip.empty() || strip.height() < picture_size) return -1;
  BarRec::Strip st;
  st.pictures = strip;
  st.size = picture_size;
  st.count = strip.width() / picture_size;
  st.first = b->image_count;
  if (st.count <= 0) return -1;
  b->image_count += st.count;
  b->strips.push_back(std::move(st));
  return b->strips.back().first;
}

bool bar_delete_all_buttons(BarHandle bar) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  if (!b) return false;
  // The image strips stay, so image numbers handed out earlier still hold for new buttons.
  b->buttons.clear();
  mark_screen_dirty(*s, bottom_bar_rect(*s));
  return true;
}

bool bar_insert_button(BarHandle bar, int index, const BarButton& button) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  if (!b || index < 0) return false;
  // An index past the end appends: 9 in a bar of three buttons becomes 3. Later buttons move up by
  // one.
  index = std::min<int>(index, static_cast<int>(b->buttons.size()));
  b->buttons.insert(b->buttons.begin() + index, button);
  mark_screen_dirty(*s, bottom_bar_rect(*s));
  return true;
}

int bar_button_count(BarHandle bar) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  // Separators count, in step with the indexes the other bar functions take.
  return b ? static_cast<int>(b->buttons.size()) : 0;
}

std::optional<BarButton> bar_button(BarHandle bar, int index) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  if (!b || index < 0 || index >= static_cast<int>(b->buttons.size())) return std::nullopt;
  return b->buttons[index];
}

bool bar_set_button(BarHandle bar, std::uint32_t command, const std::optional<std::wstring>& text, bool enabled,
                    bool indeterminate) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  if (!b) return false;
  // Changes the first button with this command and stops; later ones with the same command keep
  // their state. Separators are passed over. An empty optional removes the label, and the next
  // layout adapts the width.
  for (auto& button : b->buttons)
    if (button.command == command && !(button.style & BTNS_SEPARATOR)) {
      button.text = text;
      button.enabled = enabled;
      button.indeterminate = indeterminate;
      mark_screen_dirty(*s, bottom_bar_rect(*s));
      return true;
    }
  return false;
}

bool bar_override_back_key(BarHandle bar, bool override_key) {
  State* s = state();
  BarRec* b = s ? s->bar(bar) : nullptr;
  if (!b) return false;
  // Nothing on screen depends on this, so nothing is marked; route_shell_key reads it at the next
  // Back key.
  b->back_override = override_key;
  return true;
}

LResult send_back_to_focus_window(MessageId msg, WParam w, LParam l) {
  State* s = state();
  return s && s->focus ? send_message(s->focus, msg, w, l) : 0;
}

// ---- Services -------------------------------------------------------------------------------

bool display_power_supported() { return state() != nullptr; }

void set_display_power(bool on) {
  State* s = state();
  if (!s || s->display_on == on) return;
  s->display_on = on;
  // The whole screen changes either way: compose paints it black when off and rebuilds it when on.
  mark_screen_dirty(*s, s->screen.bounds());
}

bool get_display_power() {
  State* s = state();
  // Without a session the display counts as on.
  return !s || s->display_on;
}

void reset_idle_timer() {
  State* s = state();
  if (!s) return;
  ++s->idle_resets;
  // Each call moves the deadline on, but the backend is told only when keep-awake was not already
  // in force.
  s->keep_awake_until = now_ms() + keep_awake_ms;
  if (!s->keep_awake) {
    s->keep_awake = true;
    s->backend->set_keep_awake(true);
  }
}

void set_cursor(Cursor cursor) {
  State* s = state();
  if (!s) return;
  // Remembered even while the wait cursor is showing, so that set_wait_cursor(false) brings back
  // the latest choice.
  s->cursor = cursor;
  s->backend->set_cursor(s->wait_cursor ? Cursor::wait : cursor);
}

Cursor get_cursor() {
  State* s = state();
  if (!s) return Cursor::arrow;
  return s->wait_cursor ? Cursor::wait : s->cursor;
}

void set_wait_cursor(bool on) {
  State* s = state();
  if (!s) return;
  s->wait_cursor = on;
  s->backend->set_cursor(on ? Cursor::wait : s->cursor);
}

// Unicode text goes to the desktop clipboard when the backend has one. Other formats, and calls
// without a session, use the process's own map, and only that path needs the lock.
bool set_clipboard_data(std::uint32_t format, std::string octets) {
  State* s = state();
  if (s && format == CF_UNICODETEXT && s->backend->has_system_clipboard()) {
    std::wstring text = text::from_utf16le(octets);
    // The octets usually end in a terminator, which the desktop clipboard must not receive;
    // anything after the first zero is dropped.
    if (auto zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
    return s->backend->set_clipboard_text(text);
  }
  std::lock_guard lock(clipboard_mutex());
  memory_clipboard()[format] = std::move(octets);
  return true;
}

std::optional<std::string> get_clipboard_data(std::uint32_t format) {
  State* s = state();
  if (s && format == CF_UNICODETEXT && s->backend->has_system_clipboard()) {
    auto text = s->backend->clipboard_text();
    if (!text) return std::nullopt;
    // Puts back the terminator that the other direction removed: "hi" becomes six octets, the last
    // two zero.
    return text::to_utf16le(*text) + std::string(2, '\0');
  }
  std::lock_guard lock(clipboard_mutex());
  auto it = memory_clipboard().find(format);
  if (it == memory_clipboard().end()) return std::nullopt;
  return it->second;
}

void empty_clipboard() {
  // Both stores are emptied, because formats other than text live in the map even when there is a
  // desktop clipboard.
  if (State* s = state(); s && s->backend->has_system_clipboard()) s->backend->set_clipboard_text(std::wstring());
  std::lock_guard lock(clipboard_mutex());
  memory_clipboard().clear();
}

bool set_clipboard_text(const std::wstring& text) {
  // Stored with a two-octet terminator, so that readers of the raw format find the same layout
  // wherever the text is kept.
  return set_clipboard_data(CF_UNICODETEXT, text::to_utf16le(text) + std::string(2, '\0'));
}

std::optional<std::wstring> get_clipboard_text() {
  auto data = get_clipboard_data(CF_UNICODETEXT);
  if (!data) return std::nullopt;
  std::wstring text = text::from_utf16le(*data);
  // Cuts the terminator, and anything after it that another writer of the raw format may have
  // left.
  if (auto zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
  return text;
}

}  // namespace platform::window

namespace platform::window {

// These let code outside this file reach the geometry helpers, which are private to it.
gfx::Rect shell_top_bar_rect(State& s) { return top_bar_rect(s); }
gfx::Rect shell_bottom_bar_rect(State& s) { return bottom_bar_rect(s); }
gfx::Rect shell_done_button_rect(State& s) { return done_button_rect(s); }
gfx::Rect shell_bar_button_rect(State& s, int index) {
  for (const BarSlot& slot : bar_layout(s))
    if (slot.kind == BarSlot::Kind::button && slot.index == index) return slot.rect;
  // Empty for a button without a slot, such as a third soft key or one that did not fit.
  return {};
}

}  // namespace platform::window
