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

struct Entry {
  WindowProcedure previous;
  std::vector<ControlSubclass*> hooks;  // in order of attachment
};

std::map<WindowHandle, Entry>& table() {
  static std::map<WindowHandle, Entry> t;
  return t;
}

WindowProcedures* g_layer = nullptr;

// Windows whose messages are being offered now, innermost last, and whether they were destroyed
// meanwhile.
struct Dispatch {
  WindowHandle window;
  bool destroyed;
};
std::vector<Dispatch>& dispatches() {
  static std::vector<Dispatch> d;
  return d;
}

bool is_hooked(WindowHandle window, const ControlSubclass* hook) {
  auto it = table().find(window);
  if (it == table().end()) return false;
  const auto& hooks = it->second.hooks;
  return std::find(hooks.begin(), hooks.end(), hook) != hooks.end();
}

}  // namespace

void set_window_procedures(WindowProcedures* layer) { g_layer = layer; }

ControlSubclass::~ControlSubclass() { detach(); }

LResult ControlSubclass::on_message(MessageId, WParam, LParam, bool&) { return 0; }

void ControlSubclass::attach(WindowHandle window) {
  if (m_window) detach();
  if (!window) return;
  auto [it, fresh] = table().try_emplace(window);
  if (fresh && g_layer) {
    it->second.previous = g_layer->procedure(window);
    g_layer->set_procedure(window, &subclass_window_procedure);
  }
  it->second.hooks.push_back(this);
  m_window = window;
}

void ControlSubclass::detach() {
  if (!m_window) return;
  const WindowHandle window = std::exchange(m_window, 0);
  auto it = table().find(window);
  if (it == table().end()) return;
  auto& hooks = it->second.hooks;
  hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
  if (hooks.empty()) {
    WindowProcedure previous = std::move(it->second.previous);
    table().erase(it);
    if (g_layer) g_layer->set_procedure(window, std::move(previous));
  }
}

LResult subclass_window_procedure(WindowHandle window, MessageId message, WParam wparam, LParam lparam) {
  auto it = table().find(window);
  if (it == table().end()) return 0;
  const std::vector<ControlSubclass*> hooks = it->second.hooks;
  WindowProcedure previous = it->second.previous;
  if (message == wm_destroy) {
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
  if (message == wm_destroy) {
    // Every hook leaves the destroyed window, newest first, which puts the old procedure back.
    for (;;) {
      auto e = table().find(window);
      if (e == table().end() || e->second.hooks.empty()) break;
      e->second.hooks.back()->detach();
    }
  }
  if (handled) return result;
  if (destroyed_meanwhile) return result;
  return previous ? previous(window, message, wparam, lparam) : 0;
}

std::size_t subclassed_windows() { return table().size(); }

}  // namespace skinner
