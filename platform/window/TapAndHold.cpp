// Tap-and-hold recognition: a pointer held still long enough asks for the context menu.
#include <algorithm>
#include <cstdlib>

#include "platform/window/State.h"

namespace platform::window {

// Tells a held press from a tap by rescanning the queued input on every pass, while other messages
// are still dispatched, until the hold time ends or something breaks it off.
int recognize_tap_and_hold(Hwnd hwnd, gfx::Point client_point) {
  auto [s, r] = find_window(hwnd);
  if (!r) return 0;
  if (s->current.message == WM_LBUTTONDOWN && (s->current.wparam & MK_RBUTTON)) {
    s->swallow_release[2] = true;
    return GESTURE_CONTEXT_MENU;
  }
  // Fixed once in screen coordinates, so a window moved by a dispatched message does not shift the
  // reference.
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
      // Each axis is tested alone: with a tolerance of 4, a move of (4, 4) still holds and (5, 0)
      // ends it.
      if (e.kind == K::pointer_move &&
          (std::abs(e.point.x - origin.x) > tolerance || std::abs(e.point.y - origin.y) > tolerance))
        return 0;
    }
    // Checked after the scan, so a release already queued wins over an expired deadline.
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
      // The quit was taken from the queue here, so it is posted again for the loop outside.
      post_quit_message(static_cast<int>(m.wparam));
      return 0;
    } else if (t == Taken::none) {
      auto d = next_deadline(*s);
      wait_for_input(*s, d ? std::min(*d, deadline) : deadline);
    }
  }
}

}  // namespace platform::window
