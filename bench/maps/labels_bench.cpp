// The labels layer of the map with a large store: most labels lie far outside the view and are
// passed over by their coordinates before any projecting, so a paint costs about what the labels
// in view cost, whatever the store's size. Each case has the same 100 labels in view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>

#include "bench/support/PlainSkinHost.h"
#include "maps/IconsCollection.h"
#include "maps/Labels.h"
#include "maps/MapOverlays.h"
#include "platform/graphics/Surface.h"
#include "platform/image/Image.h"
#include "platform/window/Headless.h"
#include "tools/skinc/Commands.h"
#include "ui/Canvas.h"
#include "ui/Form.h"

namespace {

namespace pw = platform::window;
namespace gfx = platform::gfx;
using skinner::Point;

// Holds what one labels paint needs, built in dependency order: the skin's properties need the
// host, the form needs the properties, and the layer keeps pointers to `follow` and `labels`.
struct Scene {
  explicit Scene(int total, int in_view) {
    folder = std::filesystem::temp_directory_path() / ("montaro-bench-icons-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto png = platform::image::encode_png(gfx::Surface(16, 16, gfx::make_pixel(200, 30, 40)));
    std::ofstream(folder / "pin.bmp", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                              static_cast<std::streamsize>(png.size()));
    icons = std::make_unique<IconsCollection>(folder.wstring());

    skinc::Diagnostics diagnostics;
    const auto image = skinc::compile_source(
        R"(<skin name="B"><resolution width="240" height="320"/><form name="F"><pair key="Size" x="240" y="268"/>
           <control name="Labels"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="268"/></control>
           </form></skin>)",
        "bench.xml", false, diagnostics);
    properties = skinner::Properties::create_from_image(host, *image, L"bench.skin", {240, 320});
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
    layer = std::make_unique<skinner::ControlMapLabels>(*form, L"Labels", skinner::Control::from_skin, &follow, &labels);
    form->load();
    // The anchor 120, 134 is the middle of the 240 by 268 area, so the centre set next lies
    // mid-view.
    follow.set_screen(0, 0, 120, 134, 240, 268);
    follow.set_centre(83, 55);
    follow.set_scale(20);  // 4.8 km across

    // The fixed seed and two draws per label make the first `in_view` labels identical in every
    // case, whatever `total` is.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < total; ++i) {
      Label l;
      l.icon = L"pin";
      l.name = L"label";
      if (i < in_view) {
        // Keeps these labels inside the view: at latitude 55 half of 0.07 degrees is about 2.2 km,
        // within the 2.4 km half-width, and half of 0.045 is about 2.5 km, within 2.68 km.
        l.point.longitude = 83 + (unit(rng) - 0.5) * 0.07;
        l.point.latitude = 55 + (unit(rng) - 0.5) * 0.045;
      } else {
        l.point.longitude = unit(rng) * 360 - 180;
        // The arcsine spreads labels evenly over the sphere's area instead of crowding the poles:
        // a draw of 0.5 gives latitude 0, 0.75 gives 30.
        l.point.latitude = std::asin(2 * unit(rng) - 1) * 57.29577951308232;
      }
      labels.append(l);
    }
  }
  // The layer goes before the form it was built on, and the icons before their folder is deleted.
  // The error code keeps a failed removal from throwing out of the destructor.
  ~Scene() {
    layer.reset();
    form.reset();
    icons.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  pw::TestDriver driver;
  montaro::bench::PlainSkinHost host;
  std::unique_ptr<IconsCollection> icons;
  std::unique_ptr<skinner::Properties> properties;
  atlas::engine::TransformationFollow follow;
  Labels labels{L""};
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<skinner::ControlMapLabels> layer;
};

void BM_LabelsLayerPaint(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), 100);
  gfx::Surface surface(240, 268, gfx::make_pixel(250, 250, 250));
  skinner::CanvasImpl impl(surface, Point{0, 0}, Point{240, 268});
  skinner::Canvas canvas(impl);
  for (auto _ : state) scene.layer->paint(canvas, Point{0, 0}, Point{240, 268});
  state.counters["labels"] = double(state.range(0));
  state.counters["in_view"] = 100;
  // Counts stored labels, not drawn ones, so the item rate climbs with the store if a paint's time
  // stays level; compare time per iteration instead.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// With 100 every label is in view, the baseline; 10000 adds 9,900 scattered over the globe.
BENCHMARK(BM_LabelsLayerPaint)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace


