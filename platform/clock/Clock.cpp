/*
 * Answers time queries through one replaceable clock pointer. The free time functions hold the
 * shared lock for the whole query and set_clock() takes it exclusively, so a swap waits for
 * queries under way. A FakeClock swaps itself in when constructed and puts its predecessor back
 * when destroyed, so nested fakes must end in reverse order.
 */
#include "platform/clock/Clock.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <ctime>
#include <time.h>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  std::uint64_t monotonic_ms() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Rounded down to whole milliseconds: 5 s and 1999999 ns give 5001.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  }
  LocalTime local_time() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is shown as :59
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.day_of_week = tm.tm_wday;
    return t;
  }
};

SystemClock g_system_clock;
std::atomic<Clock*> g_clock{&g_system_clock};
// Held shared while a clock is asked and exclusively while it is replaced, so that a clock taken
// out (a fake one about to be destroyed) is asked by no thread any more once set_clock returns.
std::shared_mutex g_clock_use;

}  // namespace

// Takes no lock itself: the two functions below already hold g_clock_use, and one thread must not
// lock a shared_mutex twice.
Clock& clock() { return *g_clock.load(std::memory_order_acquire); }
std::uint64_t monotonic_ms() {
  std::shared_lock use(g_clock_use);
  return clock().monotonic_ms();
}
LocalTime local_time() {
  std::shared_lock use(g_clock_use);
  return clock().local_time();
}

void set_clock(Clock* c) {
  std::unique_lock use(g_clock_use);
  g_clock.store(c ? c : &g_system_clock, std::memory_order_release);
}

struct FakeClock::State {
  std::mutex mutex;
  std::uint64_t ms = 0;
  LocalTime local;
};

FakeClock::FakeClock(std::uint64_t start_ms) : m_state(std::make_unique<State>()), m_previous(&clock()) {
  m_state->ms = start_ms;
  // 1 January 2000 was a Saturday, hence the 6.
  m_state->local = LocalTime{2000, 1, 1, 0, 0, 0, 0, 6};
  // Comes last, since other threads may ask this clock as soon as it is installed.
  set_clock(this);
}

FakeClock::~FakeClock() {
  set_clock(m_previous == this ? nullptr : m_previous);
}

std::uint64_t FakeClock::monotonic_ms() {
  std::lock_guard lock(m_state->mutex);
  return m_state->ms;
}

LocalTime FakeClock::local_time() {
  std::lock_guard lock(m_state->mutex);
  return m_state->local;
}

void FakeClock::advance(std::uint64_t ms) {
  std::lock_guard lock(m_state->mutex);
  // Local time does not move along; set_local_time() changes it.
  m_state->ms += ms;
}

void FakeClock::set_ms(std::uint64_t ms) {
  std::lock_guard lock(m_state->mutex);
  // An earlier time is ignored, which keeps the clock monotonic: at 500, set_ms(300) leaves 500.
  if (ms > m_state->ms) m_state->ms = ms;
}

void FakeClock::set_local_time(const LocalTime& t) {
  std::lock_guard lock(m_state->mutex);
  m_state->local = t;
}

}  // namespace platform
