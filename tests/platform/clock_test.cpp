#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST(Clock, FakeClockInstallsItselfAndRestores) {
  const std::uint64_t before = platform::monotonic_ms();
  {
    platform::FakeClock fake(1000);
    EXPECT_EQ(platform::monotonic_ms(), 1000u);
    fake.advance(234);
    EXPECT_EQ(platform::monotonic_ms(), 1234u);
    fake.set_ms(10);  // never backwards
    EXPECT_EQ(platform::monotonic_ms(), 1234u);
    platform::LocalTime t{2024, 2, 29, 13, 5, 7, 0, 4};
    fake.set_local_time(t);
    EXPECT_EQ(platform::local_time().day, 29);
  }
  EXPECT_GE(platform::monotonic_ms(), before);
}

TEST(Clock, SystemLocalTimeIsPlausible) {
  const platform::LocalTime t = platform::local_time();
  EXPECT_GE(t.year, 2000);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_LE(t.second, 59);
}

TEST(Clock, AClockCanBeReplacedWhileOtherThreadsReadIt) {
  // A program test's stand-in receiver reads the clock on a thread of its own while each start of
  // the program installs a fake clock and its exit destroys it again: every read gives the time of
  // a clock that is installed, never one of a clock that is gone.
  constexpr std::uint64_t starts = 2000;
  const std::uint64_t system_before = platform::monotonic_ms();
  ASSERT_GT(system_before, starts + 1) << "the system clock must tell apart from the fakes";
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> reads{0};
  std::atomic<std::uint64_t> strange{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::uint64_t ms = platform::monotonic_ms();
        platform::local_time();
        if (ms > starts && ms < system_before) strange.fetch_add(1);
        reads.fetch_add(1);
      }
    });
  }
  for (std::uint64_t start = 0; start < starts; ++start) {
    auto fake = std::make_unique<platform::FakeClock>(start);
    fake->advance(1);
    const std::uint64_t seen = reads.load();
    while (reads.load() < seen + 2) std::this_thread::yield();
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(strange.load(), 0u);
}
