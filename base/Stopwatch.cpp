#include "base/Stopwatch.h"

#include "platform/clock/Clock.h"

std::uint32_t Stopwatch::tick_ms() { return static_cast<std::uint32_t>(platform::monotonic_ms()); }

const Stopwatch& liba::startup_stopwatch() {
  static const Stopwatch* const watch = new Stopwatch();  // never destroyed: exit handlers may still log
  return *watch;
}

double seconds_since_startup() { return liba::startup_stopwatch().elapsed(); }

namespace {
// Starts the start-up stopwatch during static initialisation, so that its zero lies before main.
[[maybe_unused]] const bool g_startup_started = (liba::startup_stopwatch(), true);
}  // namespace
