// The line walk: on tracks that fit the budget it must deliver exactly the visible segments of a
// brute-force walk over level 0, for random views of both kinds (across the antimeridian, the
// equator and the 0 meridian, near a pole, world-wide); on long tracks it must keep the budget and
// deliver real track points in track order; corrupt index records must not make it run away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gps/Track.h"
#include "tests/gps/track_test_support.h"
#include "tests/support/TempDir.h"

namespace {

using gps::Track;
using montaro::testing::append_all;
using montaro::testing::level_file;
using montaro::testing::make_point;
using montaro::testing::MemoryDir;
using montaro::testing::random_walk;
using montaro::testing::TempDir;
using montaro::testing::track_base;

struct Segment {
  Track::LinePoint from, to;
};

bool operator==(const Track::LinePoint& a, const Track::LinePoint& b) {
  return a.longitude == b.longitude && a.latitude == b.latitude && a.index == b.index;
}

class Collector : public Track::LineProcessor {
 public:
  void process(const Track::LinePoint& from, const Track::LinePoint& to) override { segments.push_back({from, to}); }
  std::vector<Segment> segments;
};

std::vector<Track::LinePoint> level0_points(Track& track) {
  std::vector<Track::LinePoint> out;
  for (std::int32_t i = 0; i < track.level_count(0); ++i) {
    GPSPoint p;
    EXPECT_TRUE(track.read_point(i, p));
    out.emplace_back(p, i);
  }
  return out;
}

// The visibility rule, written out again with 64-bit arithmetic throughout.
class Reference {
 public:
  explicit Reference(const Track::LineView& view) : m_view(view), m_centre(view.point, 0) {
    const double pi = 3.14159265358979323846;
    m_half_lon = held(view.extent * 11930464.0 / (std::cos(view.point.latitude * pi / 180) * 111321.37777777777));
    m_half_lat = held(view.extent * 107.35122967465703);
  }

  bool visible(const Track::LinePoint& a, const Track::LinePoint& b) const {
    if (m_view.mode == 0) {
      const bool before = a.index <= m_view.first_index && b.index <= m_view.first_index;
      const bool after = a.index >= m_view.last_index && b.index >= m_view.last_index;
      return !before && !after;
    }
    const std::int64_t x = std::max(std::llabs(as_unsigned(a.longitude) - as_unsigned(b.longitude)),
                                    std::llabs(as_unsigned(a.latitude) - as_unsigned(b.latitude)));
    return !outside(a.longitude, b.longitude, m_centre.longitude, m_half_lon + x) &&
           !outside(a.latitude, b.latitude, m_centre.latitude, m_half_lat + x);
  }

  // Every visible segment between consecutive level-0 points, and the one from the last point to
  // the end marker (the same point). When that last one is not visible, the walk ends with the last
  // visible point once more: its last run reaches beyond the points kept and is held at the last.
  std::vector<Segment> segments(const std::vector<Track::LinePoint>& points) const {
    std::vector<Segment> out;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Track::LinePoint& a = points[k];
      const Track::LinePoint& b = k + 1 < points.size() ? points[k + 1] : points.back();
      if (visible(a, b)) out.push_back({a, b});
    }
    if (!out.empty() && !visible(points.back(), points.back())) out.push_back({out.back().to, out.back().to});
    return out;
  }

 private:
  static std::int64_t held(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 4294967295LL : static_cast<std::int64_t>(v);
  }
  static std::int64_t as_unsigned(std::int32_t v) { return v < 0 ? v + 4294967296LL : v; }
  static std::int64_t wrapped(std::int32_t p, std::int32_t r) {
    std::int64_t d = std::int64_t{p} - r;
    if (d >= 2147483648LL) d -= 4294967296LL;
    if (d < -2147483648LL) d += 4294967296LL;
    return d;
  }
  static bool outside(std::int32_t a, std::int32_t b, std::int32_t r, std::int64_t limit) {
    const std::int64_t da = wrapped(a, r), db = wrapped(b, r);
    const bool same_side = (da < 0 && db < 0) || (da > 0 && db > 0);
    return same_side && std::llabs(da) > limit && std::llabs(db) > limit;
  }

  Track::LineView m_view;
  Track::LinePoint m_centre;
  std::int64_t m_half_lon = 0, m_half_lat = 0;
};

std::string describe(const Track::LineView& v) {
  return "mode " + std::to_string(v.mode) + " first " + std::to_string(v.first_index) + " last " +
         std::to_string(v.last_index) + " centre " + std::to_string(v.point.latitude) + "," +
         std::to_string(v.point.longitude) + " extent " + std::to_string(v.extent) + " scale " + std::to_string(v.scale);
}

Track::LineView random_view(std::mt19937& rng, const std::vector<GPSPoint>& walk, bool index_window) {
  Track::LineView view;
  if (index_window) {
    const int n = static_cast<int>(walk.size());
    std::uniform_int_distribution<int> index(-5, n + 5);
    view.first_index = index(rng);
    view.last_index = index(rng);
    if (view.first_index > view.last_index && rng() % 4 != 0) std::swap(view.first_index, view.last_index);
    return view;
  }
  view.mode = 1;
  // Centred on a track point, somewhat beside it, or far away.
  const GPSPoint& anchor = walk[rng() % walk.size()];
  view.point = rng() % 5 == 0 ? make_point(std::uniform_real_distribution<double>(-89, 89)(rng),
                                           std::uniform_real_distribution<double>(-180, 180)(rng))
                              : montaro::testing::moved(anchor, std::uniform_real_distribution<double>(-300, 300)(rng),
                                                        std::uniform_real_distribution<double>(-300, 300)(rng));
  view.extent = std::pow(10.0, std::uniform_real_distribution<double>(0, 7.3)(rng));
  view.scale = std::uniform_real_distribution<double>(0, 1.99)(rng);
  return view;
}

struct Shape {
  const char* name;
  GPSPoint start;
  double min_step, max_step;
};

const Shape shapes[] = {
    {"alps", make_point(46.45, 9.81, 1900), 0.2, 9},
    {"antimeridian", make_point(-16.5, 179.995, 10), 1, 30},
    {"equator and 0 meridian", make_point(-0.002, -0.002, 5), 1, 20},
    {"near the pole", make_point(89.9, 20, 2800), 1, 15},
};

TEST(LineWalk, TracksWithinTheBudgetGiveExactlyTheVisibleSegmentsOfLevelZero) {
  std::mt19937 rng(20240601);
  for (const Shape& shape : shapes) {
    for (std::size_t n : {2u, 3u, 57u, 400u}) {
      TempDir dir;
      Track track(track_base(dir.path(), "t"));
      append_all(track, random_walk(static_cast<std::uint32_t>(n), n, shape.min_step, shape.max_step, shape.start));
      const std::vector<Track::LinePoint> points = level0_points(track);
      ASSERT_GE(points.size(), 2u);
      std::vector<GPSPoint> stored;
      for (std::int32_t i = 0; i < track.level_count(0); ++i) {
        GPSPoint p;
        ASSERT_TRUE(track.read_point(i, p));
        stored.push_back(p);
      }
      for (int trial = 0; trial < 60; ++trial) {
        const Track::LineView view = random_view(rng, stored, trial % 3 == 0);
        const std::vector<Segment> want = Reference(view).segments(points);
        Collector got;
        const std::int32_t delivered = track.for_each_line(view, 500, &got);
        const std::string where = std::string(shape.name) + ", " + std::to_string(points.size()) + " points, " + describe(view);
        ASSERT_EQ(delivered, static_cast<std::int32_t>(got.segments.size())) << where;
        ASSERT_EQ(got.segments.size(), want.size()) << where;
        for (std::size_t k = 0; k < want.size(); ++k) {
          ASSERT_TRUE(got.segments[k].from == want[k].from && got.segments[k].to == want[k].to)
              << where << ", segment " << k << ": " << got.segments[k].from.index << "->" << got.segments[k].to.index
              << " instead of " << want[k].from.index << "->" << want[k].to.index;
        }
      }
    }
  }
}

TEST(LineWalk, NothingToWalkCallsNothing) {
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  Collector got;
  Track::LineView all;
  all.first_index = -1;
  all.last_index = 1000;
  EXPECT_EQ(track.for_each_line(all, 500, &got), 0);  // empty
  append_all(track, {make_point(1, 1)});
  EXPECT_EQ(track.for_each_line(all, 500, &got), 0);  // one point
  append_all(track, {make_point(1.001, 1)});
  EXPECT_EQ(track.for_each_line(all, 0, &got), 0);
  EXPECT_EQ(track.for_each_line(all, -3, &got), 0);
  EXPECT_EQ(track.for_each_line(all, 500, nullptr), 0);
  EXPECT_TRUE(got.segments.empty());
  // A window that sees none of it.
  Track::LineView far;
  far.mode = 1;
  far.point = make_point(-40, -100);
  far.extent = 1000;
  EXPECT_EQ(track.for_each_line(far, 500, &got), 0);
  EXPECT_TRUE(got.segments.empty());
  // And one that sees both points: the segment, and the one to the end marker.
  EXPECT_EQ(track.for_each_line(all, 500, &got), 2);
}

// What every walk must hold whatever the level it ends at: the budget, real track points, and the
// order of the track.
void expect_sound_walk(const std::vector<Track::LinePoint>& points, const std::vector<Segment>& segments,
                       std::int32_t delivered, std::int32_t limit, const std::string& where) {
  ASSERT_EQ(delivered, static_cast<std::int32_t>(segments.size())) << where;
  ASSERT_LE(delivered, limit) << where;
  std::int32_t last = 0;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    for (const Track::LinePoint* p : {&segments[k].from, &segments[k].to}) {
      ASSERT_GE(p->index, 0) << where;
      ASSERT_LT(p->index, static_cast<std::int32_t>(points.size())) << where;
      ASSERT_TRUE(*p == points[static_cast<std::size_t>(p->index)]) << where << ", segment " << k;
    }
    ASSERT_LE(segments[k].from.index, segments[k].to.index) << where << ", segment " << k;
    ASSERT_GE(segments[k].from.index, last) << where << ", segment " << k;
    last = segments[k].to.index;
  }
}

TEST(LineWalk, LongTracksKeepTheBudgetAndTheOrderOfTheTrack) {
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  const std::vector<GPSPoint> walk = random_walk(77, 30000, 0.5, 6);
  append_all(track, walk);
  const std::vector<Track::LinePoint> points = level0_points(track);
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    Track::LineView view = random_view(rng, walk, trial % 4 == 0);
    if (view.mode == 1) view.scale = std::pow(2.0, std::uniform_real_distribution<double>(-1, 20)(rng));
    const std::int32_t limit = trial % 10 == 0 ? 1 + static_cast<std::int32_t>(rng() % 5) : 1 + static_cast<std::int32_t>(rng() % 1500);
    Collector got;
    const std::int32_t delivered = track.for_each_line(view, limit, &got);
    expect_sound_walk(points, got.segments, delivered, limit, describe(view) + " limit " + std::to_string(limit));
  }
  // The whole track in an index window: something is drawn, from the start to the end.
  Track::LineView all;
  all.first_index = -1;
  all.last_index = static_cast<std::int32_t>(points.size());
  Collector got;
  const std::int32_t delivered = track.for_each_line(all, 500, &got);
  expect_sound_walk(points, got.segments, delivered, 500, "whole track");
  ASSERT_GT(delivered, 100);
  EXPECT_EQ(got.segments.front().from.index, 0);
  EXPECT_EQ(got.segments.back().to.index, static_cast<std::int32_t>(points.size()) - 1);
}

TEST(LineWalk, ACoarseLevelWithMoreVisiblePointsThanTheBudgetStillKeepsIt) {
  // Points far enough apart to be in every level: the walk cannot start any coarser.
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  std::mt19937 rng(3);
  std::vector<GPSPoint> points{make_point(0, 0)};
  while (points.size() < 2000) {
    const GPSPoint p = make_point(std::uniform_real_distribution<double>(-80, 80)(rng),
                                  std::uniform_real_distribution<double>(-180, 180)(rng));
    if (GPSPoint::distance(p, points.back()) > 2 * Track::threshold(Track::levels - 1)) points.push_back(p);
  }
  append_all(track, points);
  ASSERT_EQ(track.level_count(Track::levels - 1), 2000);
  Track::LineView world;
  world.mode = 1;
  world.extent = 1e300;
  world.scale = 1e6;
  Collector got;
  EXPECT_EQ(track.for_each_line(world, 500, &got), 500);
  ASSERT_EQ(got.segments.size(), 500u);
  // One segment per run, from its first point to the first of the next run. The first run holds
  // the first two points (the first becomes visible only with the second), every later run one.
  EXPECT_EQ(got.segments[0].from.index, 0);
  EXPECT_EQ(got.segments[0].to.index, 2);
  for (std::size_t k = 1; k < got.segments.size(); ++k) {
    EXPECT_EQ(got.segments[k].from.index, static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(got.segments[k].to.index, static_cast<std::int32_t>(k + 2));
  }
}

TEST(LineWalk, AWorkedExampleRefinesToLevelZeroAndThinsItsRuns) {
  // Points on a line to the north, in metres: a zigzag near the start, then two more zigzags. Level
  // 0 keeps all twelve, level 1 points 0, 5 and 9 (2 m apart or more), level 2 points 0 and 9.
  const double north[] = {0, 1.2, 0, 1.2, 0, 2.5, 3.7, 2.5, 3.7, 5.0, 6.2, 5.0};
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  const GPSPoint origin = make_point(46.45, 9.81, 1900);
  for (double m : north) ASSERT_TRUE(track.append_fix(POSITION, montaro::testing::moved(origin, m, 0)));
  ASSERT_EQ(track.level_count(0), 12);
  ASSERT_EQ(track.level_count(1), 3);
  ASSERT_EQ(track.level_count(2), 2);
  ASSERT_EQ(track.level_count(3), 1);
  // With a budget of 8 the walk starts at level 1 (level 0 has more than 8 points). Its 4 points
  // (the end marker with them) are all visible, so it refines to level 0: 13 points in runs that
  // start at points 0, 5, 9 and the end. The 12 segments exceed the budget; thinning each run to at
  // most 5, 4 or 3 segments still does, to at most 2 it does not.
  const std::pair<int, int> want[] = {{0, 1}, {1, 5}, {5, 6}, {6, 9}, {9, 10}, {10, 11}};
  Track::LineView all;
  all.first_index = -1;
  all.last_index = 100;
  Track::LineView map;
  map.mode = 1;
  map.point = origin;
  map.extent = 100;
  for (const Track::LineView& view : {all, map}) {
    Collector got;
    ASSERT_EQ(track.for_each_line(view, 8, &got), 6) << describe(view);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(got.segments[k].from.index, want[k].first) << describe(view) << ", segment " << k;
      EXPECT_EQ(got.segments[k].to.index, want[k].second) << describe(view) << ", segment " << k;
    }
  }
  // With a budget of 12 nothing needs thinning: every segment of level 0 and the one to the end.
  Collector got;
  EXPECT_EQ(track.for_each_line(all, 12, &got), 12);
}

TEST(LineWalk, RunsAreThinnedToTheBudget) {
  // A track whose coarsest fitting level has more visible points than three quarters of the
  // budget: the walk stops there and thins the runs of the pass it made.
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  append_all(track, random_walk(13, 20000, 1.5, 4));
  const std::vector<Track::LinePoint> points = level0_points(track);
  Track::LineView all;
  all.first_index = -1;
  all.last_index = static_cast<std::int32_t>(points.size());
  for (std::int32_t limit : {10, 37, 100, 500, 2000}) {
    Collector got;
    const std::int32_t delivered = track.for_each_line(all, limit, &got);
    expect_sound_walk(points, got.segments, delivered, limit, "limit " + std::to_string(limit));
    EXPECT_GT(delivered, 0) << "limit " << limit;
  }
}

// A long trip seen through a window over part of its ground must show at least what a short trip
// over the same ground shows: the long trip starts its walk at a much coarser level, and a window
// that sees little of that level must still refine down to the detail the short trip starts with.
TEST(LineWalk, AWindowOnALongTripShowsTheDetailOfAShortTripOverTheSameGround) {
  MemoryDir dir;
  // The ground: a wandering hour over a ski area, about 1.5 km across, and then the way out to the
  // north. The short trip ends 5 km out, beyond every window below; the long trip goes on for 300
  // km. Their first points' levels are the same.
  const std::vector<GPSPoint> ground = random_walk(31, 3000, 1, 6);
  std::vector<GPSPoint> way_out;
  GPSPoint p = ground.back();
  for (int k = 0; k < 60000; ++k) {
    p = montaro::testing::moved(p, 5, 0.5 * std::sin(k * 0.01));
    way_out.push_back(p);
  }
  Track short_trip(track_base(dir.path(), "short"));
  Track long_trip(track_base(dir.path(), "long"));
  append_all(short_trip, ground);
  append_all(short_trip, std::vector<GPSPoint>(way_out.begin(), way_out.begin() + 1000));
  append_all(long_trip, ground);
  append_all(long_trip, way_out);
  const std::vector<Track::LinePoint> long_points = level0_points(long_trip);
  const auto n = static_cast<std::int32_t>(ground.size());
  // The long trip's walks start five levels above the short trip's.
  ASSERT_GT(long_trip.level_count(8), 500);
  ASSERT_LT(short_trip.level_count(5), 500);

  const GPSPoint middle = ground[ground.size() / 2];
  const struct Case {
    const char* name;
    std::int32_t mode;
    GPSPoint centre;
    double extent;  // mode 1: half-width in metres; the scale is that of a 500-pixel map
    std::int32_t first, last;  // mode 0
    std::int32_t limit;
  } cases[] = {
      {"the whole ground on the map", 1, middle, 1500, 0, 0, 500},
      {"a zoomed-in map of its middle", 1, middle, 300, 0, 0, 500},
      {"a close-up of its start", 1, ground[40], 60, 0, 0, 500},
      {"a map of its end, where the long trip goes on", 1, ground[ground.size() - 200], 400, 0, 0, 500},
      {"the whole ground on a profile", 0, {}, 0, -1, n, 480},
      {"a profile of its middle third", 0, {}, 0, n / 3, 2 * n / 3, 480},
      {"a profile of a few minutes", 0, {}, 0, 1200, 1500, 960},
      {"a profile of its last quarter hour", 0, {}, 0, n - 900, n, 480},
  };
  for (const Case& c : cases) {
    Track::LineView view;
    view.mode = c.mode;
    view.point = c.centre;
    view.extent = c.extent;
    view.scale = 2 * c.extent / 500;
    view.first_index = c.first;
    view.last_index = c.last;
    Collector from_short, from_long;
    const std::int32_t short_count = short_trip.for_each_line(view, c.limit, &from_short);
    const std::int32_t long_count = long_trip.for_each_line(view, c.limit, &from_long);
    expect_sound_walk(long_points, from_long.segments, long_count, c.limit, c.name);
    ASSERT_GT(short_count, 20) << c.name;
    EXPECT_GE(long_count, short_count) << c.name;
    // And the detail lies where the short trip's does: on the same ground.
    ASSERT_FALSE(from_long.segments.empty()) << c.name;
    EXPECT_LE(from_long.segments.front().from.index, from_short.segments.front().from.index + 64) << c.name;
    const auto on_ground = [n](const std::vector<Segment>& segments) {
      return std::count_if(segments.begin(), segments.end(), [n](const Segment& s) { return s.to.index < n; });
    };
    EXPECT_GE(on_ground(from_long.segments), on_ground(from_short.segments)) << c.name;
  }
}

TEST(LineWalk, CorruptIndexRecordsCannotMakeTheWalkRunAway) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  const std::vector<GPSPoint> walk = random_walk(99, 20000, 0.5, 6);
  std::mt19937 rng(17);
  for (int round = 0; round < 6; ++round) {
    {
      Track track(base);
      if (round == 0) append_all(track, walk);
    }
    // Garbage over many index records of every level, the last records left sound.
    for (int level = 1; level < Track::levels; ++level) {
      const std::uintmax_t size = std::filesystem::file_size(level_file(base, level));
      if (size < 2 * Track::index_record_size) continue;
      std::fstream f(level_file(base, level), std::ios::in | std::ios::out | std::ios::binary);
      for (int k = 0; k < 40; ++k) {
        const std::uintmax_t at = rng() % (size - Track::index_record_size);
        const std::uint32_t garbage[] = {static_cast<std::uint32_t>(rng()), 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        f.seekp(static_cast<std::streamoff>(at));
        f.write(reinterpret_cast<const char*>(&garbage[rng() % 4]), 4);
      }
    }
    Track track(base);
    const std::int32_t n = track.level_count(0);
    for (int trial = 0; trial < 50; ++trial) {
      Track::LineView view = random_view(rng, walk, trial % 2 == 0);
      if (view.mode == 1) view.scale = std::pow(2.0, std::uniform_real_distribution<double>(-1, 20)(rng));
      const std::int32_t limit = 1 + static_cast<std::int32_t>(rng() % 1000);
      Collector got;
      const std::int32_t delivered = track.for_each_line(view, limit, &got);
      ASSERT_LE(delivered, limit);
      ASSERT_EQ(delivered, static_cast<std::int32_t>(got.segments.size()));
      ASSERT_EQ(n, track.level_count(0));
    }
  }
}

TEST(LineWalk, WindowsAtThePoleAndOfTheWholeWorldSeeEverything) {
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  append_all(track, random_walk(4, 300, 1, 10, make_point(89.95, 0, 2800)));
  const std::vector<Track::LinePoint> points = level0_points(track);
  // Half-widths that do not fit 32 bits are held at the largest value, so these windows see all.
  const struct {
    double latitude, extent;
  } windows[] = {{90, 1e5}, {89.999999, 1e5}, {90, 1e300}, {-90, 1e300}, {0, 2.5e7}, {0, 1e300}};
  for (const auto& w : windows) {
    Track::LineView view;
    view.mode = 1;
    view.point = make_point(w.latitude, 0);
    view.extent = w.extent;
    Collector got;
    // Every segment of the track and the one to the end marker.
    EXPECT_EQ(track.for_each_line(view, 500, &got), static_cast<std::int32_t>(points.size()))
        << "latitude " << w.latitude << " extent " << w.extent;
  }
}

}  // namespace
