// The message queue of the UI thread: work and posts from other threads, posted messages, input
// routed to windows when it is taken out, made-up paint and timer messages, nested loops, and the
// Session that owns it all.
#include <algorithm>
#include <cstdlib>

#include "platform/clock/Clock.h"
#include "platform/window/Log.h"
#include "platform/window/Session.h"
#include "platform/window/State.h"

namespace platform::window {
namespace {

State* g_state = nullptr;
std::mutex g_cross_mutex;
std::shared_ptr<CrossThread> g_cross;

bool on_ui_thread(State& s) { return std::this_thread::get_id() == s.ui_thread; }

bool matches(const Filter& f, Hwnd h, MessageId m) {
  if (f.hwnd && f.hwnd != h) return false;
  if (f.min == 0 && f.max == 0) return true;
  return m >= f.min && m <= f.max;
}

ModalLoop* find_loop(State& s, std::uint64_t id) {
  for (ModalLoop* l : s.loops)
    if (l->id() == id) return l;
  return nullptr;
}

void run_tasks(State& s) {
  std::deque<std::shared_ptr<UiTask>> tasks;
  {
    std::lock_guard lock(s.cross->mutex);
    tasks.swap(s.cross->tasks);
  }
  for (auto& t : tasks) {
    t->work();
    std::lock_guard lock(s.cross->mutex);
    t->done = true;
  }
  if (!tasks.empty()) s.cross->finished.notify_all();
}

void pump_backend(State& s) {
  std::vector<InputEvent> events;
  s.backend->poll(events);
  std::uint64_t now = now_ms();
  for (auto& e : events) {
    if (e.time_ms == 0) e.time_ms = now;
    s.input.push_back(std::move(e));
  }
}

void housekeeping(State& s) {
  if (s.keep_awake && now_ms() >= s.keep_awake_until) {
    s.keep_awake = false;
    s.backend->set_keep_awake(false);
  }
}

WParam pointer_flags(State& s) {
  WParam f = 0;
  if (s.buttons_down[0]) f |= MK_LBUTTON;
  if (s.buttons_down[1]) f |= MK_MBUTTON;
  if (s.buttons_down[2]) f |= MK_RBUTTON;
  if (s.keys[vk::shift]) f |= MK_SHIFT;
  if (s.keys[vk::control]) f |= MK_CONTROL;
  return f;
}

bool route_key(State& s, const InputEvent& e, Message& m, bool commit) {
  const bool down = e.kind == InputEvent::Kind::key_down;
  bool produced = false;
  if (route_shell_key(s, e, m, produced)) {
    if (commit && e.vk < s.keys.size()) s.keys[e.vk] = down;
    return produced;
  }
  if (commit && e.vk < s.keys.size()) s.keys[e.vk] = down;
  m.hwnd = s.focus ? s.focus : s.active;
  if (!m.hwnd) return false;
  bool alt = s.keys[vk::alt] && e.vk != vk::alt;
  m.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  m.wparam = e.vk;
  m.lparam = down ? 1 : static_cast<LParam>(static_cast<std::int32_t>(0xC0000001u));
  if (down) m.chars = e.chars;
  return true;
}

bool route_text(State& s, const InputEvent& e, Message& m) {
  m.hwnd = s.focus ? s.focus : s.active;
  if (!m.hwnd || e.chars.empty()) return false;
  if (e.chars.size() == 1) {
    m.message = WM_CHAR;
    m.wparam = static_cast<WParam>(e.chars[0]);
    m.lparam = 1;
  } else {
    m.message = WM_IME_COMPOSITION;
    m.lparam = GCS_RESULTSTR;
    m.chars = e.chars;
  }
  return true;
}

// A press of the primary or middle button on `target`: a double-click when the window's class
// asks for them and the press is the second of a pair, near enough in time and place.
MessageId button_down_message(State& s, const InputEvent& e, int b, Hwnd target, bool commit) {
  const auto& last = s.last_click;
  const bool dbl = (s.rec(target)->class_style & CS_DBLCLKS) && last.hwnd == target && last.button == b &&
                   e.time_ms - last.time <= static_cast<std::uint64_t>(s.config.double_click_ms) &&
                   std::abs(e.point.x - last.point.x) <= s.config.double_click_distance &&
                   std::abs(e.point.y - last.point.y) <= s.config.double_click_distance;
  if (commit) {
    // A double-click ends the pair: the next press starts a new one.
    if (dbl) s.last_click = State::LastClick{};
    else s.last_click = State::LastClick{target, b, e.time_ms, e.point};
  }
  if (b == 0) return dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
  return dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
}

bool route_pointer(State& s, const InputEvent& e, Message& m, bool commit) {
  using K = InputEvent::Kind;
  const int b = std::clamp(e.button, 0, 2);
  bool produced = false;
  if (!s.capture && route_shell_pointer(s, e, m, commit, produced)) return produced;
  Hwnd target = s.capture ? s.capture : window_at(s, e.point);
  if (e.kind == K::pointer_up && s.swallow_release[b]) {
    if (commit) {
      s.swallow_release[b] = false;
      s.buttons_down[b] = false;
    }
    return false;
  }
  if (commit && e.kind != K::pointer_move) s.buttons_down[b] = e.kind == K::pointer_down;
  if (!target || !effectively_enabled(s, target)) return false;
  m.hwnd = target;
  m.lparam = point_to_lparam(screen_to_client(target, e.point));
  m.wparam = pointer_flags(s);
  if (e.kind == K::pointer_move) {
    m.message = WM_MOUSEMOVE;
    return true;
  }
  const bool down = e.kind == K::pointer_down;
  // The right button stands for tap-and-hold: it arrives as a primary press marked with
  // MK_RBUTTON, which recognize_tap_and_hold answers at once.
  if (b == 2) {
    m.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    m.wparam |= MK_RBUTTON;
    return true;
  }
  if (!down) m.message = b == 0 ? WM_LBUTTONUP : WM_MBUTTONUP;
  else m.message = button_down_message(s, e, b, target, commit);
  return true;
}

// Turns one input record into the message it makes, deciding the target now (capture and focus
// as they are when the message is taken). With `commit` false nothing changes, so that a peek
// that leaves the record queued sees the same answer later. Answers false when the record makes
// no message (swallowed, or taken by the shell).
bool route_input(State& s, const InputEvent& e, Message& m, bool commit) {
  m = Message{};
  m.time = static_cast<std::uint32_t>(e.time_ms);
  m.point = e.point;
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::close_request:
      if (s.close_target && s.close_message != 0) {
        m.hwnd = s.close_target;
        m.message = s.close_message;
        return true;
      }
      m.hwnd = s.active;
      m.message = WM_CLOSE;
      return static_cast<bool>(m.hwnd);
    case K::key_down:
    case K::key_up:
      return route_key(s, e, m, commit);
    case K::text:
      return route_text(s, e, m);
    case K::pointer_down:
    case K::pointer_up:
    case K::pointer_move:
      return route_pointer(s, e, m, commit);
  }
  return false;
}

std::optional<std::uint64_t> earliest(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

State* state() { return g_state; }
std::uint64_t now_ms() { return platform::monotonic_ms(); }
bool has_session() { return g_state != nullptr; }

std::optional<std::uint64_t> next_deadline(State& s) {
  std::optional<std::uint64_t> d;
  for (const auto& t : s.timers) d = earliest(d, t.next_due);
  if (s.keep_awake) d = earliest(d, s.keep_awake_until);
  return d;
}

namespace {

// Posted messages, in order. A message for a window that is gone is dropped; the end of another
// running loop is left for that loop.
bool take_posted(State& s, Message& out, const Filter& f) {
  for (;;) {
    std::unique_lock lock(s.cross->mutex);
    auto& q = s.cross->posted;
    auto it = q.begin();
    for (; it != q.end(); ++it) {
      if (it->message == WM_LAYER_END_LOOP && f.loop != 0 && it->wparam != f.loop && find_loop(s, it->wparam))
        continue;
      if (it->hwnd && !s.rec(it->hwnd)) break;
      if (matches(f, it->hwnd, it->message)) break;
    }
    if (it == q.end()) return false;
    if (it->hwnd && !s.rec(it->hwnd)) {
      q.erase(it);
      continue;
    }
    out = *it;
    if (f.remove) q.erase(it);
    return true;
  }
}

bool take_quit(State& s, Message& out, const Filter& f) {
  if (!s.quit_pending || f.hwnd || !matches(f, Hwnd{}, WM_QUIT)) return false;
  out = Message{};
  out.message = WM_QUIT;
  out.wparam = static_cast<WParam>(s.quit_code);
  if (f.remove) s.quit_pending = false;
  return true;
}

// Input, in order; only the record at the front is looked at. A record that makes no message is
// dropped when the filter removes; an overlay takes every record itself.
std::optional<Taken> take_input(State& s, Message& out, const Filter& f) {
  while (!f.skip_input && !s.input.empty()) {
    if (f.overlay) {
      if (!f.remove) break;
      InputEvent e = std::move(s.input.front());
      s.input.pop_front();
      f.overlay->on_input(e);
      return Taken::consumed;
    }
    Message m;
    bool produced = route_input(s, s.input.front(), m, false);
    if (!produced) {
      if (!f.remove) break;
      InputEvent e = std::move(s.input.front());
      s.input.pop_front();
      route_input(s, e, m, true);
      continue;
    }
    if (!matches(f, m.hwnd, m.message)) break;
    if (f.remove) {
      InputEvent e = std::move(s.input.front());
      s.input.pop_front();
      route_input(s, e, m, true);
    }
    out = std::move(m);
    return Taken::message;
  }
  return std::nullopt;
}

// A paint for the first visible window with an invalid part.
bool take_paint(State& s, Message& out, const Filter& f) {
  if (!matches(f, f.hwnd, WM_PAINT)) return false;
  for (std::size_t slot = 1; slot < s.windows.size(); ++slot) {
    WindowRec& r = s.windows[slot];
    Hwnd h = s.handle_of(slot);
    if (!r.alive || r.invalid.empty() || (f.hwnd && f.hwnd != h) || !is_visible(h)) continue;
    out = Message{};
    out.hwnd = h;
    out.message = WM_PAINT;
    out.time = static_cast<std::uint32_t>(now_ms());
    return true;
  }
  return false;
}

// The timer most overdue, when one is due.
bool take_timer(State& s, Message& out, const Filter& f) {
  if (!matches(f, f.hwnd, WM_TIMER)) return false;
  std::uint64_t now = now_ms();
  TimerRec* best = nullptr;
  for (auto& t : s.timers)
    if (t.next_due <= now && (!f.hwnd || t.hwnd == f.hwnd) && (!best || t.next_due < best->next_due)) best = &t;
  if (!best) return false;
  out = Message{};
  out.hwnd = best->hwnd;
  out.message = WM_TIMER;
  out.wparam = best->id;
  out.time = static_cast<std::uint32_t>(now);
  // Coalesced: however late the timer is, it fires once and its next turn is a period from now.
  if (f.remove) best->next_due = now + best->period;
  return true;
}

}  // namespace

// Posted messages come first, then the quit, input, paints and timers, as on the device.
Taken next_message(State& s, Message& out, const Filter& f) {
  run_tasks(s);
  pump_backend(s);
  housekeeping(s);
  if (take_posted(s, out, f)) return Taken::message;
  if (take_quit(s, out, f)) return Taken::quit;
  if (const auto taken = take_input(s, out, f)) return *taken;
  if (take_paint(s, out, f)) return Taken::message;
  if (take_timer(s, out, f)) return Taken::message;
  return Taken::none;
}

void wait_for_input(State& s, std::optional<std::uint64_t> deadline) {
  // Whatever is posted or handed over after the caller last looked sets the backend's wake-up,
  // so the wait returns at once for it.
  compose(s);
  std::optional<std::uint64_t> timeout;
  if (deadline) {
    std::uint64_t now = now_ms();
    timeout = *deadline > now ? *deadline - now : 0;
  }
  s.backend->wait(timeout);
}

bool modal_end_pending(State& s) {
  if (s.quit_pending) return true;
  std::lock_guard lock(s.cross->mutex);
  return std::any_of(s.cross->posted.begin(), s.cross->posted.end(),
                     [](const Message& m) { return m.message == WM_END_MODAL; });
}

void run_overlay(State& s, Overlay& overlay) {
  s.overlays.push_back(&overlay);
  mark_screen_dirty(s, s.screen.bounds());
  // The menu or box takes the pointer: whoever held it hears so now, and the release of a press
  // made before never reaches it.
  if (s.capture) release_capture();
  if (s.observer) s.observer->overlay_opened(overlay);
  Filter f;
  f.loop = s.next_loop_id++;
  f.overlay = &overlay;
  while (!overlay.closed) {
    overlay.poll();
    if (overlay.closed) break;
    if (modal_end_pending(s)) {
      overlay.dismiss();
      break;
    }
    Message m;
    Taken t = next_message(s, m, f);
    if (t == Taken::message) {
      translate_message(m);
      dispatch_message(m);
    } else if (t == Taken::quit) {
      post_quit_message(static_cast<int>(m.wparam));
      overlay.dismiss();
    } else if (t == Taken::none) {
      wait_for_input(s, next_deadline(s));
    }
  }
  std::erase(s.overlays, &overlay);
  mark_screen_dirty(s, s.screen.bounds());
}

// ---- Public queue calls ----------------------------------------------------------------------

bool post_message(Hwnd hwnd, MessageId msg, WParam w, LParam l) {
  std::lock_guard global(g_cross_mutex);
  if (!g_cross) return false;
  Message m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wparam = w;
  m.lparam = l;
  m.time = static_cast<std::uint32_t>(platform::monotonic_ms());
  {
    std::lock_guard lock(g_cross->mutex);
    g_cross->posted.push_back(std::move(m));
  }
  g_cross->backend->wake();
  return true;
}

void wake_ui_thread() {
  std::lock_guard global(g_cross_mutex);
  if (g_cross) g_cross->backend->wake();
}

namespace {
// Runs `work` on the UI thread and waits for it, at most `timeout`. False when it did not run.
bool run_on_ui_thread(std::function<void()> work, std::chrono::milliseconds timeout) {
  auto task = std::make_shared<UiTask>();
  task->work = std::move(work);
  std::shared_ptr<CrossThread> c;
  {
    std::lock_guard global(g_cross_mutex);
    if (!g_cross) return false;
    c = g_cross;
    std::lock_guard lock(c->mutex);
    c->tasks.push_back(task);
    c->backend->wake();
  }
  std::unique_lock lock(c->mutex);
  bool finished = c->finished.wait_for(lock, timeout, [&] { return task->done || task->abandoned; });
  if (!finished) {
    std::erase(c->tasks, task);
    return task->done;
  }
  return task->done;
}
}  // namespace

LResult send_message(Hwnd hwnd, MessageId msg, WParam w, LParam l) {
  State* s = state();
  if (s && on_ui_thread(*s)) return call_proc(*s, hwnd, msg, w, l);
  auto result = std::make_shared<LResult>(0);
  run_on_ui_thread(
      [=] {
        if (State* st = state()) *result = call_proc(*st, hwnd, msg, w, l);
      },
      std::chrono::hours(24));
  return *result;
}

void broadcast_message(MessageId msg, WParam w, LParam l) {
  State* s = state();
  if (!s) return;
  std::vector<Hwnd> all = s->top_levels;
  for (Hwnd h : all) send_message(h, msg, w, l);
}

bool get_message(Message& out) {
  State* s = state();
  if (!s) return false;
  Filter f;
  for (;;) {
    Taken t = next_message(*s, out, f);
    if (t == Taken::message) return true;
    if (t == Taken::quit) return false;
    if (t == Taken::none) wait_for_input(*s, next_deadline(*s));
  }
}

bool peek_message(Message& out, Hwnd hwnd, MessageId min, MessageId max, bool remove) {
  State* s = state();
  if (!s) return false;
  Filter f;
  f.hwnd = hwnd;
  f.min = min;
  f.max = max;
  f.remove = remove;
  for (;;) {
    Taken t = next_message(*s, out, f);
    if (t == Taken::message || t == Taken::quit) return true;
    if (t == Taken::none) return false;
  }
}

bool translate_message(const Message& m) {
  if ((m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) || m.chars.empty()) return false;
  std::lock_guard global(g_cross_mutex);
  if (!g_cross) return false;
  std::lock_guard lock(g_cross->mutex);
  // In front of everything posted, so the character is there when the key press is handled.
  for (auto it = m.chars.rbegin(); it != m.chars.rend(); ++it) {
    Message c;
    c.hwnd = m.hwnd;
    c.message = WM_CHAR;
    c.wparam = static_cast<WParam>(*it);
    c.lparam = 1;
    c.time = m.time;
    c.point = m.point;
    g_cross->posted.push_front(std::move(c));
  }
  return true;
}

LResult dispatch_message(const Message& m) {
  State* s = state();
  if (!s) return 0;
  if (m.message >= WM_LAYER_FIRST) {
    switch (m.message) {
      case WM_LAYER_END_LOOP:
        if (ModalLoop* l = find_loop(*s, m.wparam)) l->done_now(static_cast<int>(m.lparam));
        break;
      case WM_LAYER_BAR_DROPDOWN:
        handle_bar_dropdown(*s, m.hwnd, static_cast<int>(m.wparam));
        break;
      case WM_LAYER_INPUT_PANEL:
        toggle_input_panel(*s);
        break;
      default:
        break;
    }
    return 0;
  }
  WindowRec* r = s->rec(m.hwnd);
  if (!r) return 0;
  if (m.message == WM_IME_COMPOSITION) r->composition = m.chars;
  Message saved = std::move(s->current);
  s->current = m;
  LResult result = call_proc(*s, m.hwnd, m.message, m.wparam, m.lparam);
  s->current = std::move(saved);
  return result;
}

void post_quit_message(int code) {
  State* s = state();
  if (!s) return;
  s->quit_pending = true;
  s->quit_code = code;
}

std::wstring get_composition_result(Hwnd h) {
  WindowRec* r = find_window(h).rec;
  return r ? r->composition : std::wstring();
}

// ---- Nested loops ----------------------------------------------------------------------------

ModalLoop::ModalLoop() {
  State* s = state();
  m_id = s ? s->next_loop_id++ : 0;
}

ModalLoop::~ModalLoop() = default;

int ModalLoop::run(int quit_result) {
  State* s = state();
  if (!s || m_running) return quit_result;
  m_running = true;
  m_done = false;
  s->loops.push_back(this);
  Filter f;
  f.loop = m_id;
  while (!m_done) {
    Message m;
    Taken t = next_message(*s, m, f);
    if (t == Taken::message) {
      translate_message(m);
      dispatch_message(m);
    } else if (t == Taken::quit) {
      // Every level ends on a quit: put it back for the loop outside.
      post_quit_message(static_cast<int>(m.wparam));
      m_result = quit_result;
      break;
    } else if (t == Taken::none) {
      wait_for_input(*s, next_deadline(*s));
    }
  }
  std::erase(s->loops, this);
  m_running = false;
  return m_result;
}

void ModalLoop::done(int result) {
  if (m_running) post_message(Hwnd{}, WM_LAYER_END_LOOP, static_cast<WParam>(m_id), result);
}

void ModalLoop::done_now(int result) {
  m_done = true;
  m_result = result;
}

// ---- Timers ----------------------------------------------------------------------------------

std::uintptr_t set_timer(Hwnd h, std::uintptr_t id, unsigned period_ms) {
  auto [s, r] = find_window(h);
  if (!r) return 0;
  unsigned period = std::max(period_ms, minimum_timer_ms);
  std::uint64_t due = now_ms() + period;
  for (auto& t : s->timers)
    if (t.hwnd == h && t.id == id) {
      t.period = period;
      t.next_due = due;
      return id;
    }
  s->timers.push_back(TimerRec{h, id, period, due});
  return id;
}

bool kill_timer(Hwnd h, std::uintptr_t id) {
  State* s = state();
  if (!s) return false;
  return std::erase_if(s->timers, [&](const TimerRec& t) { return t.hwnd == h && t.id == id; }) > 0;
}

// ---- Hand-off --------------------------------------------------------------------------------

bool hand_off_copy_data(const std::wstring& window_class, std::uintptr_t tag, const std::string& data,
                        std::chrono::milliseconds timeout) {
  auto found = std::make_shared<bool>(false);
  auto deliver = [=] {
    State* s = state();
    if (!s) return;
    for (Hwnd h : std::vector<Hwnd>(s->top_levels)) {
      WindowRec* r = s->rec(h);
      // The class name must match exactly; children never take the hand-off.
      if (!r || r->parent || r->class_name != window_class) continue;
      *found = true;
      CopyData cd{tag, static_cast<std::uint32_t>(data.size()), data.data()};
      send_message(h, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cd));
      if (State* again = state()) again->backend->raise();
      return;
    }
  };
  State* s = state();
  if (s && on_ui_thread(*s)) {
    deliver();
    return *found;
  }
  if (!run_on_ui_thread(deliver, timeout)) return false;
  return *found;
}

// ---- Session -----------------------------------------------------------------------------------

void init_shell(State& s);

Session::Session(const Config& config, std::unique_ptr<Backend> backend) : m_state(std::make_unique<State>()) {
  if (g_state) fatal(L"window::Session", L"a window system is running already");
  State& s = *m_state;
  s.config = config;
  s.backend = std::move(backend);
  s.cross = std::make_shared<CrossThread>();
  s.cross->backend = s.backend.get();
  s.ui_thread = std::this_thread::get_id();
  s.screen.resize(config.screen.width, config.screen.height);
  s.bars.resize(1);
  s.menus.resize(1);
  init_windows(s);
  init_shell(s);
  g_state = &s;
  std::lock_guard global(g_cross_mutex);
  g_cross = s.cross;
}

Session::~Session() {
  {
    std::lock_guard global(g_cross_mutex);
    g_cross.reset();
  }
  {
    std::lock_guard lock(m_state->cross->mutex);
    for (auto& t : m_state->cross->tasks) t->abandoned = true;
    m_state->cross->tasks.clear();
  }
  m_state->cross->finished.notify_all();
  g_state = nullptr;
}

Backend& Session::backend() { return *m_state->backend; }
const Config& Session::config() const { return m_state->config; }
void Session::present() { compose(*m_state); }
const gfx::Surface& Session::screen() const { return m_state->screen; }

}  // namespace platform::window
