// The program-wide registry of GPS listeners: see Listener.h.
#include "gps/Listener.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace gps {

namespace {

struct Registry {
  std::vector<Listener*> entries;  // in registration order; null where one left during a walk
  int walking = 0;                 // depth of notifications under way
};

// Built on first use (a listener that is itself a static object builds it first and so outlives
// it), freed at process exit.
Registry& registry() {
  static Registry r;
  return r;
}

// Calls `tell` on every listener registered when the notification began, skipping those that
// left meanwhile; the gaps are closed once the outermost notification ends.
template <typename Tell>
void walk(Tell tell) {
  Registry& r = registry();
  ++r.walking;
  const std::size_t n = r.entries.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Listener* l = r.entries[i]) tell(*l);
  if (--r.walking == 0) std::erase(r.entries, nullptr);
}

}  // namespace

Listener::Listener() { registry().entries.push_back(this); }

Listener::Listener(const Listener&) : Listener() {}

Listener::~Listener() {
  Registry& r = registry();
  if (r.walking > 0) std::replace(r.entries.begin(), r.entries.end(), this, static_cast<Listener*>(nullptr));
  else std::erase(r.entries, this);
}

void Listener::on_position(Driver*, const GPSPoint&, const liba::DateTime&) {}

void Listener::on_state_changed(Driver*) {}

void Listener::notify_position(Driver* driver, const GPSPoint& fix, const liba::DateTime& time) {
  walk([&](Listener& l) { l.on_position(driver, fix, time); });
}

void Listener::notify_state_changed(Driver* driver) {
  walk([&](Listener& l) { l.on_state_changed(driver); });
}

}  // namespace gps
