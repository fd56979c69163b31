// What a form costs per message: every paint lays the whole form out and paints the dirty part;
// every timer tick walks every control; every pointer move hit-tests the children from the top.
// Forms hold a few dozen controls, so the numbers are per form of that many.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/window/Headless.h"
#include "tools/skinc/Commands.h"
#include "ui/Canvas.h"
#include "ui/Form.h"
#include "ui/Properties.h"
#include "ui/SkinHost.h"

#include "bench/support/PlainSkinHost.h"

namespace {

namespace pw = platform::window;
using skinner::Point;

using Host = montaro::bench::PlainSkinHost;

class Block : public skinner::Control {
 public:
  explicit Block(skinner::Container& owner) : Control(owner, L"", without_kind) {}
  void paint(skinner::Canvas& canvas, Point, Point) override {
    ++paints;
    canvas.fill_rect(position(), size(), {90, 90, 90, 255});
  }
  int paints = 0;
  void on_timer(std::uintptr_t) override { ++ticks; }
  int ticks = 0;
};

struct Scene {
  explicit Scene(int controls) {
    skinc::Diagnostics diagnostics;
    const auto image = skinc::compile_source(
        R"(<skin name="B"><resolution width="240" height="320"/><form name="F"><pair key="Size" x="240" y="268"/>
           <int key="StartPosition">3</int></form></skin>)",
        "bench.xml", false, diagnostics);
    properties = skinner::Properties::create_from_image(host, *image, L"bench.skin", {240, 320});
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
    for (int i = 0; i < controls; ++i) blocks.push_back(std::make_unique<Block>(*form));
    form->load();
    // Loading resets what the skin gives no value for; the places are set afterwards.
    for (int i = 0; i < controls; ++i) {
      const int column = i % 4, row = i / 4;
      blocks[i]->set_design(Point{column * 60, row * 20}, Point{58, 18});
      blocks[i]->set_anchors(skinner::AnchorMode::RATIO, skinner::AnchorMode::MIN_SIDE);
    }
    form->invalidate_rect(Point{}, form->window_size());
    driver.run_until_idle();
  }
  pw::TestDriver driver;
  Host host;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<skinner::Form> form;
  std::vector<std::unique_ptr<Block>> blocks;
};

void BM_PaintWholeForm(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.form->invalidate_rect(Point{}, scene.form->window_size());
    pw::update_window(scene.form->window());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintWholeForm)->Arg(10)->Arg(50);

void BM_PaintOneControl(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.blocks.front()->invalidate();
    pw::update_window(scene.form->window());  // lays out every control, paints one
  }
  state.counters["paints"] = double(scene.blocks.front()->paints) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintOneControl)->Arg(10)->Arg(50);

void BM_TimerTick(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.blocks.back()->start_timer(0.1);
  const std::uintptr_t id = scene.blocks.back()->timer_id();
  for (auto _ : state) pw::send_message(scene.form->window(), pw::WM_TIMER, id, 0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimerTick)->Arg(10)->Arg(50);

void BM_PointerMove(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const Point p{(i * 7) % 240, (i * 13) % 268};
    ++i;
    pw::send_message(scene.form->window(), pw::WM_MOUSEMOVE, 0, pw::point_to_lparam(p));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointerMove)->Arg(10)->Arg(50);

}  // namespace
