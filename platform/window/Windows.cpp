// The window tree: classes, creation and destruction, geometry, visibility, enabling, activation,
// focus and capture, and painting into each window's retained surface.
#include <algorithm>
#include <cwctype>

#include "platform/window/Log.h"
#include "platform/window/State.h"

namespace platform::window {
namespace {

// Case is ignored, so "Edit" and "EDIT" count as one class, both when registering and when
// searching; the length test comes first because the loop indexes both views by the same i.
bool same_class_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The result points into s.classes, so it must not be kept across code that may register a class;
// create_window copies what it needs before it sends any message.
const ClassRec* find_class(State& s, std::wstring_view name) {
  for (const auto& c : s.classes)
    if (same_class_name(c.name, name)) return &c;
  return nullptr;
}

// A window counts as inside itself, and a null `inner` gives false. The walk follows parents and
// not owners, so an owned dialog is not inside its owner.
bool is_inside(State& s, Hwnd inner, Hwnd outer) {
  for (Hwnd h = inner; h; h = s.rec(h) ? s.rec(h)->parent : Hwnd{})
    if (h == outer) return true;
  return false;
}

// Screen position of the client area's top-left corner.
gfx::Point screen_origin(State& s, Hwnd h) {
  gfx::Point p;
  // Child rectangles are relative to the parent, so the offsets add up: a child at (10, 5) in a
  // top-level window at (0, 26) starts at (10, 31).
  for (WindowRec* r = s.rec(h); r; r = s.rec(r->parent)) {
    p.x += r->rect.left;
    p.y += r->rect.top;
  }
  return p;
}

// Moves a top-level window to the top, then its owned windows above it, keeping their order.
void bring_to_top(State& s, Hwnd h) {
  std::erase(s.top_levels, h);
  s.top_levels.insert(s.top_levels.begin(), h);
  // Collected first, because the recursive calls reorder s.top_levels.
  std::vector<Hwnd> owned;
  for (Hwnd t : s.top_levels)
    if (t != h && s.rec(t) && s.rec(t)->owner == h) owned.push_back(t);
  // Raising in reverse keeps the order. If A owns B and C and the list is B, C, A, it becomes A,
  // B, C, then C, A, B, then B, C, A again.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) bring_to_top(s, *it);
}

// The next window to activate when `leaving` gives up activation.
Hwnd next_active(State& s, Hwnd leaving) {
  auto can_take = [&](Hwnd h) {
    WindowRec* r = s.rec(h);
    return r && h != leaving && !r->destroying && (r->style & WS_VISIBLE) && !(r->style & WS_DISABLED);
  };
  // The owner comes first, so closing a dialog returns to the window that opened it; otherwise the
  // topmost window that qualifies is taken. `leaving` must still have its record here, since its
  // owner is read from it.
  if (WindowRec* r = s.rec(leaving); r && can_take(r->owner)) return r->owner;
  for (Hwnd t : s.top_levels)
    if (can_take(t)) return t;
  return Hwnd{};
}

void resize_surface(WindowRec& r, int w, int h) {
  // The old pixels are moved aside so that the part common to both sizes survives the resize; a
  // window that is not repainted at once keeps its picture there.
  gfx::Surface old = std::move(r.surface);
  r.surface.resize(w, h);
  for (int y = 0; y < std::min(old.height(), r.surface.height()); ++y)
    std::copy_n(old.row(y), std::min(old.width(), r.surface.width()), r.surface.row(y));
}

void register_builtin_classes(State& s) {
  // With no procedure of its own, this class has its messages answered by def_window_proc, through
  // call_proc.
  s.classes.push_back(ClassRec{static_class, 0, nullptr});
}

}  // namespace

// Gives nullptr for a handle without a live window. Sending a message can run code that destroys
// windows, so callers here look the record up again afterwards instead of keeping the pointer.
WindowRec* State::rec(Hwnd h) { return find_slot(windows, h.value); }

// Without a session both members are null, so testing `rec` alone also covers the state pointer.
FoundWindow find_window(Hwnd h) {
  State* s = state();
  return FoundWindow{s, s ? s->rec(h) : nullptr};
}

void init_windows(State& s) {
  // Slot 0 is taken here and never handed out, so the first window created gets slot 1.
  s.windows.resize(1);
  register_builtin_classes(s);
}

Hwnd root_of(State& s, Hwnd h) {
  WindowRec* r = s.rec(h);
  // Stops at the window without a parent; owners are not followed. A dead handle gives null.
  while (r && r->parent) {
    h = r->parent;
    r = s.rec(h);
  }
  return r ? h : Hwnd{};
}

// A disabled ancestor disables everything below it, whereas is_enabled looks at the window's own
// flag alone.
bool effectively_enabled(State& s, Hwnd h) {
  for (WindowRec* r = s.rec(h); r; r = s.rec(r->parent))
    if (r->style & WS_DISABLED) return false;
  // A dead handle never enters the loop, so it has to be turned into false here.
  return s.rec(h) != nullptr;
}

namespace {
Hwnd deepest_at(State& s, Hwnd h, gfx::Point local) {
  WindowRec* r = s.rec(h);
  // Children are kept topmost first, so the first hit is the one seen. The point is shifted into
  // the child's coordinates on the way down: (50, 40) with a child at (30, 10) becomes (20, 30).
  // Disabled windows are hit as well.
  for (Hwnd c : r->children) {
    WindowRec* cr = s.rec(c);
    if (cr && (cr->style & WS_VISIBLE) && cr->rect.contains(local))
      return deepest_at(s, c, gfx::Point{local.x - cr->rect.left, local.y - cr->rect.top});
  }
  return h;
}
}  // namespace

Hwnd window_at(State& s, gfx::Point p) {
  for (Hwnd t : s.top_levels) {
    WindowRec* r = s.rec(t);
    if (r && (r->style & WS_VISIBLE) && r->rect.contains(p))
      return deepest_at(s, t, gfx::Point{p.x - r->rect.left, p.y - r->rect.top});
  }
  return Hwnd{};
}

// Concerns the composed screen and not the window's own update region: the window is not asked to
// paint. Hidden windows are marked too, which show_window needs to uncover what lay beneath.
void mark_window_dirty(State& s, Hwnd h) {
  if (WindowRec* r = s.rec(h)) {
    gfx::Point o = screen_origin(s, h);
    mark_screen_dirty(s, gfx::Rect::from_size(o.x, o.y, r->rect.width(), r->rect.height()));
  }
}

LResult call_proc(State& s, Hwnd h, MessageId msg, WParam w, LParam l) {
  WindowRec* r = s.rec(h);
  if (!r) return 0;
  // A copy keeps the procedure alive when it replaces itself (or its window goes) while it runs.
  std::shared_ptr<const WindowProc> proc = r->proc;
  if (!proc || !*proc) return def_window_proc(h, msg, w, l);
  return (*proc)(h, msg, w, l);
}

// ---- Classes and windows -------------------------------------------------------------------

bool register_class(const ClassInfo& info) {
  State* s = state();
  // Names must be new apart from case; a second registration fails and leaves the first as it is.
  if (!s || info.name.empty() || find_class(*s, info.name)) return false;
  s->classes.push_back(ClassRec{info.name, info.style,
                                info.proc ? std::make_shared<const WindowProc>(info.proc) : nullptr});
  return true;
}

Hwnd create_window(const CreateParams& p) {
  State* s = state();
  if (!s) return Hwnd{};
  const ClassRec* cls = find_class(*s, p.class_name);
  if (!cls) {
    log_line(L"create_window: no window class \"" + p.class_name + L"\"\n");
    return Hwnd{};
  }
  bool child = (p.style & WS_CHILD) != 0;
  // A child needs a live parent. For other windows the parent is optional and becomes the owner
  // below.
  if (child && !s->rec(p.parent)) return Hwnd{};

  std::size_t slot;
  if (!s->free_slots.empty()) {
    slot = s->free_slots.back();
    s->free_slots.pop_back();
  } else {
    slot = s->windows.size();
    s->windows.emplace_back();
  }
  WindowRec& r = s->windows[slot];
  // The generation is carried over the reset of the record and raised, so that a reused slot can
  // be told from its earlier window.
  std::uint32_t gen = r.generation + 1;
  r = WindowRec{};
  r.generation = gen;
  r.alive = true;
  r.class_name = cls->name;
  r.class_style = cls->style;
  r.proc = cls->proc;
  r.text = p.text;
  r.style = p.style;
  r.ex_style = p.ex_style;
  r.id = p.id;
  Hwnd h = s->handle_of(slot);

  // Each default is applied separately. For a work area from (0, 26) to (240, 320), a top-level
  // window with four defaults gets position (0, 26) and size 240 by 294, while a child gets zeros.
  // A negative size becomes 0.
  gfx::Rect work = work_rect(*s);
  auto pick = [](int v, int fallback) { return v == CW_USEDEFAULT ? fallback : v; };
  int x = pick(p.x, child ? 0 : work.left);
  int y = pick(p.y, child ? 0 : work.top);
  int w = std::max(0, pick(p.width, child ? 0 : work.width()));
  int hgt = std::max(0, pick(p.height, child ? 0 : work.height()));
  r.rect = gfx::Rect::from_size(x, y, w, hgt);
  r.surface.resize(w, hgt);

  if (child) {
    r.parent = p.parent;
    WindowRec* parent = s->rec(p.parent);
    parent->children.insert(parent->children.begin(), h);
  } else {
    // Any window inside the owner's tree may be passed; its top-level window is what gets
    // recorded.
    r.owner = root_of(*s, p.parent);
    s->top_levels.insert(s->top_levels.begin(), h);
    bring_to_top(*s, h);
  }

  // The record is complete and linked into the tree by now, because the handler may already query
  // the window or create children in it. An answer of -1 cancels the creation.
  if (call_proc(*s, h, WM_CREATE, 0, 0) == -1) {
    destroy_window(h);
    return Hwnd{};
  }
  // The handler may have destroyed the window itself, hence a new lookup after each message.
  if (!s->rec(h)) return Hwnd{};
  send_message(h, WM_SIZE, 0, make_lparam(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(hgt)));
  WindowRec* again = s->rec(h);
  if (!again) return Hwnd{};
  if (again->style & WS_VISIBLE) {
    invalidate_rect(h);
    mark_window_dirty(*s, h);
    if (!child && !(again->ex_style & WS_EX_NOACTIVATE) && !(again->style & WS_DISABLED)) set_foreground_window(h);
  }
  return h;
}

bool destroy_window(Hwnd h) {
  auto [s, r] = find_window(h);
  if (!r || r->destroying) return false;
  // Set before any message goes out: a handler that destroys the same window again gets false, and
  // activation passes over it.
  r->destroying = true;
  mark_window_dirty(*s, h);

  // Owned windows go first. The list is a copy because each destruction removes entries from
  // s.top_levels.
  std::vector<Hwnd> owned;
  for (Hwnd t : s->top_levels)
    if (s->rec(t) && s->rec(t)->owner == h) owned.push_back(t);
  for (Hwnd t : owned) destroy_window(t);

  // Sent while the children still exist, so the handler can still read them; they are destroyed
  // afterwards, again from a copy of the list.
  call_proc(*s, h, WM_DESTROY, 0, 0);
  if (WindowRec* again = s->rec(h)) {
    std::vector<Hwnd> children = again->children;
    for (Hwnd c : children) destroy_window(c);
  }

  r = s->rec(h);
  if (!r) return true;
  // Capture and focus held here go without notification: nothing may call back into a window
  // that is being destroyed.
  if (s->capture == h) s->capture = Hwnd{};
  if (s->focus == h) s->focus = Hwnd{};
  std::erase_if(s->timers, [&](const TimerRec& t) { return t.hwnd == h; });
  if (r->bar) destroy_bar(*s, r->bar);
  bool was_active = s->active == h;
  // Cleared before the successor is activated, so set_foreground_window sends no deactivation to
  // this window.
  if (was_active) s->active = Hwnd{};
  // Chosen while the record still holds the owner, but activated only after the slot is freed,
  // since activation runs other windows' procedures.
  Hwnd next = was_active ? next_active(*s, h) : Hwnd{};

  if (WindowRec* parent = s->rec(r->parent)) std::erase(parent->children, h);
  std::erase(s->top_levels, h);
  free_slot(*r);
  // The low 32 bits of a handle are its slot index, which create_window takes from this list.
  s->free_slots.push_back(h.value & 0xFFFFFFFFu);

  if (next) set_foreground_window(next);
  return true;
}

bool is_window(Hwnd h) {
  return find_window(h).rec != nullptr;
}

Hwnd get_parent(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->parent : Hwnd{};
}

// Answers the previous parent, so null means either a failure or a window that was top-level
// before.
Hwnd set_parent(Hwnd h, Hwnd new_parent) {
  auto [s, r] = find_window(h);
  // Moving a window below itself or its own descendant would close the parent chain into a loop,
  // and walks such as screen_origin would never end.
  if (!r || (new_parent && (!s->rec(new_parent) || is_inside(*s, new_parent, h)))) return Hwnd{};
  Hwnd old = r->parent;
  if (old == new_parent) return old;
  mark_window_dirty(*s, h);
  // Taken before the window is unlinked, because it depends on the old parents.
  gfx::Point origin = screen_origin(*s, h);
  if (WindowRec* p = s->rec(old)) std::erase(p->children, h);
  else std::erase(s->top_levels, h);
  r->parent = new_parent;
  if (new_parent) {
    // Keeps the window in place on the screen: at screen position (50, 80) under a parent at (20,
    // 30), its new rectangle starts at (30, 50).
    gfx::Point po = screen_origin(*s, new_parent);
    r->rect = gfx::Rect::from_size(origin.x - po.x, origin.y - po.y, r->rect.width(), r->rect.height());
    r->style |= WS_CHILD;
    WindowRec* p = s->rec(new_parent);
    p->children.insert(p->children.begin(), h);
  } else {
    // Detached to top level: it stays where it was on the screen and is owned by its old top-level window.
    r->rect = gfx::Rect::from_size(origin.x, origin.y, r->rect.width(), r->rect.height());
    r->style &= ~WS_CHILD;
    if (!r->owner) r->owner = root_of(*s, old);
    s->top_levels.insert(s->top_levels.begin(), h);
  }
  mark_window_dirty(*s, h);
  return old;
}

Hwnd get_owner(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->owner : Hwnd{};
}

std::wstring get_class_name(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->class_name : std::wstring();
}

// Searches top-level windows from the top down. The class is compared without case, the title
// exactly; without a title the class alone decides.
Hwnd find_window(std::wstring_view class_name, const std::optional<std::wstring>& title) {
  State* s = state();
  if (!s) return Hwnd{};
  for (Hwnd t : s->top_levels) {
    WindowRec* r = s->rec(t);
    if (r && same_class_name(r->class_name, class_name) && (!title || r->text == *title)) return t;
  }
  return Hwnd{};
}

std::vector<Hwnd> top_level_windows() {
  State* s = state();
  return s ? s->top_levels : std::vector<Hwnd>{};
}

// The new procedure belongs to this window alone; others of the class keep the shared one. An
// empty procedure puts the window back on def_window_proc.
WindowProc set_window_proc(Hwnd h, WindowProc proc) {
  WindowRec* r = find_window(h).rec;
  if (!r) return WindowProc();
  WindowProc old = r->proc ? *r->proc : WindowProc();
  r->proc = proc ? std::make_shared<const WindowProc>(std::move(proc)) : nullptr;
  return old;
}

LResult def_window_proc(Hwnd h, MessageId msg, WParam w, LParam l) {
  (void)l;
  auto [s, r] = find_window(h);
  if (!r) return 0;
  switch (msg) {
    case WM_ACTIVATE:
      // Focus already inside the window is left alone, so a child that has it keeps it; otherwise
      // the window takes it itself.
      if (low_word(w) != WA_INACTIVE && !is_inside(*s, s->focus, h)) set_focus(h);
      return 0;
    case WM_CLOSE:
      destroy_window(h);
      return 0;
    case WM_PAINT: {
      // An empty paint still takes the update region, so the window does not stay invalid for want
      // of a handler.
      PaintContext ctx = begin_paint(h);
      end_paint(h, ctx);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// ---- Geometry and state --------------------------------------------------------------------

namespace {
bool place(State& s, Hwnd h, int x, int y, int w, int hgt, bool move, bool size, bool repaint) {
  WindowRec* r = s.rec(h);
  if (!r) return false;
  w = std::max(0, w);
  hgt = std::max(0, hgt);
  gfx::Rect old = r->rect;
  // The parts not asked for come from the old rectangle: sizing a window at (10, 10) to 80 by 20
  // without moving it leaves (10, 10) as it is.
  gfx::Rect now = gfx::Rect::from_size(move ? x : old.left, move ? y : old.top, size ? w : old.width(),
                                       size ? hgt : old.height());
  if (now == old) return true;
  // Marked before and after the change, so both the uncovered place and the new one are composed
  // again.
  mark_window_dirty(s, h);
  r->rect = now;
  bool resized = now.width() != old.width() || now.height() != old.height();
  // The surface gets its new size before WM_SIZE goes out, so a handler that draws finds it ready.
  if (resized) resize_surface(*r, now.width(), now.height());
  mark_window_dirty(s, h);
  if (resized) {
    if (repaint) invalidate_rect(h);
    send_message(h, WM_SIZE, 0,
                 make_lparam(static_cast<std::uint32_t>(now.width()), static_cast<std::uint32_t>(now.height())));
  }
  return true;
}
}  // namespace

bool move_window(Hwnd h, int x, int y, int w, int hgt, bool repaint) {
  State* s = state();
  return s && place(*s, h, x, y, w, hgt, true, true, repaint);
}

bool set_window_pos(Hwnd h, Hwnd after, int x, int y, int w, int hgt, std::uint32_t flags) {
  auto [s, r] = find_window(h);
  if (!r) return false;
  if (!(flags & SWP_NOZORDER)) {
    // Order is kept among siblings, or among the top-level windows when there is no parent.
    std::vector<Hwnd>* list = r->parent ? &s->rec(r->parent)->children : &s->top_levels;
    std::erase(*list, h);
    auto at = list->begin();
    if (after == HWND_BOTTOM) at = list->end();
    else if (after != HWND_TOP) {
      auto found = std::find(list->begin(), list->end(), after);
      // The window goes directly below `after`: in A, B, C, placing C after A gives A, C, B. An
      // `after` that is not in this list puts it on top.
      at = found == list->end() ? list->begin() : found + 1;
    }
    list->insert(at, h);
    // The plain insertion moved one window; this brings the windows it owns along above it.
    if (!r->parent && after == HWND_TOP) bring_to_top(*s, h);
    mark_window_dirty(*s, h);
  }
  if (!place(*s, h, x, y, w, hgt, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE), true)) return false;
  if (flags & SWP_FRAMECHANGED) mark_window_dirty(*s, h);
  if (flags & SWP_SHOWWINDOW) show_window(h, true);
  if (flags & SWP_HIDEWINDOW) show_window(h, false);
  r = s->rec(h);
  // Activation also raises the window, whatever place it was given above; SWP_NOACTIVATE keeps the
  // chosen order. The record was looked up again because the calls before send messages.
  if (r && !(flags & SWP_NOACTIVATE) && !r->parent && (r->style & WS_VISIBLE)) set_foreground_window(h);
  return true;
}

gfx::Rect get_window_rect(Hwnd h) {
  auto [s, r] = find_window(h);
  if (!r) return {};
  gfx::Point o = screen_origin(*s, h);
  return gfx::Rect::from_size(o.x, o.y, r->rect.width(), r->rect.height());
}

// Windows have no frame here, so the client area has the size of the whole window and starts at
// (0, 0).
gfx::Rect get_client_rect(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? gfx::Rect{0, 0, r->rect.width(), r->rect.height()} : gfx::Rect{};
}

gfx::Point client_to_screen(Hwnd h, gfx::Point p) {
  auto [s, r] = find_window(h);
  if (!r) return p;
  gfx::Point o = screen_origin(*s, h);
  return gfx::Point{p.x + o.x, p.y + o.y};
}

gfx::Point screen_to_client(Hwnd h, gfx::Point p) {
  auto [s, r] = find_window(h);
  if (!r) return p;
  gfx::Point o = screen_origin(*s, h);
  return gfx::Point{p.x - o.x, p.y - o.y};
}

std::uint32_t get_style(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->style : 0;
}

void set_style(Hwnd h, std::uint32_t style) {
  if (WindowRec* r = find_window(h).rec) {
    // Visibility, enabling and the child bit change only through their own calls.
    constexpr std::uint32_t kept = WS_VISIBLE | WS_DISABLED | WS_CHILD;
    r->style = (r->style & kept) | (style & ~kept);
  }
}

// Answers the earlier state of the window's own flag, not success; is_visible also asks the
// ancestors.
bool show_window(Hwnd h, bool show) {
  auto [s, r] = find_window(h);
  if (!r) return false;
  bool was = (r->style & WS_VISIBLE) != 0;
  if (was == show) return was;
  if (show) r->style |= WS_VISIBLE;
  else r->style &= ~WS_VISIBLE;
  mark_window_dirty(*s, h);
  if (show) {
    if (!r->invalid.empty() || r->surface.empty()) invalidate_rect(h);
    if (!r->parent && !(r->ex_style & WS_EX_NOACTIVATE) && !(r->style & WS_DISABLED)) set_foreground_window(h);
  } else if (s->active == h) {
    // If another window can take over, its activation also deactivates this one. Otherwise
    // activation is cleared first and then reported, and focus left inside the hidden window is
    // dropped.
    Hwnd next = next_active(*s, h);
    if (next) {
      set_foreground_window(next);
    } else {
      s->active = Hwnd{};
      send_message(h, WM_ACTIVATE, WA_INACTIVE, 0);
      if (is_inside(*s, s->focus, h)) set_focus(Hwnd{});
    }
  }
  return was;
}

bool is_visible(Hwnd h) {
  auto [s, r] = find_window(h);
  if (!r) return false;
  for (; r; r = s->rec(r->parent))
    if (!(r->style & WS_VISIBLE)) return false;
  return true;
}

// Answers whether the window was disabled before; false also stands for a dead handle.
bool enable_window(Hwnd h, bool enable) {
  auto [s, r] = find_window(h);
  if (!r) return false;
  bool was_disabled = (r->style & WS_DISABLED) != 0;
  if (was_disabled == !enable) return was_disabled;
  if (enable) {
    r->style &= ~WS_DISABLED;
  } else {
    r->style |= WS_DISABLED;
    // Capture and focus are taken from descendants too, as a disabled window blocks its whole
    // subtree.
    if (s->capture && is_inside(*s, s->capture, h)) release_capture();
    if (s->focus && is_inside(*s, s->focus, h)) set_focus(Hwnd{});
  }
  send_message(h, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool is_enabled(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r && !(r->style & WS_DISABLED);
}

void set_window_text(Hwnd h, const std::wstring& text) {
  auto [s, r] = find_window(h);
  if (r) {
    r->text = text;
    // Text inside the active top-level window redraws the strip at the top of the screen. The
    // window itself is not invalidated, so a control that shows its text has to do that
    // separately.
    if (root_of(*s, h) == s->active) mark_screen_dirty(*s, gfx::Rect{0, 0, s->screen.width(), top_bar_height(*s)});
  }
}

std::wstring get_window_text(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->text : std::wstring();
}

// ---- Activation, focus, capture ------------------------------------------------------------

bool set_foreground_window(Hwnd h) {
  State* s = state();
  if (!s) return false;
  Hwnd root = root_of(*s, h);
  WindowRec* r = s->rec(root);
  if (!r || r->destroying || !(r->style & WS_VISIBLE) || (r->style & WS_DISABLED)) return false;
  // Raising happens even when the window is active already; just the messages are skipped then.
  bring_to_top(*s, root);
  mark_screen_dirty(*s, s->screen.bounds());
  if (s->active == root) return true;
  Hwnd old = s->active;
  // Stored before the messages, so handlers that ask see the new active window.
  s->active = root;
  if (s->rec(old)) send_message(old, WM_ACTIVATE, WA_INACTIVE, root.to_lparam());
  // The deactivation handler may have activated another window or destroyed this one, and then
  // this message would be false.
  if (s->active == root && s->rec(root)) send_message(root, WM_ACTIVATE, WA_ACTIVE, old.to_lparam());
  return true;
}

Hwnd get_foreground_window() {
  State* s = state();
  return s ? s->active : Hwnd{};
}

Hwnd set_focus(Hwnd h) {
  State* s = state();
  if (!s) return Hwnd{};
  Hwnd old = s->focus;
  // A null handle takes the focus away from whoever has it.
  if (!h) {
    s->focus = Hwnd{};
    if (s->rec(old)) send_message(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  if (!s->rec(h) || h == old) return old;
  Hwnd root = root_of(*s, h);
  if (root != s->active) {
    set_foreground_window(root);
    // The activation handler may have given `h` the focus already. If it went elsewhere, for
    // instance to the root through def_window_proc, that window is the one to be told of the loss.
    if (s->focus == h) return old;
    old = s->focus;
  }
  s->focus = h;
  if (s->rec(old)) send_message(old, WM_KILLFOCUS, h.to_wparam(), 0);
  // Skipped when the WM_KILLFOCUS handler moved the focus on.
  if (s->focus == h) send_message(h, WM_SETFOCUS, old.to_wparam(), 0);
  return old;
}

Hwnd get_focus() {
  State* s = state();
  return s ? s->focus : Hwnd{};
}

Hwnd set_capture(Hwnd h) {
  auto [s, r] = find_window(h);
  if (!r) return Hwnd{};
  Hwnd old = s->capture;
  if (old == h) return old;
  // Changed before the old holder is told, so a handler that asks sees the new holder; its handle
  // is also passed in the message.
  s->capture = h;
  if (s->rec(old)) send_message(old, WM_CAPTURECHANGED, 0, h.to_lparam());
  return old;
}

bool release_capture() {
  State* s = state();
  if (!s) return false;
  Hwnd old = s->capture;
  s->capture = Hwnd{};
  if (s->rec(old)) send_message(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

Hwnd get_capture() {
  State* s = state();
  return s ? s->capture : Hwnd{};
}

bool is_key_down(unsigned key) {
  State* s = state();
  return s && key < s->keys.size() && s->keys[key];
}

// ---- Painting ------------------------------------------------------------------------------

void invalidate_rect(Hwnd h, const std::optional<gfx::Rect>& rect, bool erase) {
  WindowRec* r = find_window(h).rec;
  if (!r) return;
  gfx::Rect client{0, 0, r->rect.width(), r->rect.height()};
  gfx::Rect add = rect ? rect->intersected(client) : client;
  if (add.empty()) return;
  r->invalid.add(add);
  // One request with `erase` is enough to erase at the next paint; later ones without it do not
  // cancel it.
  r->erase = r->erase || erase;
}

gfx::Rect get_update_rect(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->invalid.bounds() : gfx::Rect{};
}

// Must be paired with end_paint, which lifts the clip again and marks the painted area on the
// screen.
PaintContext begin_paint(Hwnd h) {
  auto [s, r] = find_window(h);
  PaintContext ctx;
  if (!r) return ctx;
  ctx.paint = r->invalid.bounds();
  ctx.rects = r->invalid.rects();
  ctx.erase = r->erase;
  // Cleared before any drawing, so damage reported during the paint is kept for the next one.
  r->invalid.clear();
  r->erase = false;
  // The clip is the bounding rectangle: damage at (0, 0, 10, 10) and (50, 50, 60, 60) allows
  // drawing in (0, 0, 60, 60), while ctx.rects holds the exact parts.
  r->surface.set_clip(ctx.paint);
  ctx.surface = &r->surface;
  if (ctx.erase && !ctx.paint.empty()) {
    call_proc(*s, h, WM_ERASEBKGND, 0, 0);
    // The erase handler may have destroyed the window, so the surface pointer is fetched anew or
    // becomes null.
    if (WindowRec* again = s->rec(h)) ctx.surface = &again->surface;
    else ctx.surface = nullptr;
  }
  return ctx;
}

void end_paint(Hwnd h, const PaintContext& ctx) {
  auto [s, r] = find_window(h);
  if (!r) return;
  r->surface.reset_clip();
  gfx::Point o = screen_origin(*s, h);
  // The paint rectangle is in client coordinates and the screen's damage is not, hence the shift.
  mark_screen_dirty(*s, ctx.paint.translated(o.x, o.y));
}

void update_window(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  // Paints at once. With a hidden ancestor nothing is sent and the damage stays recorded.
  if (r && !r->invalid.empty() && is_visible(h)) send_message(h, WM_PAINT, 0, 0);
}

// The surface belongs to the window's record, so the pointer must not outlive the window.
const gfx::Surface* window_surface(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? &r->surface : nullptr;
}

}  // namespace platform::window
