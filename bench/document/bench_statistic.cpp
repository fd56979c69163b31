// Cost per fix of a trip: updating all values of both sets, against appending the fix to the track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "document/Statistic.h"
#include "document/TripSettings.h"
#include "gps/DriverNMEA.h"
#include "gps/FixFilter.h"
#include "platform/text/Text.h"

namespace {

// A folder of its own, removed at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-statistic-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::wstring file(const char* name) const { return platform::text::from_utf8((m_path / name).string()); }

 private:
  std::filesystem::path m_path;
};

// A skier going up and down, one fix a second, some 8 m apart.
GPSPoint fix_at(std::int64_t i) {
  GPSPoint p;
  p.latitude = 46.5 + static_cast<double>(i % 100000) * 0.00007;
  p.longitude = 9.8;
  p.height = 2000 + 300 * std::sin(static_cast<double>(i) / 200.0);
  p.speed = 8 + static_cast<double>(i % 5);
  p.date.set_date(2025, 3, 28);
  p.date.set_time(static_cast<int>(i / 3600 % 24), static_cast<int>(i / 60 % 60), static_cast<int>(i % 60));
  return p;
}

void BM_UpdateAllValuesOfBothSets(benchmark::State& state) {
  Folder folder;
  const document::FixedTripSettings settings;
  Statistic trip(folder.file("trip.stat"), settings);
  std::int64_t i = 0;
  for (auto _ : state) {
    const GPSPoint p = fix_at(i++);
    trip.update_values(POSITION, p, p.date);
  }
  benchmark::DoNotOptimize(trip.get(L"ValueTotalDistance").number());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateAllValuesOfBothSets);

void BM_TrackAppend(benchmark::State& state) {
  Folder folder;
  gps::Track track(folder.file("track"));
  std::int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(track.append_fix(POSITION, fix_at(i++)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackAppend);

// The whole feeding of a recording trip: track append and values.
void BM_ProcessPoint(benchmark::State& state) {
  Folder folder;
  const document::FixedTripSettings settings;
  Statistic trip(folder.file("trip.stat"), settings);
  trip.resume();
  std::int64_t i = 0;
  for (auto _ : state) {
    const GPSPoint p = fix_at(i++);
    trip.process_point(POSITION, p, p.date);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessPoint);

// The recorded ski day; empty when the data folder is absent.
const std::string& ski_day() {
  static const std::string bytes = [] {
    std::ifstream in(std::filesystem::path(MONTARO_SHARED_DATA) / "tracks" / "ski-day-7.nmea", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// The whole path of a recording day per fix, as trip-stats runs it: the bytes in port-sized chunks
// through the driver, each fix through the smart filter, into the trip's values and its track.
void BM_SkiDayPerFix(benchmark::State& state) {
  const std::string& bytes = ski_day();
  if (bytes.empty()) {
    state.SkipWithError("recorded data folder absent");
    return;
  }
  std::int64_t fixes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Folder folder;
      const document::FixedTripSettings settings;
      Statistic trip(folder.file("trip.stat"), settings);
      trip.resume();
      gps::DriverNMEA driver;
      FixFilter filter;
      auto take = [&] {
        while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) {
          ++fixes;
          filter.push(fix->point, 1);
          GPSPoint point;
          while (filter.pop(point)) trip.process_point(fix->state, point, point.date);
        }
      };
      state.ResumeTiming();
      for (std::size_t at = 0; at < bytes.size(); at += gps::receive_chunk_size) {
        driver.receive(bytes.data() + at, std::min(gps::receive_chunk_size, bytes.size() - at));
        take();
      }
      driver.end_of_input();
      take();
      state.PauseTiming();
      benchmark::DoNotOptimize(trip.get(L"ValueTotalDistance").number());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(fixes);
  state.counters["fixes"] = benchmark::Counter(static_cast<double>(fixes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SkiDayPerFix)->Unit(benchmark::kMillisecond);

// A reference for the time per fix above: 1,000 dependent integer steps (about 3,000 instructions)
// per item, to read that time as a rough instruction count where no counter is at hand.
void BM_ReferenceThousandSteps(benchmark::State& state) {
  std::uint64_t x = 1;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceThousandSteps);

}  // namespace
