#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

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
