// The program's own costs, in-process under the headless window session with the program tests'
// driver (tests/app/AppDriver.h):
// - BM_StartUp/N: from the start to the first wait for input (the main form built and laid out, the
//   document's first updates done, the receiver form shown over it) with N stored trips of about
//   3,600 points each (one hour at one fix per second). Goal: 200 trips cost at most twice no trip.
// - BM_TimerTick/...: one 0.1 s tick of the main form's timer with the loop's work after it (the
//   repaints it causes), while idle, while a driver delivers one fix per tick, and while that fix
//   also goes into a recording trip of an hour or of a day, on the first page, the map page and the
//   altitude profile (a day-long trip must not make a tick dearer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/MainForm.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "platform/clock/Clock.h"
#include "tests/app/AppDriver.h"
#include "tests/app/SkiDay.h"

namespace {

namespace fs = std::filesystem;
using montaro::testing::AppDriver;

// A receiver that has one new fix whenever the program's clock moved on by a tick: a walk north-east
// at 5 m/s over a ski slope, one fix per 100 ms of the fake clock.
class TickDriver final : public gps::Driver {
 public:
  GPSState state() const override { return POSITION; }
  std::int32_t queued_fix_count() const override { return platform::monotonic_ms() >= m_next_ms ? 1 : 0; }
  std::optional<gps::QueuedFix> pop_fix() override {
    const std::uint64_t now = platform::monotonic_ms();
    if (now < m_next_ms) return std::nullopt;
    m_next_ms = now + 100;
    ++m_count;
    gps::QueuedFix fix;
    fix.state = POSITION;
    fix.point.latitude = 47.0 + m_count * 3.2e-5;
    fix.point.longitude = 11.0 + m_count * 4.7e-5;
    fix.point.height = 1500.0 + 30.0 * std::sin(m_count / 200.0);
    fix.point.speed = 5.0;
    fix.point.course = 0.8;
    fix.point.satellites = 8;
    return fix;
  }
  GPSPoint current_fix() const override { return {}; }
  std::vector<Satellite> satellites() const override { return {}; }

 private:
  std::uint64_t m_next_ms = 0;
  long m_count = 0;
};

// A generated day of `minutes` as a stored trip, made once per length by the tools the program
// ships with, in a folder of this process removed at its exit.
const fs::path& generated_trip(int minutes) {
  static const fs::path folder = [] {
    const fs::path f = fs::temp_directory_path() / ("montaro-bench-trip-" + std::to_string(::getpid()));
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("montaro-bench-trip-" + std::to_string(::getpid()))); });
    return f;
  }();
  static std::map<int, fs::path> made;
  auto [it, fresh] = made.try_emplace(minutes, folder / ("T" + std::to_string(minutes) + ".stat"));
  if (fresh && !montaro::testing::write_ski_day(folder, "T" + std::to_string(minutes), minutes, 1)) std::abort();
  return it->second;
}

// Copies of a generated trip (its statistics file and every level) as Trip000, Trip001... in the
// program's trip folder.
void store_trips(const AppDriver& app, int count, int minutes = 60) {
  const fs::path into = app.folder() / "documents" / "My Montaro";
  fs::create_directories(into);
  const fs::path stat = generated_trip(minutes);
  const std::string base = stat.stem().string() + ".";
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Trip%03d", i);
    fs::copy_file(stat, into / (std::string(name) + ".stat"));
    for (const auto& entry : fs::directory_iterator(stat.parent_path())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(base, 0) != 0 || entry.path().extension() == ".stat") continue;
      fs::copy_file(entry.path(), into / (name + file.substr(base.size() - 1)));
    }
  }
}

void BM_StartUp(benchmark::State& state) {
  AppDriver app;
  store_trips(app, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    app.start();
    state.PauseTiming();
    const std::size_t trips = app.ui([] { return Document::instance()->statistics().size(); });
    if (trips != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the stored trips were not all found");
    app.request_close();
    if (app.wait_exit() != 0) state.SkipWithError("the program did not end with 0");
    state.ResumeTiming();
  }
  state.counters["trips"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

enum class Load { idle, fix, recording };

// Args: the load; the page shown (0 speedometer and trips, 1 map, 2 altitude profile); the length of
// the stored trip that records, in minutes (a longer trip must not cost more per tick).
void BM_TimerTick(benchmark::State& state) {
  const Load load = static_cast<Load>(state.range(0));
  const wchar_t* const pages[] = {L"menuRideView", L"menuTrackView", L"menuAltitudeView"};
  const wchar_t* page = pages[state.range(1)];
  AppDriver app;
  if (load == Load::recording) store_trips(app, 1, static_cast<int>(state.range(2)));
  app.start();
  // The receiver form that a first start shows goes; the main form runs on its own.
  app.ui([] {
    if (skinner::Form* top = skinner::Form::current_modal(); top && !dynamic_cast<app::MainForm*>(top)) top->close();
  });
  app.advance(100);
  app.ui([load, page] {
    for (skinner::Form* f : skinner::Form::all_forms())
      if (auto* form = dynamic_cast<app::MainForm*>(f)) {
        if (load != Load::idle) form->set_driver(std::make_unique<TickDriver>());
        form->on_command(page);
      }
    if (load == Load::recording) Document::instance()->statistics().front()->resume();
  });
  constexpr std::uint64_t ticks = 600;  // one minute of the program's time per measurement
  for (auto _ : state) app.advance(ticks * 100);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ticks));
  app.request_close();
  if (app.wait_exit() != 0) state.SkipWithError("the program did not end with 0");
}
BENCHMARK(BM_TimerTick)
    ->ArgNames({"load", "page", "trip_minutes"})
    ->Args({static_cast<int>(Load::idle), 0, 0})
    ->Args({static_cast<int>(Load::fix), 0, 0})
    ->Args({static_cast<int>(Load::recording), 0, 60})
    ->Args({static_cast<int>(Load::recording), 0, 1440})
    ->Args({static_cast<int>(Load::recording), 1, 60})
    ->Args({static_cast<int>(Load::recording), 1, 1440})
    ->Args({static_cast<int>(Load::recording), 2, 60})
    ->Args({static_cast<int>(Load::recording), 2, 1440})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
