// What a grid costs per scroll step and paint: the layout and the painter touch only the visible
// rows, so a list of 100,000 rows should scroll and paint as fast as one of 100. Each case
// scrolls by a wheel step (or jumps through the rows), lays the grid out and paints it.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/window/Headless.h"
#include "tools/skinc/Commands.h"
#include "ui/Canvas.h"
#include "ui/Form.h"
#include "ui/Properties.h"
#include "ui/SkinHost.h"

#include "bench/support/PlainSkinHost.h"
#include "ui/widgets/Grid.h"

namespace {

using skinner::Point;

using Host = montaro::bench::PlainSkinHost;

// Three columns of cells filled with a shade of their row.
class ListGrid : public skinner::ControlGrid, public skinner::GridSelectionStrategySingleRow {
 public:
  ListGrid(skinner::Container& owner, std::int32_t rows) : ControlGrid(owner, L"grid", from_skin), m_rows(rows) {}
  std::int32_t row_count() const override { return m_rows; }
  std::int32_t column_count() const override { return 3; }
  std::int32_t column_width(std::int32_t column) const override { return column == 0 ? 60 : -1; }
  void paint_cell(std::int32_t, std::int32_t row, skinner::Canvas& canvas, Point at, Point size, bool selected,
                  bool) override {
    const auto shade = static_cast<std::uint8_t>(row * 37);
    canvas.fill_rect(at, size, selected ? skinner::Color{0, 0, 200, 255} : skinner::Color{shade, shade, shade, 255});
    ++cells;
  }
  std::int64_t cells = 0;

 private:
  std::int32_t m_rows;
};

struct Scene {
  explicit Scene(std::int32_t rows) {
    skinc::Diagnostics diagnostics;
    const auto image = skinc::compile_source(
        R"(<skin name="B"><resolution width="240" height="320"/><form name="F"><pair key="Size" x="240" y="268"/>
           <control name="grid" type="Grid"><int key="ItemHeight">20</int></control></form></skin>)",
        "bench.xml", false, diagnostics);
    properties = skinner::Properties::create_from_image(host, *image, L"bench.skin", {240, 320});
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
    grid = std::make_unique<ListGrid>(*form, rows);
    static_cast<skinner::Control&>(*grid).load();
    static_cast<skinner::Control&>(*grid).set_bounds(Point{0, 0}, Point{240, 268});
  }
  void paint() {
    skinner::CanvasImpl impl(surface, Point{}, Point{240, 268});
    skinner::Canvas canvas(impl);
    grid->paint(canvas, Point{}, Point{240, 268});
  }
  platform::window::TestDriver driver;
  Host host;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<ListGrid> grid;
  platform::gfx::Surface surface{240, 268};
};

void BM_GridWheelScrollAndPaint(benchmark::State& state) {
  Scene scene(static_cast<std::int32_t>(state.range(0)));
  skinner::Control& control = *scene.grid;
  int direction = -1;
  for (auto _ : state) {
    if (!control.on_wheel(Point{100, 100}, direction) || scene.grid->get_top_row() == 0) direction = -direction;
    control.set_bounds(Point{0, 0}, Point{240, 268});
    scene.paint();
  }
  state.counters["cells"] = double(scene.grid->cells) / double(state.iterations());
}
BENCHMARK(BM_GridWheelScrollAndPaint)->Arg(100)->Arg(100000);

void BM_GridKeyJumpAndPaint(benchmark::State& state) {
  Scene scene(static_cast<std::int32_t>(state.range(0)));
  skinner::Control& control = *scene.grid;
  bool to_end = true;
  for (auto _ : state) {
    // End and Home jump over every row; the pending scroll applies at the next layout.
    control.on_key_down(to_end ? skinner::key::end : skinner::key::home);
    to_end = !to_end;
    control.set_bounds(Point{0, 0}, Point{240, 268});
    scene.paint();
  }
  state.counters["cells"] = double(scene.grid->cells) / double(state.iterations());
}
BENCHMARK(BM_GridKeyJumpAndPaint)->Arg(100)->Arg(100000);

}  // namespace
