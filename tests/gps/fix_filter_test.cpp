// The fix filter and the slope: hand-made cases for every plausibility rule in both modes (north
// crossings and the antimeridian among them), the smoothing, and recorded receiver logs checked
// against the rules written out again.
#include "gps/FixFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gps/DriverNMEA.h"
#include "tests/gps/track_test_support.h"
#include "tests/support/TempDir.h"

namespace {

using montaro::testing::make_point;
using montaro::testing::moved;

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;

// Values well inside every rule: enough satellites, low dilution, and 3 m/s, which is below the 5
// m/s from which turning counts. A test changes just what it is about. Fixes made with different
// seconds differ only in their date.
GPSPoint base_fix(std::int64_t second = 0) {
  GPSPoint p = make_point(46.45, 9.81, 100, second);
  p.satellites = 8;
  p.pdop = 1.2;
  p.speed = 3;
  p.course = 1;
  return p;
}

// The filter is drained after each push, so the results stand in input order and a dropped fix
// simply leaves no entry. The filter keeps its window afterwards, so a caller can go on pushing to
// it.
std::vector<GPSPoint> run(FixFilter& filter, const std::vector<GPSPoint>& fixes, int mode) {
  std::vector<GPSPoint> out;
  for (const GPSPoint& f : fixes) {
    filter.push(f, mode);
    GPSPoint p;
    while (filter.pop(p)) out.push_back(p);
  }
  return out;
}

TEST(FixFilter, TheFirstFixIsLetOutUnchangedInBothModes) {
  // Mode 0 is simple mode, which passes a fix as it came; mode 1 is smart mode, which averages.
  // With no earlier fix there is nothing to average with, so both must give the same here.
  for (int mode : {0, 1}) {
    FixFilter filter;
    GPSPoint first = base_fix();
    first.satellites = 5;
    first.pdop = 2;
    const std::vector<GPSPoint> out = run(filter, {first}, mode);
    ASSERT_EQ(out.size(), 1u) << "mode " << mode;
    EXPECT_EQ(out[0].latitude, first.latitude);
    EXPECT_EQ(out[0].longitude, first.longitude);
    EXPECT_EQ(out[0].height, first.height);
    EXPECT_EQ(out[0].course, first.course);
    EXPECT_EQ(out[0].date, first.date);
    GPSPoint none;
    // `run` has already taken the one result out, so a second pop must find nothing.
    EXPECT_FALSE(filter.pop(none));
  }
}

// A second fix made from the first by `change`, and whether either mode lets it out.
struct Case {
  const char* name;
  // Runs before either fix is pushed. Both start from the same base values one second apart, so a
  // case that leaves a field alone has no change in it.
  std::function<void(GPSPoint& previous, GPSPoint& fix)> change;
  // Speaks of the second fix only; what happens to the first one is not checked, even where the
  // case alters it.
  bool let_out;
};

// Several cases sit close to either side of a limit, and each dropped one breaks a single rule. A
// speed of 100.5 after 95 is a step of only 5.5, so just the limit of 100 m/s can drop it. From
// 355 to 3 degrees is a turn of 8 and from 10 to 290 one of 80, both below 90, but from 10 to 190
// is 180. The antimeridian case spans 0.0001 degrees, about 11 m.
const Case cases[] = {
    {"an ordinary step", [](GPSPoint&, GPSPoint& f) { f = moved(f, 3, 1); }, true},
    {"3 satellites", [](GPSPoint&, GPSPoint& f) { f.satellites = 3; }, false},
    {"4 satellites and dilution 30", [](GPSPoint&, GPSPoint& f) { f.satellites = 4; f.pdop = 30; }, true},
    {"dilution above 30", [](GPSPoint&, GPSPoint& f) { f.pdop = 30.01; }, false},
    {"a neighbour with 2 satellites", [](GPSPoint& a, GPSPoint&) { a.satellites = 2; }, false},
    {"99 m away", [](GPSPoint&, GPSPoint& f) { f = moved(f, 99, 0); }, true},
    {"150 m away", [](GPSPoint&, GPSPoint& f) { f = moved(f, 150, 0); }, false},
    {"faster than 100 m/s", [](GPSPoint& a, GPSPoint& f) { a.speed = 95; f.speed = 100.5; }, false},
    {"speed up by 21 m/s", [](GPSPoint&, GPSPoint& f) { f.speed = 24; }, false},
    {"speed up by 19 m/s", [](GPSPoint&, GPSPoint& f) { f.speed = 22; }, true},
    {"fast and turning by 100 degrees", [](GPSPoint& a, GPSPoint& f) { a.speed = 6; f.speed = 6; f.course = a.course + 100 * degree; }, false},
    {"slow and turning by 100 degrees", [](GPSPoint& a, GPSPoint& f) { a.speed = 4; f.speed = 4; f.course = a.course + 100 * degree; }, true},
    {"fast across north, 355 to 3 degrees", [](GPSPoint& a, GPSPoint& f) { a.speed = 6; f.speed = 6; a.course = 355 * degree; f.course = 3 * degree; }, true},
    {"fast across north, 3 to 355 degrees", [](GPSPoint& a, GPSPoint& f) { a.speed = 6; f.speed = 6; a.course = 3 * degree; f.course = 355 * degree; }, true},
    {"fast, 10 to 290 degrees", [](GPSPoint& a, GPSPoint& f) { a.speed = 6; f.speed = 6; a.course = 10 * degree; f.course = 290 * degree; }, true},
    {"fast, 10 to 190 degrees", [](GPSPoint& a, GPSPoint& f) { a.speed = 6; f.speed = 6; a.course = 10 * degree; f.course = 190 * degree; }, false},
    {"6 m higher", [](GPSPoint&, GPSPoint& f) { f.height += 6; }, false},
    {"5 m higher", [](GPSPoint&, GPSPoint& f) { f.height += 5; }, true},
    {"9 m lower", [](GPSPoint&, GPSPoint& f) { f.height -= 9; }, true},
    {"11 m lower", [](GPSPoint&, GPSPoint& f) { f.height -= 11; }, false},
    {"across the antimeridian", [](GPSPoint& a, GPSPoint& f) { a.latitude = f.latitude = 0; a.longitude = 179.99995; f.longitude = -179.99995; }, true},
};

TEST(FixFilter, ASecondFixIsJudgedAgainstTheOneBeforeIt) {
  for (const Case& c : cases) {
    for (int mode : {0, 1}) {
      GPSPoint previous = base_fix(0), fix = base_fix(1);
      c.change(previous, fix);
      FixFilter filter;
      filter.push(previous, mode);
      GPSPoint p;
      // Empties the filter of the first fix, so that the pop after the next push can only give the
      // second one.
      while (filter.pop(p)) {
      }
      filter.push(fix, mode);
      const bool out = filter.pop(p);
      EXPECT_EQ(out, c.let_out) << c.name << ", mode " << mode;
      // Smart mode is left out because it mixes the previous fix into the values; its results have
      // a test of their own.
      if (out && mode == 0) {
        // Simple mode lets a fix out as it came.
        EXPECT_EQ(p.latitude, fix.latitude) << c.name;
        EXPECT_EQ(p.longitude, fix.longitude) << c.name;
        EXPECT_EQ(p.height, fix.height) << c.name;
        EXPECT_EQ(p.speed, fix.speed) << c.name;
        EXPECT_EQ(p.course, fix.course) << c.name;
        EXPECT_EQ(p.satellites, fix.satellites) << c.name;
        EXPECT_EQ(p.date, fix.date) << c.name;
      }
    }
  }
}

TEST(FixFilter, SmartModeAveragesWithThePreviousFixAtHalfWeight) {
  struct Smooth {
    const char* name;
    std::function<void(GPSPoint& previous, GPSPoint& fix)> change;
    std::function<void(const GPSPoint& out)> check;
  } smooths[] = {
      {"heights 100 and 103", [](GPSPoint&, GPSPoint& f) { f.height = 103; },
       [](const GPSPoint& o) { EXPECT_NEAR(o.height, 102, 1e-9); }},
      {"positions", [](GPSPoint& a, GPSPoint& f) { a.latitude = 46; a.longitude = 9; f.latitude = 46.0003; f.longitude = 9.0003; },
       [](const GPSPoint& o) {
         // (0.5 * 46 + 46.0003) / 1.5 = 46.0002.
         EXPECT_NEAR(o.latitude, 46.0002, 1e-12);
         EXPECT_NEAR(o.longitude, 9.0002, 1e-12);
       }},
      {"speeds", [](GPSPoint& a, GPSPoint& f) { a.speed = 3; f.speed = 6; }, [](const GPSPoint& o) { EXPECT_NEAR(o.speed, 5, 1e-12); }},
      {"courses across north", [](GPSPoint& a, GPSPoint& f) { a.speed = f.speed = 6; a.course = 350 * degree; f.course = 10 * degree; },
       [](const GPSPoint& o) { EXPECT_NEAR(o.course, (10 - 20.0 / 3) * degree, 1e-12); }},
      {"courses across north the other way", [](GPSPoint& a, GPSPoint& f) { a.speed = f.speed = 6; a.course = 10 * degree; f.course = 350 * degree; },
       [](const GPSPoint& o) { EXPECT_NEAR(o.course, (350 + 20.0 / 3) * degree, 1e-12); }},
      {"longitudes across the antimeridian", [](GPSPoint& a, GPSPoint& f) { a.latitude = f.latitude = 0; a.longitude = 179.9999; f.longitude = -179.9999; },
       [](const GPSPoint& o) { EXPECT_NEAR(o.longitude, -179.9999 - 0.0002 / 3, 1e-9); }},
      {"longitudes across the antimeridian the other way",
       [](GPSPoint& a, GPSPoint& f) { a.latitude = f.latitude = 0; a.longitude = -179.9999; f.longitude = 179.9999; },
       [](const GPSPoint& o) { EXPECT_NEAR(o.longitude, 179.9999 + 0.0002 / 3, 1e-9); }},
      {"satellites, dilution and date are the fix's own",
       [](GPSPoint& a, GPSPoint& f) { a.satellites = 11; a.pdop = 3; f.satellites = 6; f.pdop = 1.5; },
       [](const GPSPoint& o) {
         // These say how and when this fix was measured, and an average with 11 satellites or a
         // dilution of 3 would show here.
         EXPECT_EQ(o.satellites, 6);
         EXPECT_EQ(o.pdop, 1.5);
         EXPECT_EQ(o.date, base_fix(1).date);
       }},
  };
  for (const Smooth& s : smooths) {
    GPSPoint previous = base_fix(0), fix = base_fix(1);
    s.change(previous, fix);
    FixFilter filter;
    // The first fix has no predecessor and comes out as it is, so the smoothed one is the second
    // result.
    const std::vector<GPSPoint> out = run(filter, {previous, fix}, 1);
    ASSERT_EQ(out.size(), 2u) << s.name;
    SCOPED_TRACE(s.name);
    s.check(out[1]);
  }
}

TEST(FixFilter, SmartModeLeavesOutAPreviousFixThatTurnsOutToBeASpike) {
  const GPSPoint a = base_fix(0);
  // The spike lies 40 m from the first fix and 39 m from the third, within the 100 m that a single
  // step may cover, so the distance rule alone does not drop it on arrival.
  const GPSPoint spike = moved(base_fix(1), 40, 0);
  const GPSPoint c = moved(base_fix(2), 1, 0);
  FixFilter smart;
  const std::vector<GPSPoint> out = run(smart, {a, spike, c}, 1);
  // The spike passes while only its predecessor is known; once the next fix shows it up, it no
  // longer counts, and that fix comes out as it is.
  ASSERT_EQ(out.size(), 3u);
  // The spike itself is still averaged with the fix before it, at weights 1 and 0.5.
  EXPECT_NEAR(out[1].latitude, (0.5 * a.latitude + spike.latitude) / 1.5, 1e-12);
  EXPECT_EQ(out[2].latitude, c.latitude);
  EXPECT_EQ(out[2].height, c.height);
  // The index runs over the window. The spike is the middle one of the three fixes, so 1 means the
  // spike whichever end is counted from. Indices outside the window, 3 and -1 here, answer false.
  EXPECT_FALSE(smart.is_plausible(1));
  EXPECT_TRUE(smart.is_plausible(2));
  EXPECT_FALSE(smart.is_plausible(3));
  EXPECT_FALSE(smart.is_plausible(-1));
}

TEST(FixFilter, ChangingTheModeResizesTheWindow) {
  FixFilter filter;
  std::vector<GPSPoint> fixes;
  // The fixes lie 2 m apart, so all of them are plausible and only the window size decides what is
  // seen below.
  for (int i = 0; i < 4; ++i) fixes.push_back(moved(base_fix(i), 2.0 * i, 0));
  // The results are ignored, but `run` also drains the filter, so the next pop can only give the
  // fix pushed after the change of mode.
  run(filter, {fixes[0], fixes[1], fixes[2]}, 2);  // a window of five
  // Back to simple mode: the window shrinks to two at once, and the fix comes out as it came.
  filter.push(fixes[3], 0);
  GPSPoint p;
  ASSERT_TRUE(filter.pop(p));
  EXPECT_EQ(p.latitude, fixes[3].latitude);
  // Index 1 is the second place of a window of two. Index 2 held a plausible fix in the larger
  // window, so a false answer shows that the window has shrunk.
  EXPECT_TRUE(filter.is_plausible(1));
  EXPECT_FALSE(filter.is_plausible(2));
}

// The rules of one fix against the fix before it, written out again: what simple mode decides.
bool plausible_after(const GPSPoint& p, const GPSPoint* a) {
  // The remainder brings the difference into the range from -pi to pi, so 355 and 3 degrees are 8
  // degrees apart and not 352.
  auto turn = [](double x, double y) { return std::fabs(std::remainder(x - y, 2 * pi)); };
  if (p.satellites <= 3 || p.pdop > 30 || p.speed > 100) return false;
  if (!a) return true;
  // Neither the distance nor the speed change is divided by the time between the fixes, so the
  // same limits hold after a gap in the recording.
  return a->satellites >= 3 && GPSPoint::distance(*a, p) <= 100 && std::fabs(p.speed - a->speed) <= 20 &&
         !(p.speed > 5 && turn(a->course, p.course) > pi / 2) && p.height - a->height <= 5 && p.height - a->height >= -10;
}

std::vector<GPSPoint> fixes_of(const std::filesystem::path& log) {
  // Binary mode keeps the carriage returns on Windows, where text mode would turn each CR LF pair
  // into a single LF.
  std::ifstream in(log, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  gps::DriverNMEA driver;
  std::vector<GPSPoint> out;
  // Feeds the log in pieces of the driver's chunk size, so sentences are cut at arbitrary places.
  // The last piece is shorter. The end of the input is not signalled, so a second still open at
  // the end of the log is not among the fixes.
  for (std::size_t at = 0; at < bytes.size(); at += gps::receive_chunk_size) {
    driver.receive(bytes.data() + at, std::min(gps::receive_chunk_size, bytes.size() - at));
    while (std::optional<gps::QueuedFix> f = driver.pop_fix())
      if (f->state == POSITION) out.push_back(f->point);
  }
  return out;
}

TEST(FixFilter, RecordedLogsAreFilteredByTheRules) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  std::vector<std::filesystem::path> logs{data / "tracks" / "ski-day-7.nmea"};
  // The order in which the directory is listed is unspecified, which does no harm here because
  // each log gets filters of its own.
  for (const auto& entry : std::filesystem::directory_iterator(data / "nmea"))
    if (entry.path().extension() == ".nmea") logs.push_back(entry.path());
  std::size_t total = 0, dropped = 0;
  for (const auto& log : logs) {
    const std::vector<GPSPoint> fixes = fixes_of(log);
    FixFilter simple, smart;
    // Holds indices and not copies, because the check of smart mode also needs the fix before each
    // one let out.
    std::vector<std::size_t> want;
    // Each fix is judged against the one received before it, even if that one was itself dropped,
    // and not against the last one let out.
    for (std::size_t i = 0; i < fixes.size(); ++i)
      if (plausible_after(fixes[i], i > 0 ? &fixes[i - 1] : nullptr)) want.push_back(i);
    const std::vector<GPSPoint> got = run(simple, fixes, 0);
    // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), want.size()) << log.filename();
    for (std::size_t k = 0; k < got.size(); ++k) {
      const GPSPoint& p = fixes[want[k]];
      ASSERT_TRUE(got[k].date == p.date && got[k].latitude == p.latitude && got[k].height == p.height)
          << log.filename() << " fix " << want[k];
    }
    // Smart mode lets out the same fixes, each between itself and the fix before it.
    const std::vector<GPSPoint> smoothed = run(smart, fixes, 1);
    ASSERT_EQ(smoothed.size(), want.size()) << log.filename();
    for (std::size_t k = 0; k < smoothed.size(); ++k) {
      const std::size_t i = want[k];
      const GPSPoint& p = fixes[i];
      // The first fix stands in as its own predecessor, which narrows the bounds below to its own
      // values.
      const GPSPoint& a = i > 0 ? fixes[i - 1] : p;
      const GPSPoint& s = smoothed[k];
      ASSERT_TRUE(s.date == p.date) << log.filename() << " fix " << i;
      // A weighted mean of two values lies between them, and so does a fix left as it is when its
      // predecessor does not count. The small margins only allow for rounding.
      EXPECT_GE(s.height, std::min(a.height, p.height) - 1e-9) << log.filename() << " fix " << i;
      EXPECT_LE(s.height, std::max(a.height, p.height) + 1e-9) << log.filename() << " fix " << i;
      EXPECT_GE(s.latitude, std::min(a.latitude, p.latitude) - 1e-12) << log.filename() << " fix " << i;
      EXPECT_LE(s.latitude, std::max(a.latitude, p.latitude) + 1e-12) << log.filename() << " fix " << i;
      EXPECT_EQ(s.satellites, p.satellites);
    }
    total += fixes.size();
    dropped += fixes.size() - got.size();
  }
  // Without these totals the test would also pass if the logs gave no fixes, or none that a rule
  // drops.
  EXPECT_GT(total, 4000u);
  EXPECT_GT(dropped, 0u);
}

TEST(FixFilter, TheSkiDaysFastestStepIsDroppedInBothModes) {
  // The recording jumps to 32.3 m/s between steps of 0.4 and 7.6 m/s at 20:47:24 UTC.
  MONTARO_REQUIRE_SHARED_DATA(data);
  const std::vector<GPSPoint> fixes = fixes_of(data / "tracks" / "ski-day-7.nmea");
  ASSERT_GT(fixes.size(), 4000u);
  auto at = [](const GPSPoint& p) { return p.date.get_hour() == 20 && p.date.get_minute() == 47 && p.date.get_second() == 24; };
  std::size_t seen = 0;
  // Adds each true as 1. Exactly one fix must carry this time, or the loop below could pass
  // without having looked for anything that was there.
  for (const GPSPoint& p : fixes) seen += at(p);
  ASSERT_EQ(seen, 1u);
  for (int mode : {0, 1}) {
    FixFilter filter;
    // Against a neighbour of at most 7.6 m/s, 32.3 m/s is a change of at least 24.7, above the
    // limit of 20 m/s.
    for (const GPSPoint& p : run(filter, fixes, mode)) EXPECT_FALSE(at(p)) << "mode " << mode;
  }
}

TEST(Slope, ZeroUntilTheWindowHoldsNPoints) {
  std::deque<GPSPoint> window;
  GPSPoint p = base_fix();
  p.speed = 1;
  // compute_slope adds the point to the window itself. These nine calls leave nine points in it,
  // one short of the ten asked for; the call after the loop completes them.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(compute_slope(window, p, 10), 0) << i;
    p = moved(p, 5, 0);
    p.height += 1;
  }
  EXPECT_GT(compute_slope(window, p, 10), 0);
  EXPECT_EQ(window.size(), 10u);
}

TEST(Slope, SteadyClimbsAndDescents) {
  struct Case {
    const char* name;
    double step_height;   // metres per step
    double step_length;   // metres of chord per step
    double speed;
    int points;
    // In radians. The formula is asin(k * dh / (n * S)), with k the number of rising steps, dh the
    // height gained, n the number of points and S the length. For the first case this is asin(9 *
    // 9 / (10 * 45)), about 0.181.
    double want;
  } cases[] = {
      // Ten points, each 5 m from the one before and 1 m higher: asin(9 * 9 / (10 * 45)).
      {"climb", 1, 5, 1, 10, std::asin(81.0 / 450)},
      {"descent", -1, 5, 1, 10, -std::asin(81.0 / 450)},
      // The speed counts where it exceeds the chord.
      {"climb at speed", 1, 5, 10, 10, std::asin(81.0 / 900)},
      // The window keeps 21 points: over them k = 20, dh = 20, S = 100.
      {"long climb", 1, 5, 1, 30, std::asin(20.0 * 20 / (21 * 100))},
      {"standing still", 0.02, 0.02, 0, 10, 0},
      {"flat", 0, 5, 1, 10, 0},
  };
  for (const Case& c : cases) {
    std::deque<GPSPoint> window;
    GPSPoint p = base_fix();
    p.speed = c.speed;
    // Overwritten by each call, so the value checked is the one for the last point.
    double slope = 0;
    // The slope is taken before the point moves on, so ten points have nine steps between them;
    // the move after the last call has no effect.
    for (int i = 0; i < c.points; ++i) {
      slope = compute_slope(window, p, 10);
      // The chord through the earth includes the height change.
      p = moved(p, std::sqrt(c.step_length * c.step_length - c.step_height * c.step_height), 0);
      p.height += c.step_height;
    }
    EXPECT_NEAR(slope, c.want, 1e-3) << c.name;
  }
}

TEST(Slope, UpsAndDownsThatCancelGiveZero) {
  std::deque<GPSPoint> window;
  GPSPoint p = base_fix();
  // Starts away from 0, so that the final check can only be met by a value that compute_slope
  // returned.
  double slope = 1;
  for (int i = 0; i < 12; ++i) {
    slope = compute_slope(window, p, 5);
    p = moved(p, 5, 0);
    // Two steps gain 0.1 m together, so a slope taken from the end heights alone would come out
    // above zero.
    p.height += (i % 2 == 0) ? 2 : -1.9;  // the height rises overall, but half the pairs fall
  }
  EXPECT_EQ(slope, 0);
}

}  // namespace

TEST(Slope, TheSlidingWindowGivesTheWholeWindowsResultsToTheLastDigit) {
  // Climbs, descents, stops and a level stretch, over several window lengths (n <= 0 keeps two).
  for (const int n : {-1, 0, 1, 2, 5, 10, 20}) {
    // Both sides start empty for each n and get the same points in the same order.
    std::deque<GPSPoint> window;
    SlopeWindow sliding;
    GPSPoint p = base_fix();
    for (int i = 0; i < 300; ++i) {
      // Stands still for points 40 to 79, 160 to 199 and 280 to 299; otherwise the speed runs from
      // 1 to 4 m/s in steps of 0.5.
      p.speed = (i / 40) % 3 == 1 ? 0 : 1 + (i % 7) * 0.5;
      // Compared without a tolerance, so a sum kept by adding new steps and subtracting old ones
      // could fail through rounding alone.
      ASSERT_EQ(sliding.push(p, n), compute_slope(window, p, n)) << "n " << n << " point " << i;
      // A standing point still creeps by 1 cm; a moving one covers 3 to 7 m, in a direction that
      // keeps changing.
      p = moved(p, p.speed == 0 ? 0.01 : 3 + (i % 5), i * 0.1);
      // Changes every 25 points: level, a climb of 1.5, 1.3 or 1.1 m a step, a descent of 2.25 m,
      // then up and down by 0.3 m. This repeats after 100 points and the stops after 120, so they
      // meet in different combinations.
      p.height += (i / 25) % 4 == 0 ? 0 : (i / 25) % 4 == 1 ? 1.5 - (i % 3) * 0.2 : (i / 25) % 4 == 2 ? -2.25 : (i % 2 ? 0.3 : -0.3);
    }
  }
}
