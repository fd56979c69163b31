// A redraw of the profile page's graph (the walk over the document's window, the values read back,
// the lines and the cursor painted) at 240 pixels across, for a trip of 3,600 points and one of
// 864,000 (24 hours at 10 Hz), each shown whole. The walk reads at most two points per pixel
// column, so both should cost about the same (within 2x) and give the same number of vertices.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/ProfileWidgets.h"
#include "bench/support/PlainSkinHost.h"
#include "bench/support/TrackPoints.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "platform/window/Headless.h"
#include "tests/document/ProgramFolder.h"
#include "tools/skinc/Commands.h"
#include "ui/Canvas.h"
#include "ui/Form.h"
#include "ui/Properties.h"

namespace {

namespace gfx = platform::gfx;
using skinner::Point;

constexpr int width = 240, height = 120;

// The trip's track files, written once per length into a program folder of their own.
struct Trip {
  explicit Trip(std::int64_t n) {
    const std::filesystem::path trips = folder / "Documents" / "My Montaro";
    std::filesystem::create_directories(trips);
    path = montaro::testing::ProgramFolder::wide(trips / ("trip" + std::to_string(n) + ".stat"));
    gps::Track track(Statistic::track_path(path));
    for (std::int64_t k = 0; k < n; ++k)
      if (!track.append_fix(POSITION, montaro::bench::loop_point(static_cast<std::uint64_t>(k)))) return;
    built = track.level_count(0) == n;
  }
  montaro::testing::ProgramFolder folder;
  std::wstring path;
  bool built = false;
};

struct Scene {
  explicit Scene(Trip& trip) {
    document = std::make_unique<Document>(host);
    document->statistics().push_back(std::make_unique<Statistic>(trip.path, document->trip_settings()));
    document->select_statistic(0);  // the whole trip in the window
    skinc::Diagnostics diagnostics;
    const auto image = skinc::compile_source(
        R"(<skin name="B"><resolution width="240" height="320"/><form name="F"><pair key="Size" x="240" y="268"/>
           <control name="Track"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="120"/>
             <color key="Track" r="20" g="89" b="179"/></control></form></skin>)",
        "bench.xml", false, diagnostics);
    properties = skinner::Properties::create_from_image(host, *image, L"bench.skin", {240, 320});
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
    graph = std::make_unique<app::ControlAltitudeTrack>(*form, L"Track", skinner::Control::from_skin);
    form->load();
    driver.run_until_idle();
    graph->set_bounds(Point{0, 0}, Point{width, height});
    graph->set_track(&document->current_statistic()->track());
  }
  ~Scene() {
    graph.reset();
    form.reset();
    document.reset();
  }
  platform::window::TestDriver driver;
  montaro::bench::PlainSkinHost host;
  std::unique_ptr<Document> document;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<app::ControlAltitudeTrack> graph;
};

Trip& trip_of(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<Trip>> trips;
  auto& trip = trips[n];
  if (!trip) trip = std::make_unique<Trip>(n);
  return *trip;
}

void BM_ProfileRedraw(benchmark::State& state) {
  Trip& trip = trip_of(state.range(0));
  if (!trip.built) {
    state.SkipWithError("cannot build the track");
    return;
  }
  Scene scene(trip);
  gfx::Surface surface(width, height);
  skinner::CanvasImpl impl(surface, Point{0, 0}, Point{width, height});
  skinner::Canvas canvas(impl);
  for (auto _ : state) {
    scene.graph->rebuild();
    scene.graph->paint(canvas, Point{0, 0}, Point{width, height});
    benchmark::DoNotOptimize(surface.data());
  }
  state.counters["points"] = static_cast<double>(state.range(0));
  state.counters["vertices"] = static_cast<double>(scene.graph->points().size());
}
BENCHMARK(BM_ProfileRedraw)->Arg(3600)->Arg(864000)->Unit(benchmark::kMicrosecond);

}  // namespace


