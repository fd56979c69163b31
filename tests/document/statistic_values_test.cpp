// The value rules on small hand-made tracks worked out by hand, and on generated tracks against the
// reference computation.
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "document/SlopeValues.h"
#include "tests/document/ReferenceTrip.h"
#include "tests/document/TripFixture.h"

using trip_testing::TripFixture;

namespace {

const liba::DateTime unset;

TEST(StatisticValues, NewTripHoldsTwoUnsetSetsAndIsPaused) {
  TripFixture f;
  Statistic& trip = f.trip();
  EXPECT_TRUE(trip.is_paused());
  ASSERT_EQ(trip.value_set_count(), 2);
  for (int set : {-1, 2}) {
    const Statistic::ValueSet& values = *trip.value_set(set);
    ASSERT_EQ(values.size(), 34u);
    for (const auto& v : values) {
      EXPECT_EQ(v->number(), 0.0) << platform::text::to_utf8(v->key());
      EXPECT_EQ(v->point_index(), -1);
      EXPECT_TRUE(v->time() == unset);
    }
  }
  // A paused trip ignores fixes: no value moves, not even the total time, and the track stays empty.
  f.feed(100, 5);
  EXPECT_EQ(f.number(L"ValueTotalTime"), 0.0);
  EXPECT_EQ(trip.track().level_count(0), 0);
}

TEST(StatisticValues, SelectorsPickTheWholeTripOrALap) {
  TripFixture f;
  Statistic& trip = f.trip();
  EXPECT_EQ(&trip.get(L"ValueTopSpeed", -1), &trip.get(L"ValueTopSpeed", 1));
  EXPECT_EQ(&trip.get(L"ValueTopSpeed", 2), (*trip.value_set(2))[4].get());
  EXPECT_NE(&trip.get(L"ValueTopSpeed", 2), &trip.get(L"ValueTopSpeed", -1));
  EXPECT_EQ(trip.value_set(0), nullptr);
  EXPECT_EQ(trip.value_set(-2), nullptr);
  EXPECT_EQ(trip.value_set(3), nullptr);
}

TEST(StatisticValuesDeathTest, UnknownKeyIsFatal) {
  TripFixture f;
  EXPECT_EXIT(f.trip().get(L"ValueNoSuchThing"), ::testing::ExitedWithCode(gluck_exit_status),
              "request for unknow statistic");
}

// A straight climb (dir +1) or descent (dir -1) on the spot: twelve fixes one second apart, 2 m of
// height each, at 5 m/s. Worked by hand:
//   distance: the chord between two heights at one position is their difference: 11 x 2 = 22 m;
//   slope after fix k (window of k points, b = k): kappa = k - 1 steps of 2 m, each pair counting
//   max(5 m/s, 2 m) = 5, so sigma = asin((k-1) * 2(k-1) / (k * 5(k-1))) = asin(2(k-1) / (5k)),
//   0 before fix 10: fixes 10, 11, 12 give asin(0.36), asin(4/11), asin(11/30).
struct Climb {
  int dir;
  double min_angle;  // above asin(0.36) = 0.368 no segment opens
  bool segments;
};

class StatisticClimb : public ::testing::TestWithParam<Climb> {};

TEST_P(StatisticClimb, EveryValueAsWorkedByHand) {
  const Climb c = GetParam();
  TripFixture f(document::FixedTripSettings(1.0, c.min_angle, 70.0));
  f.trip().resume();
  for (int i = 0; i < 12; ++i) f.feed(100 + c.dir * 2 * i, 5);

  const double s10 = std::asin(0.36), s11 = std::asin(4.0 / 11), s12 = std::asin(11.0 / 30);
  const std::wstring kind = c.dir > 0 ? L"Lift" : L"Slope", other = c.dir > 0 ? L"Slope" : L"Lift";
  const std::wstring plural = c.dir > 0 ? L"Lifts" : L"Slopes", other_plural = c.dir > 0 ? L"Slopes" : L"Lifts";
  const int n = c.segments ? 1 : 0;

  std::map<std::wstring, double> expected = {
      {L"ValueStartTime", 0},
      {L"ValueStopTime", 0},
      {L"ValueTotalTime", 12},
      {L"ValueMovingTime", 12},
      {L"ValueTopSpeed", 5},
      {L"ValueTotalDistance", 22},
      {L"ValueAverageSpeed", 5},
      {L"ValueMinAltitude", c.dir > 0 ? 100 : 78},
      {L"ValueMaxAltitude", c.dir > 0 ? 122 : 100},
      {L"ValueSlope", c.dir * s12},
      {L"ValueAverage" + kind + L"Speed", 5},
      {L"ValueMax" + kind + L"Speed", 5},
      {L"ValueMax" + kind + L"Angle", c.dir * s12},
      {L"Value" + kind + L"Time", 3},
      {L"ValueNumberOf" + plural, n},
      {L"ValueAverage" + kind + L"Angle", n * c.dir * (s10 + s11 + s12) / 3},
      {L"ValueLongest" + kind + L"Distance", n * 4.0},
      {L"ValueTotal" + kind + L"Distance", n * 4.0},
      {L"ValueAverage" + kind + L"Distance", n * 4.0},
      {L"ValueCaloriesBicycling", 8.0 * 70 * 12 / 3600},
      {L"ValueCaloriesSkiing", 8.0 * 70 * 12 / 3600},
      {L"ValueCaloriesMountainSkiing", 6.0 * 70 * 12 / 3600},
      {L"ValueCaloriesRollerSkating", 7.0 * 70 * 12 / 3600},
      {L"ValueCaloriesRunning", 8.0 * 70 * 12 / 3600},
      {L"ValueCaloriesSnowboarding", 6.0 * 70 * 12 / 3600},
  };
  for (const wchar_t* key : {L"ValueAverage%sSpeed", L"ValueMax%sSpeed", L"ValueMax%sAngle", L"Value%sTime",
                             L"ValueAverage%sAngle", L"ValueLongest%sDistance", L"ValueTotal%sDistance",
                             L"ValueAverage%sDistance"}) {
    std::wstring k = key;
    k.replace(k.find(L"%s"), 2, other);
    expected[k] = 0;
  }
  expected[L"ValueNumberOf" + other_plural] = 0;
  ASSERT_EQ(expected.size(), 34u);

  for (int set : {-1, 2})
    for (const auto& [key, value] : expected)
      EXPECT_NEAR(f.number(key.c_str(), set), value, 1e-9) << platform::text::to_utf8(key) << " set " << set;

  // Times and point indices: the record count right after the point, so the first fix has 1.
  Statistic& trip = f.trip();
  EXPECT_TRUE(trip.get(L"ValueStartTime").time() == trip_testing::second(0));
  EXPECT_EQ(trip.get(L"ValueStartTime").point_index(), 1);
  EXPECT_TRUE(trip.get(L"ValueStopTime").time() == trip_testing::second(11));
  EXPECT_EQ(trip.get(L"ValueStopTime").point_index(), 12);
  EXPECT_EQ(trip.get(L"ValueTopSpeed").point_index(), 1);  // reached first, never exceeded
  EXPECT_EQ(trip.get(c.dir > 0 ? L"ValueMaxAltitude" : L"ValueMinAltitude").point_index(), 12);
  EXPECT_EQ(trip.get(c.dir > 0 ? L"ValueMinAltitude" : L"ValueMaxAltitude").point_index(), 1);
  EXPECT_EQ(trip.get(L"ValueTotalDistance").point_index(), 12);
  EXPECT_EQ(trip.get((L"ValueMax" + kind + L"Angle").c_str()).point_index(), 12);
  EXPECT_EQ(trip.get(L"ValueTotalTime").point_index(), -1);
  EXPECT_EQ(trip.track().level_count(0), 12);
}

INSTANTIATE_TEST_SUITE_P(ClimbsAndDescents, StatisticClimb,
                         ::testing::Values(Climb{+1, 0.1, true}, Climb{-1, 0.1, true}, Climb{+1, 0.0, true},
                                           Climb{-1, 0.0, true}, Climb{+1, 0.5, false}, Climb{-1, 0.5, false}));

// Only the whole trip and the last lap are fed; a lap added later starts from nothing, its slope
// window included (the climb of 2 m a second at 5 m/s: asin(2(b-1)/(5b)) over b points).
TEST(StatisticValues, ALapAddedLaterWorksOnItsOwnPoints) {
  TripFixture f;
  f.trip().resume();
  for (int i = 0; i < 15; ++i) f.feed(100 + 2 * i, 5);
  f.trip().add_lap();
  ASSERT_EQ(f.trip().value_set_count(), 3);
  for (int i = 15; i < 20; ++i) f.feed(100 + 2 * i, 5);
  EXPECT_EQ(f.number(L"ValueSlope", 3), 0);
  for (int i = 20; i < 30; ++i) f.feed(100 + 2 * i, 5);
  EXPECT_NEAR(f.number(L"ValueSlope", -1), std::asin(40.0 / 105), 1e-12);
  EXPECT_NEAR(f.number(L"ValueSlope", 3), std::asin(28.0 / 75), 1e-12);
  EXPECT_EQ(f.number(L"ValueTotalTime", -1), 30);
  EXPECT_EQ(f.number(L"ValueTotalTime", 2), 15);  // the first lap stays as it was
  EXPECT_EQ(f.number(L"ValueTotalTime", 3), 15);
  EXPECT_NEAR(f.number(L"ValueTotalDistance", 3), 28, 1e-6);
  EXPECT_EQ(f.number(L"ValueMinAltitude", 3), 130);
}

TEST(StatisticValues, PointsWithoutAFixMoveOnlyTotalTimeAndSlope) {
  TripFixture f;
  f.trip().resume();
  for (int i = 0; i < 10; ++i) f.feed(100 + 2 * i, 5, NO_POSITION);
  EXPECT_EQ(f.number(L"ValueTotalTime"), 10);
  EXPECT_NEAR(f.number(L"ValueSlope"), std::asin(0.36), 1e-12);
  EXPECT_EQ(f.trip().track().level_count(0), 0);
  for (const auto& v : *f.trip().value_set(-1)) {
    if (v->key() == L"ValueTotalTime" || v->key() == L"ValueSlope") continue;
    EXPECT_EQ(v->number(), 0.0) << platform::text::to_utf8(v->key());
    EXPECT_TRUE(v->time() == unset) << platform::text::to_utf8(v->key());
  }
}

// The receiver as the main form hands it over: only its state is read.
class StateDriver final : public gps::Driver {
 public:
  explicit StateDriver(GPSState s) : m_state(s) {}
  GPSState state() const override { return m_state; }
  std::int32_t queued_fix_count() const override { return 0; }
  std::optional<gps::QueuedFix> pop_fix() override { return std::nullopt; }
  GPSPoint current_fix() const override { return GPSPoint(); }
  std::vector<Satellite> satellites() const override { return {}; }

 private:
  GPSState m_state;
};

TEST(StatisticValues, FeedingWithTheDriverUsesItsState) {
  TripFixture f;
  f.trip().resume();
  GPSPoint p;
  p.height = 10;
  p.speed = 3;
  p.date = trip_testing::second(0);
  f.trip().process_point(StateDriver(NO_POSITION), p, p.date);
  EXPECT_EQ(f.number(L"ValueTotalTime"), 1);
  EXPECT_EQ(f.number(L"ValueMovingTime"), 0);
  f.trip().process_point(StateDriver(POSITION), p, p.date);
  EXPECT_EQ(f.number(L"ValueMovingTime"), 1);
  EXPECT_EQ(f.trip().track().level_count(0), 1);
}

TEST(StatisticValues, FirstFixSetsExtremesAndSpeedAtTheMinimumCounts) {
  TripFixture f(document::FixedTripSettings(1.0, 0.0, 70.0));
  f.trip().resume();
  f.feed(-5, 0);  // standing, below sea level
  EXPECT_EQ(f.number(L"ValueTopSpeed"), 0);
  EXPECT_FALSE(f.trip().get(L"ValueTopSpeed").time() == unset);
  EXPECT_EQ(f.number(L"ValueMinAltitude"), -5);
  EXPECT_EQ(f.number(L"ValueMaxAltitude"), -5);
  EXPECT_EQ(f.number(L"ValueTotalDistance"), 0);
  EXPECT_EQ(f.number(L"ValueMovingTime"), 0);
  EXPECT_EQ(f.number(L"ValueAverageSpeed"), 0);

  f.feed(-2, 1.0);  // exactly the minimum speed
  EXPECT_EQ(f.number(L"ValueMovingTime"), 1);
  EXPECT_EQ(f.number(L"ValueAverageSpeed"), 1.0);
  EXPECT_NEAR(f.number(L"ValueCaloriesRunning"), 8.0 * 70 / 3600, 1e-12);
  EXPECT_NEAR(f.number(L"ValueTotalDistance"), 3, 1e-6);
}

TEST(StatisticValues, AnHourOfRunningAtSeventyKilograms) {
  TripFixture f(document::FixedTripSettings(1.0, 0.0, 70.0));
  f.trip().resume();
  for (int i = 0; i < 3600; ++i) f.feed(100, 3);
  EXPECT_NEAR(f.number(L"ValueCaloriesRunning"), 560.0, 1e-9);
  EXPECT_NEAR(f.number(L"ValueCaloriesSnowboarding"), 420.0, 1e-9);
}

TEST(StatisticValues, NumbersStayFinite) {
  // A negative minimum angle would make the unset start of every segment count as inside, and the
  // first segment point measure from the default point at 0 N 0 E: it is taken as 0.
  TripFixture f(document::FixedTripSettings(-1.0, -0.2, std::nan("")));
  f.trip().resume();
  const double nan = std::nan("");
  f.feed(100, nan);
  f.feed(nan, 5);
  f.feed(std::numeric_limits<double>::infinity(), 5);
  for (int i = 0; i < 20; ++i) f.feed(100 - i, 5);
  for (const auto& v : *f.trip().value_set(-1)) EXPECT_TRUE(std::isfinite(v->number())) << platform::text::to_utf8(v->key());
  EXPECT_LT(f.number(L"ValueTotalSlopeDistance"), 100);
  EXPECT_LT(f.number(L"ValueTotalLiftDistance"), 100);
  EXPECT_EQ(f.number(L"ValueCaloriesRunning"), 0);
}

// Generated days: climbs, stops, descents broken by flat stretches, speed spikes and points without
// a fix, against the reference computation, for several minimum angles.
struct Generated {
  unsigned seed;
  double min_angle;
};

class StatisticGenerated : public ::testing::TestWithParam<Generated> {};

TEST_P(StatisticGenerated, AgreesWithTheReference) {
  const Generated g = GetParam();
  TripFixture f(document::FixedTripSettings(1.0, g.min_angle, 70.0));
  f.trip().resume();
  reference::Trip ref(1.0, g.min_angle, 70.0);

  unsigned state = g.seed;
  auto random = [&state]() {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) & 0xffff) / 65536.0;
  };
  double latitude = 46.5, height = 1800;
  for (int i = 0; i < 1500; ++i) {
    const int phase = (i / 90) % 5;  // up, stop, down, flat, down
    const double climb[] = {1.5, 0, -2.5, 0.1, -1.5};
    const double step = phase == 1 ? 0 : 4 + 6 * random();
    height += climb[phase] + (random() - 0.5) * 1.2;
    latitude += step / 111000.0;
    double speed = step + (random() - 0.5);
    if (i % 113 == 50) speed = 60;  // a wild speed
    const GPSState s = i % 41 == 7 ? NO_POSITION : POSITION;

    f.feed(height, speed, s, latitude);
    ref.feed({static_cast<int>(s), latitude, 9.8, height, speed});
  }

  for (const auto& [key, value] : ref.values()) {
    if (key.rfind(L"V of ", 0) == 0) {
      const auto& longest = dynamic_cast<const ValueLongestSlopeDistance&>(f.trip().get(key.substr(5)));
      EXPECT_NEAR(longest.run(), value, 1e-6 * std::max(1.0, std::abs(value))) << platform::text::to_utf8(key);
      continue;
    }
    for (int set : {-1, 2})
      EXPECT_NEAR(f.number(key.c_str(), set), value, 1e-6 * std::max(1.0, std::abs(value)))
          << platform::text::to_utf8(key) << " set " << set;
  }
  // The generated day has several of both kinds, so the segment rules were exercised.
  EXPECT_GE(f.number(L"ValueNumberOfSlopes"), 2);
  EXPECT_GE(f.number(L"ValueNumberOfLifts"), 1);
}

INSTANTIATE_TEST_SUITE_P(Days, StatisticGenerated,
                         ::testing::Values(Generated{1, 0.0}, Generated{2, 0.02}, Generated{3, 0.05},
                                           Generated{4, 0.1}));

}  // namespace
