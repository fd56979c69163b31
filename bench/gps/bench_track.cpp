// The track store's costs: points appended per second, a repair of 100,000 points, the line walk
// of one map window over tracks of 8,640, 86,400 and 864,000 points (up to 24 hours at 10 Hz), and
// how many trips can keep their twenty level files open before and after the open-file limit is
// raised.
//
// The walk's cost should not grow with the track's length for a fixed window: the walk starts at
// the coarsest level that fits its budget, so the 864,000-point walks should cost at most about
// twice the 8,640-point ones. Two kinds of track: laps of one ski-area loop that the window shows
// whole, and a track that leaves the window, which shows only its start.
//
// Tracks are written to MONTARO_BENCH_DIR when it is set, else to memory (/dev/shm) where there is
// one, so that building them does not wait for a disk; the append benchmark writes to the
// temporary folder, as a trip on disk does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/support/Scratch.h"
#include "bench/support/TrackPoints.h"
#include "gps/Track.h"
#include "platform/process/OpenFiles.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;
using montaro::bench::at;
using montaro::bench::Scratch;
using montaro::bench::loop_point;
using montaro::bench::noise;

Scratch& memory_scratch() {
  static Scratch s(true);
  return s;
}

// A track that keeps going, 1.2 m a point, its heading wandering slowly.
GPSPoint outbound_point(std::uint64_t k) {
  static std::vector<GPSPoint> points;
  static double north = 0, east = 0, heading = 0.4;
  while (points.size() <= k) {
    const std::uint64_t i = points.size();
    points.push_back(at(north, east, 1500 + 0.01 * static_cast<double>(i % 1000), i));
    heading += 0.02 * noise(i);
    north += 1.2 * std::cos(heading);
    east += 1.2 * std::sin(heading);
  }
  return points[k];
}

// One track of each kind and length, built once.
gps::Track* track_of(const std::string& kind, std::int64_t n) {
  static std::map<std::string, std::unique_ptr<gps::Track>> tracks;
  const std::string name = kind + std::to_string(n);
  auto& track = tracks[name];
  if (!track) {
    auto made = std::make_unique<gps::Track>(memory_scratch().base(name));
    for (std::int64_t k = 0; k < n; ++k) {
      const auto i = static_cast<std::uint64_t>(k);
      if (!made->append_fix(POSITION, kind == "loop" ? loop_point(i) : outbound_point(i))) return nullptr;
    }
    if (made->level_count(0) != n) return nullptr;
    track = std::move(made);
  }
  return track.get();
}

class CountSegments : public gps::Track::LineProcessor {
 public:
  void process(const gps::Track::LinePoint&, const gps::Track::LinePoint&) override { ++segments; }
  std::int64_t segments = 0;
};

// The map's window: 500 segments at most, 500 pixels across.
void walk(benchmark::State& state, const std::string& kind, const gps::Track::LineView& view) {
  gps::Track* track = memory_scratch().ok() ? track_of(kind, state.range(0)) : nullptr;
  if (!track) {
    state.SkipWithError("cannot build the track");
    return;
  }
  std::int64_t segments = 0;
  for (auto _ : state) {
    CountSegments count;
    benchmark::DoNotOptimize(track->for_each_line(view, 500, &count));
    segments = count.segments;
  }
  state.counters["points"] = static_cast<double>(state.range(0));
  state.counters["segments"] = static_cast<double>(segments);
}

void BM_LineWalkLoopWindow(benchmark::State& state) {
  gps::Track::LineView view;
  view.mode = 1;
  view.point = at(0, 0, 0, 0);  // the loop's centre
  view.extent = 2000;
  view.scale = 2 * view.extent / 500;
  walk(state, "loop", view);
}
BENCHMARK(BM_LineWalkLoopWindow)->Arg(8640)->Arg(86400)->Arg(864000)->Unit(benchmark::kMicrosecond);

void BM_LineWalkWindowAtTheStart(benchmark::State& state) {
  gps::Track::LineView view;
  view.mode = 1;
  view.point = outbound_point(4320);  // the middle of the first 8,640 points
  view.extent = 5500;
  view.scale = 2 * view.extent / 500;
  walk(state, "outbound", view);
}
BENCHMARK(BM_LineWalkWindowAtTheStart)->Arg(8640)->Arg(86400)->Arg(864000)->Unit(benchmark::kMicrosecond);

void BM_LineWalkProfileOfTheLastHour(benchmark::State& state) {
  // The profile pages: an index window over the last 36,000 points (one hour at 10 Hz).
  gps::Track::LineView view;
  view.first_index = static_cast<std::int32_t>(std::max<std::int64_t>(0, state.range(0) - 36000));
  view.last_index = static_cast<std::int32_t>(state.range(0));
  walk(state, "loop", view);
}
BENCHMARK(BM_LineWalkProfileOfTheLastHour)->Arg(86400)->Arg(864000)->Unit(benchmark::kMicrosecond);

void BM_AppendPoints(benchmark::State& state) {
  Scratch disk(false);
  if (!disk.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  auto track = std::make_unique<gps::Track>(disk.base("append"));
  std::uint64_t k = 0;
  for (auto _ : state) {
    if (!track->append_fix(POSITION, loop_point(k++))) {
      state.SkipWithError("append failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(k));
  state.counters["points_per_second"] = benchmark::Counter(static_cast<double>(k), benchmark::Counter::kIsRate);
}
// Real time: the flushes wait for the disk.
BENCHMARK(BM_AppendPoints)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A repair of a 100,000-point track on the temporary folder's disk: the coarse levels are rebuilt
// from level 0 and reach the medium once, at the end, not at every filled buffer.
void BM_RebuildLevels(benchmark::State& state) {
  Scratch disk(false);
  if (!disk.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  gps::Track track(disk.base("rebuild"));
  for (std::uint64_t k = 0; k < static_cast<std::uint64_t>(state.range(0)); ++k) {
    if (!track.append_fix(POSITION, outbound_point(k))) {
      state.SkipWithError("append failed");
      return;
    }
  }
  for (auto _ : state) {
    if (!track.rebuild_levels()) {
      state.SkipWithError("rebuild failed");
      break;
    }
  }
  state.counters["points_per_second"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
// Real time: the flushes wait for the disk.
BENCHMARK(BM_RebuildLevels)->Arg(100000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Opens trips until one cannot open every level file; at most `cap`.
std::int64_t trips_that_open(const Scratch& folder, std::int64_t cap) {
  std::vector<std::unique_ptr<gps::Track>> open;
  while (static_cast<std::int64_t>(open.size()) < cap) {
    auto t = std::make_unique<gps::Track>(folder.base("trip" + std::to_string(open.size())));
    if (!t->is_open()) break;
    open.push_back(std::move(t));
  }
  return static_cast<std::int64_t>(open.size());
}

void BM_TripsThatCanBeOpen(benchmark::State& state) {
  // The trips a user keeps, each with 36,800 octets of buffers; counted up to this many.
  constexpr std::int64_t cap = 4000;
  struct rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  for (auto _ : state) {
    Scratch folder(true);
    // As a desktop session starts programs: a soft limit of 1024.
    struct rlimit usual = saved;
    usual.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &usual);
    state.counters["trips_at_1024"] = static_cast<double>(trips_that_open(folder, cap));
    const std::uint64_t raised = platform::process::raise_open_file_limit();
    state.counters["raised_limit"] = static_cast<double>(raised);
    state.counters["trips_raised"] = static_cast<double>(trips_that_open(folder, cap));
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
}
BENCHMARK(BM_TripsThatCanBeOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
