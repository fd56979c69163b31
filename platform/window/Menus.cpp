// Pop-up menus: the menu records and the overlay that shows a menu and its sub-menus in a nested
// loop that keeps timers and painting going.
#include <algorithm>

#include "platform/graphics/Raster.h"
#include "platform/window/ChromeText.h"
#include "platform/window/Overlays.h"

namespace platform::window {
namespace {

constexpr gfx::Pixel menu_grayed = gfx::make_pixel(0x90, 0x90, 0x90);
constexpr int separator_height = 5;

// The caption without mnemonic marks ("&&" stays one '&'), and the shortcut after a tab.
std::pair<std::wstring, std::wstring> split_item_text(const std::wstring& text) {
  std::wstring caption, shortcut;
  std::wstring* out = &caption;
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // Only the first tab switches to the shortcut; a later one is kept as part of it. "&Save &&
    // E&xit\tCtrl+S" splits into "Save & Exit" and "Ctrl+S".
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

void destroy_menu_rec(State& s, MenuHandle m) {
  MenuRec* r = s.menu(m);
  if (!r) return;
  // Moved out first, so the sub-menu handles are still at hand once the record has been given
  // back.
  std::vector<MenuItemInfo> items = std::move(r->items);
  free_slot(*r);
  // A menu owns the sub-menus attached to it, so they go with it, depth first. A handle that no
  // longer resolves ends its branch at the check above.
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
    // The sub-menu must exist before it is attached. A menu holding itself would send the search
    // in choose_text round without end.
    if (!s->menu(item.submenu) || item.submenu == m) return false;
  } else if (!(flags & MF_SEPARATOR)) {
    // For a separator the argument is ignored; for a pop-up it was the sub-menu's handle, so
    // neither gets an id here.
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
  // A moved-from vector has no guaranteed content, so it is emptied explicitly. The menu itself
  // stays valid and can be filled again.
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
  // An index of -1, which is a level without a highlight, also ends here; the key handling passes
  // it in unchecked. The item is returned as a copy, so it stays usable when levels or menus
  // change.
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

// Measures the menu, places it by the anchor and pushes it as the deepest level. A handle that
// does not resolve adds no level, yet root() and the input code need at least one, which is why
// track_popup_menu turns such menus away beforehand.
void MenuOverlay::open_level(MenuHandle menu, gfx::Point anchor, std::uint32_t flags) {
  MenuRec* r = m_state.menu(menu);
  if (!r) return;
  // The height starts at 2 for the frame's top and bottom lines.
  int w = 40, h = 2;
  for (const auto& item : r->items) {
    auto [caption, shortcut] = split_item_text(item.text);
    int iw = 16 + text_width(m_state, caption) + 16;
    // A caption 50 wide with a shortcut 30 wide needs 16 + 50 + 16 + 12 + 30 = 124 pixels.
    if (!shortcut.empty()) iw += 12 + text_width(m_state, shortcut);
    w = std::max(w, iw);
    h += item_height(item);
  }
  gfx::Rect screen = m_state.screen.bounds();
  // The size is capped before the position is clamped: std::clamp needs its upper bound, such as
  // screen.right - w, to be no less than the lower one. On a screen from 0 to 240, a menu 100 wide
  // anchored at 200 moves back to 140.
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

// Adds up the heights of the items before this one, starting inside the frame. With a text height
// of 12 and a box top of 10, a first item spans 11 to 29, a separator after it 29 to 34. The
// bottom stops at the frame when open_level had to cap the box.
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
  // Deepest level first, because sub-menus are painted later and may cover their parents.
  for (std::size_t l = m_levels.size(); l-- > 0;) {
    if (!m_levels[l].rect.contains(p)) continue;
    int n = menu_item_count(m_levels[l].menu);
    for (int i = 0; i < n; ++i)
      if (item_rect(l, i).contains(p)) return std::make_pair(l, i);
    // Inside the box but on no item, for example on the frame. This differs from nullopt, which
    // on_input takes as a press outside.
    return std::make_pair(l, -1);
  }
  return std::nullopt;
}

void MenuOverlay::activate(std::size_t level, int index) {
  auto item = menu_item(m_levels[level].menu, index);
  if (!item || !selectable(*item)) return;
  // Sub-menus opened from this level or deeper are closed before another one opens or a command is
  // taken.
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

// Steps to the next selectable item, wrapping at the ends and trying each item at most once. With
// four items and no highlight, step 1 gives (-1 + 1) % 4 = 0, and step -1 gives (0 - 1) % 4 = -1,
// which becomes 3. An empty menu never enters the loop, so there is no division by zero.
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
  // Marked before the event is handled, since it may remove levels and whatever lay beneath them
  // must be drawn again. A level that opens marks itself.
  for (const auto& l : m_levels) mark_screen_dirty(m_state, l.rect);
  switch (e.kind) {
    case K::pointer_down: {
      auto h = hit(e.point);
      if (!h) {
        // A press outside closes the menu and goes no further.
        dismiss();
        return;
      }
      // A release chooses only after a press inside, so letting go of the press that opened the
      // menu picks nothing.
      m_pressed_inside = true;
      m_levels.resize(h->first + 1);
      m_levels.back().highlight = h->second;
      break;
    }
    case K::pointer_move:
      // The highlight follows the pointer only while it is held down, and only in the deepest
      // level; passing over a parent leaves its open sub-menu alone.
      if (auto h = hit(e.point); h && m_pressed_inside && h->first + 1 == m_levels.size())
        m_levels.back().highlight = h->second;
      break;
    case K::pointer_up: {
      auto h = hit(e.point);
      // What counts is the item under the release, not the one first pressed, so a press can slide
      // to its choice.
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
            // A new level starts without a highlight, so this step lands on its first selectable
            // item.
            move_highlight(1);
          }
          break;
        }
        case vk::left:
          // The root level stays: Left never closes the whole menu, while Escape does once only
          // the root is left.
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

bool MenuOverlay::choose_text(const std::wstring& text) {
  // A std::function, because the search has to call itself. Items with a sub-menu are searched
  // through but never match by their own caption.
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
  // The first match decides: if it is grayed, a later item with the same text is not tried.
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
      // Grayed wins over highlighted, so a disabled item keeps its colour even under the
      // highlight.
      gfx::Pixel colour = (item->flags & MF_GRAYED) ? menu_grayed : lit ? menu_highlight_text : menu_text;
      if (item->flags & MF_CHECKED) {
        // A check mark: two strokes.
        int x = r.left + 3, y = r.top + r.height() / 2;
        // Three columns going down, then six going up, cover r.left + 3 to r.left + 11, which
        // stays clear of the text starting at r.left + 14.
        for (int k = 0; k < 3; ++k) gfx::fill_rect(screen, gfx::Rect::from_size(x + k, y + k - 1, 1, 2), colour);
        for (int k = 0; k < 6; ++k) gfx::fill_rect(screen, gfx::Rect::from_size(x + 3 + k, y + 1 - k, 1, 2), colour);
      }
      auto [caption, shortcut] = split_item_text(item->text);
      gfx::Rect text_area{r.left + 14, r.top, r.right - 14, r.bottom};
      draw_text(m_state, screen, text_area, caption, colour, 0);
      if (!shortcut.empty()) draw_text(m_state, screen, text_area, shortcut, colour, 2);
      if (item->submenu) {
        int cx = r.right - 8, cy = r.top + r.height() / 2;
        // Four columns of heights 7, 5, 3 and 1 make a triangle pointing right.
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
  // The nested loop dispatches messages, so the owner may have been destroyed meanwhile and is
  // checked again. The command is posted, not sent, and so is handled after this call returns.
  if (id && is_window(owner)) post_message(owner, WM_COMMAND, id, 0);
  return id != 0;
}

}  // namespace platform::window
