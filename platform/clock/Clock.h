// The program's two clocks: one monotonic millisecond clock for the stopwatch, every timer and the
// message loop, and one wall clock for the current local date-time. Both can be replaced at run time,
// so that tests advance time instead of sleeping.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// Local calendar time, as the device's local-time call gave it.
struct LocalTime {
  int year = 1601;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day_of_week = 1;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual std::uint64_t monotonic_ms() = 0;
  virtual LocalTime local_time() = 0;
};

// The clock in use. Safe to call from any thread, also while the clock is replaced; a reference
// from clock() is good only while that clock stays installed.
Clock& clock();
std::uint64_t monotonic_ms();
LocalTime local_time();

// Installs `c` as the clock (nullptr restores the system clock). Once it returns, no thread asks the
// clock it replaced any more, so that one may be destroyed.
void set_clock(Clock* c);

// A clock that moves only when told to. Installs itself for its lifetime.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::uint64_t start_ms = 0);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  std::uint64_t monotonic_ms() override;
  LocalTime local_time() override;

  void advance(std::uint64_t ms);
  void set_ms(std::uint64_t ms);
  void set_local_time(const LocalTime& t);

 private:
  struct State;
  std::unique_ptr<State> m_state;
  Clock* m_previous;
};

}  // namespace platform
