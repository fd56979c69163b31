// The hub's table and its shared procedure. Hooks attach and detach, and windows are destroyed,
// while a message is being offered (a handler may close its own form), so the walk goes over a
// copy of the hook list and skips hooks that left meanwhile.
#include "ui/Subclass.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace skinner {
namespace {

namespace pw = platform::window;

struct Entry {
  pw::WindowProc previous;  // empty: the window's default processing
  std::vector<ControlSubclass*> hooks;  // in order of attachment
};

std::map<Hwnd, Entry>& table() {
  static std::map<Hwnd, Entry> t;
  return t;
}

// Windows whose messages are being offered now, innermost last, and whether they were destroyed
// meanwhile.
struct Dispatch {
  Hwnd window;
  bool destroyed;
};
std::vector<Dispatch>& dispatches() {
  static std::vector<Dispatch> d;
  return d;
}

bool is_hooked(Hwnd window, const ControlSubclass* hook) {
  auto it = table().find(window);
  if (it == table().end()) return false;
  const auto& hooks = it->second.hooks;
  return std::find(hooks.begin(), hooks.end(), hook) != hooks.end();
}

}  // namespace

ControlSubclass::~ControlSubclass() { detach(); }

LResult ControlSubclass::on_message(MessageId, WParam, LParam, bool&) { return 0; }

void ControlSubclass::attach(Hwnd window) {
  if (m_window) detach();
  if (!window) return;
  auto [it, fresh] = table().try_emplace(window);
  if (fresh) it->second.previous = pw::set_window_proc(window, &subclass_window_procedure);
  it->second.hooks.push_back(this);
  m_window = window;
}

void ControlSubclass::detach() {
  if (!m_window) return;
  const Hwnd window = std::exchange(m_window, Hwnd{});
  auto it = table().find(window);
  if (it == table().end()) return;
  auto& hooks = it->second.hooks;
  hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
  if (hooks.empty()) {
    pw::WindowProc previous = std::move(it->second.previous);
    table().erase(it);
    pw::set_window_proc(window, std::move(previous));
  }
}

LResult subclass_window_procedure(Hwnd window, MessageId message, WParam wparam, LParam lparam) {
  auto it = table().find(window);
  if (it == table().end()) return 0;
  const std::vector<ControlSubclass*> hooks = it->second.hooks;
  const pw::WindowProc previous = it->second.previous;
  if (message == pw::WM_DESTROY) {
    for (Dispatch& d : dispatches())
      if (d.window == window) d.destroyed = true;
  }
  dispatches().push_back(Dispatch{window, false});
  bool handled = false;
  LResult result = 0;
  for (auto h = hooks.rbegin(); h != hooks.rend(); ++h) {
    if (!is_hooked(window, *h)) continue;  // detached or gone while the message was offered
    bool not_handled = true;
    const LResult r = (*h)->on_message(message, wparam, lparam, not_handled);
    if (!not_handled) {
      handled = true;
      result = r;  // the earliest attached of the handlers wins
    }
  }
  const bool destroyed_meanwhile = dispatches().back().destroyed;
  dispatches().pop_back();
  if (message == pw::WM_DESTROY) {
    // Every hook leaves the destroyed window, newest first, which puts the old procedure back.
    for (;;) {
      auto e = table().find(window);
      if (e == table().end() || e->second.hooks.empty()) break;
      e->second.hooks.back()->detach();
    }
  }
  if (handled) return result;
  if (destroyed_meanwhile) return result;
  return previous ? previous(window, message, wparam, lparam) : pw::def_window_proc(window, message, wparam, lparam);
}

std::size_t subclassed_windows() { return table().size(); }

}  // namespace skinner
