// Cost per fix of a trip: updating all values of both sets, against appending the fix to the track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "document/Statistic.h"
#include "document/TripSettings.h"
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

}  // namespace
