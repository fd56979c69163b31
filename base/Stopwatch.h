// Millisecond stopwatches on the program's monotonic clock (platform/clock), which tests replace by
// a fake one. The clock is read as the device's 32-bit tick counter was, and differences are taken
// in 32 bits, so a stopwatch stays right when the counter wraps (every 49.7 days).
//
// One stopwatch starts when the program's static data is set up, before main; its reading stamps
// the start-up progress lines of the log ("%f" seconds, then " WinMain: ... 1" and so on).
#pragma once

#include <cstdint>

class Stopwatch {
 public:
  Stopwatch() : m_start(tick_ms()) {}

  // Starts again from now and returns the new start.
  std::uint32_t restart() { return m_start = tick_ms(); }
  // Seconds since the start: (now - start) in unsigned 32-bit milliseconds, times 0.001.
  double elapsed() const { return static_cast<std::uint32_t>(tick_ms() - m_start) * 0.001; }
  std::uint32_t start_tick() const { return m_start; }

  // The clock as the device's tick counter: milliseconds, truncated to 32 bits.
  static std::uint32_t tick_ms();

 private:
  std::uint32_t m_start;
};

// The stopwatch that started with the program; never restarted.
namespace liba {
const Stopwatch& startup_stopwatch();
}  // namespace liba
// Its elapsed().
double seconds_since_startup();
