// Throughput of the window system's queue (posted and sent messages per second) and the cost of
// composing the whole emulated screen.
#include <benchmark/benchmark.h>

#include "platform/graphics/Raster.h"
#include "platform/window/Headless.h"

namespace {

using namespace platform::window;
namespace gfx = platform::gfx;

// The window procedure captures count by reference, so the caller's variable has to stay alive for
// as long as WM_USER can reach the window. Only WM_USER is counted, and every message, counted or
// not, still goes on to def_window_proc.
Hwnd make_counter(long& count) {
  register_class(ClassInfo{L"Bench", 0, [&count](Hwnd h, MessageId m, WParam w, LParam l) -> LResult {
                             if (m == WM_USER) ++count;
                             return def_window_proc(h, m, w, l);
                           }});
  CreateParams p;
  p.class_name = L"Bench";
  p.style = WS_VISIBLE;
  return create_window(p);
}

void BM_PostAndDispatch(benchmark::State& state) {
  TestDriver driver;
  long count = 0;
  Hwnd w = make_counter(count);
  // Empties the queue of anything the window's creation left there, so the first timed pass
  // handles its own 100 messages only.
  driver.run_until_idle();
  Message m;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) post_message(w, WM_USER, static_cast<WParam>(i), 0);
    while (peek_message(m, Hwnd{}, 0, 0, true)) dispatch_message(m);
  }
  // The factor 100 is the length of the posting loop above; the two have to change together.
  state.SetItemsProcessed(state.iterations() * 100);
  benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_PostAndDispatch);

void BM_Send(benchmark::State& state) {
  TestDriver driver;
  long count = 0;
  Hwnd w = make_counter(count);
  // No peek loop is needed here: a sent message runs the window procedure before the call returns.
  for (auto _ : state) send_message(w, WM_USER, 0, 0);
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_Send);

void BM_FullScreenComposite(benchmark::State& state) {
  Config config;
  config.screen = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  TestDriver driver(config);
  long count = 0;
  Hwnd w = make_counter(count);
  // The window gets its solid fill once, before timing. The timed loop draws no pixels into it
  // again.
  PaintContext ctx = begin_paint(w);
  gfx::fill_rect(*ctx.surface, ctx.surface->bounds(), gfx::make_pixel(10, 120, 200));
  end_paint(w, ctx);
  BarButton left, right;
  left.text = L"Action";
  right.text = L"Menu";
  (void)create_menu_bar(w, BarStyle::soft_keys, {left, right});
  for (auto _ : state) {
    invalidate_rect(w);
    PaintContext p = begin_paint(w);  // marks the whole window changed
    end_paint(w, p);
    driver.session().present();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullScreenComposite)->Args({240, 320})->Args({480, 640});

}  // namespace
