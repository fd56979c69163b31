// The map page's full redraw at 240x320: the map widget and its track layer over the whole screen,
// the track walked again (the line walk of the view) and every segment and the cursor painted, as
// after a zoom or a jump. Tracks of 8,640 and 864,000 points over the same ground (one lap and 100
// laps of a ski-area loop of 10 km), zoomed out (20 m a pixel: the whole loop in view) and zoomed in
// (2 m a pixel over a stretch of the loop). A redraw of the long track should cost at most about
// twice the short one's, and deliver at least as many segments. Beside them, a full-screen blit of
// the same size, measured in the same run, as the yardstick of one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/support/PlainSkinHost.h"
#include "bench/support/Scratch.h"
#include "bench/support/TrackPoints.h"
#include "gps/Track.h"
#include "maps/MapTrack.h"
#include "maps/MapWidget.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/Surface.h"
#include "platform/text/Text.h"
#include "platform/window/Headless.h"
#include "tools/skinc/Commands.h"
#include "ui/Canvas.h"
#include "ui/Form.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace pw = platform::window;
using montaro::bench::loop_point;
using skinner::Point;

constexpr int width = 240;
constexpr int height = 320;

// The tracks live in memory where there is room for them.
montaro::bench::Scratch& scratch() {
  static montaro::bench::Scratch s(true);
  return s;
}

gps::Track* loop_track(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<gps::Track>> tracks;
  auto& track = tracks[n];
  if (!track && scratch().ok()) {
    auto made = std::make_unique<gps::Track>(scratch().base("loop" + std::to_string(n)));
    for (std::int64_t k = 0; k < n; ++k)
      if (!made->append_fix(POSITION, loop_point(static_cast<std::uint64_t>(k)))) return nullptr;
    if (made->level_count(0) != n) return nullptr;
    track = std::move(made);
  }
  return track.get();
}

// The page's map and track layer on a headless form of the screen's size, drawn into a surface.
struct Page {
  Page() {
    skinc::Diagnostics diagnostics;
    const auto image = skinc::compile_source(
        R"(<skin name="B"><resolution width="240" height="320"/><form name="F"><pair key="Size" x="240" y="268"/>
           <control name="Map"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="320"/></control>
           <control name="Track"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="320"/>
             <color key="Track" r="20" g="89" b="179"/></control>
           </form></skin>)",
        "bench.xml", false, diagnostics);
    properties = skinner::Properties::create_from_image(host, *image, L"bench.skin", {width, height});
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
    map = std::make_unique<skinner::ControlMap>(*form, L"Map", skinner::Control::from_skin, &follow, nullptr);
    layer = std::make_unique<skinner::ControlMapTrack>(*form, L"Track", skinner::Control::from_skin, &follow);
    form->load();
    follow.set_screen(0, 0, width / 2, height / 2, width, height);
  }
  ~Page() {
    layer.reset();
    map.reset();
    form.reset();
  }
  pw::TestDriver driver;
  montaro::bench::PlainSkinHost host;
  std::unique_ptr<skinner::Properties> properties;
  atlas::engine::TransformationFollow follow;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<skinner::ControlMap> map;
  std::unique_ptr<skinner::ControlMapTrack> layer;
};

// range(0): the track's points; range(1): 0 zoomed out, 1 zoomed in.
void BM_MapPageRedraw(benchmark::State& state) {
  gps::Track* track = loop_track(state.range(0));
  if (!track) {
    state.SkipWithError("cannot build the track");
    return;
  }
  Page page;
  const bool zoomed_in = state.range(1) == 1;
  // Zoomed in: the loop's northern edge, where every lap passes.
  const GPSPoint centre = zoomed_in ? loop_point(0) : montaro::bench::at(0, 0, 0, 0);
  page.follow.set_centre(centre.longitude, centre.latitude);
  page.follow.set_scale(zoomed_in ? 2 : 20);
  gfx::Surface screen(width, height);
  skinner::CanvasImpl impl(screen, Point{0, 0}, Point{width, height});
  skinner::Canvas canvas(impl);
  for (auto _ : state) {
    gfx::fill_rect(screen, gfx::Rect{0, 0, width, height}, gfx::make_pixel(234, 239, 230));
    page.layer->set_track(track);  // the line walk of the view
    page.layer->paint(canvas, Point{0, 0}, Point{width, height});
    benchmark::DoNotOptimize(screen.at(width / 2, height / 2));
  }
  state.counters["points"] = static_cast<double>(state.range(0));
  state.counters["segments"] = static_cast<double>(page.layer->segments().size());
}
BENCHMARK(BM_MapPageRedraw)
    ->ArgNames({"points", "zoomed_in"})
    ->Args({8640, 0})
    ->Args({864000, 0})
    ->Args({8640, 1})
    ->Args({864000, 1})
    ->Unit(benchmark::kMicrosecond);

// One frame's worth of pixels: a 240x320 surface copied onto another.
void BM_FullScreenBlit(benchmark::State& state) {
  gfx::Surface from(width, height, gfx::make_pixel(234, 239, 230));
  gfx::Surface to(width, height);
  for (auto _ : state) {
    gfx::blit(to, gfx::Point{0, 0}, from, gfx::Rect{0, 0, width, height});
    benchmark::DoNotOptimize(to.at(width / 2, height / 2));
  }
}
BENCHMARK(BM_FullScreenBlit)->Unit(benchmark::kMicrosecond);

}  // namespace
