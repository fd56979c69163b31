// The program's own costs, in-process under the headless window session with the program tests'
// driver (tests/app/AppDriver.h):
// - BM_StartUp/N: from the start to the first wait for input (the main form built and laid out, the
//   document's first updates done, the receiver form shown over it) with N stored trips of about
//   3,600 points each (one hour at one fix per second). Goal: 200 trips cost at most twice no trip.
// - BM_TimerTick/...: one 0.1 s tick of the main form's timer with the loop's work after it (the
//   repaints it causes), while idle, while a driver delivers one fix per tick, and while that fix
//   also goes into a recording trip.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/MainForm.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "platform/clock/Clock.h"
#include "tests/app/AppDriver.h"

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

// One hour of a generated day as a stored trip, made once by the tools the program ships with.
const fs::path& hour_trip() {
  static const fs::path trip = [] {
    const fs::path folder = fs::temp_directory_path() / ("montaro-bench-trip-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path stat = folder / "Hour.stat";
    const std::string command = std::string(MONTARO_DAYGEN) + " --duration 60 2>/dev/null | " + MONTARO_TRIP_STATS +
                                " - --stat '" + stat.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("montaro-bench-trip-" + std::to_string(::getpid()))); });
    return stat;
  }();
  return trip;
}

// Copies of the hour's trip (its statistics file and every level) as Trip000, Trip001... in the
// program's trip folder.
void store_trips(const AppDriver& app, int count) {
  const fs::path into = app.folder() / "documents" / "My Montaro";
  fs::create_directories(into);
  const fs::path stat = hour_trip();
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Trip%03d", i);
    fs::copy_file(stat, into / (std::string(name) + ".stat"));
    for (const auto& entry : fs::directory_iterator(stat.parent_path())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("Hour.", 0) != 0 || entry.path().extension() == ".stat") continue;
      fs::copy_file(entry.path(), into / (name + file.substr(4)));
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

void BM_TimerTick(benchmark::State& state) {
  const Load load = static_cast<Load>(state.range(0));
  AppDriver app;
  if (load == Load::recording) store_trips(app, 1);
  app.start();
  // The receiver form that a first start shows goes; the main form runs on its own.
  app.ui([] {
    if (skinner::Form* top = skinner::Form::current_modal(); top && !dynamic_cast<app::MainForm*>(top)) top->close();
  });
  app.advance(100);
  app.ui([load] {
    for (skinner::Form* f : skinner::Form::all_forms())
      if (auto* form = dynamic_cast<app::MainForm*>(f); form && load != Load::idle)
        form->set_driver(std::make_unique<TickDriver>());
    if (load == Load::recording) Document::instance()->statistics().front()->resume();
  });
  constexpr std::uint64_t ticks = 600;  // one minute of the program's time per measurement
  for (auto _ : state) app.advance(ticks * 100);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ticks));
  app.request_close();
  if (app.wait_exit() != 0) state.SkipWithError("the program did not end with 0");
}
BENCHMARK(BM_TimerTick)
    ->ArgName("idle0_fix1_recording2")
    ->Arg(static_cast<int>(Load::idle))
    ->Arg(static_cast<int>(Load::fix))
    ->Arg(static_cast<int>(Load::recording))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
