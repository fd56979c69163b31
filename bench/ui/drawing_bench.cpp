// The hot drawing operations on a device-sized back buffer: lines (on screen and far off it),
// blits and stretched blits, alpha-map blending, rotated drawing and text. Items processed are
// pixels (or lines, or characters), so the report reads per pixel or per call.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/font/Font.h"
#include "platform/graphics/Raster.h"
#include "ui/AlphaBitmap.h"

using namespace platform::gfx;

namespace {

constexpr int kWidth = 240, kHeight = 320;

// Fills the surface with a fixed pattern, so runs compare. The casts to eight bits wrap: at x = 40
// the first channel is 280 - 256 = 24. With alpha, x * 3 + y wraps in the same way, so a picture
// of 240x320 holds every alpha from 0 to 255, while one of 64x64 stops at 63 * 3 + 63 = 252.
Surface picture(int w, int h, bool with_alpha) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.at(x, y) = make_pixel(std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x ^ y), with_alpha ? std::uint8_t(x * 3 + y) : 0);
  return s;
}

void BM_LineOnScreen(benchmark::State& state) {
  Surface s(kWidth, kHeight);
  int i = 0;
  for (auto _ : state) {
    // The two ends move in opposite directions, so the slope changes with each call: from
    // (0,0)-(239,319) at i = 0 to (239,0)-(0,319) at i = 239. Every line spans all 320 rows and at
    // most 240 columns, which keeps the work per line alike.
    draw_line(s, Point{i % kWidth, 0}, Point{kWidth - 1 - i % kWidth, kHeight - 1}, 0x00FF0000);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines of ~320 pixels");
}
BENCHMARK(BM_LineOnScreen);

void BM_LineFarAway(benchmark::State& state) {
  // Track segments whose ends are millions of pixels off the screen cost their clipping only.
  Surface s(kWidth, kHeight);
  // The line misses the screen, yet its bounding box contains it: at x = 0 it is at y of about
  // -1,111,000. Comparing the ends with the screen's edges is therefore not enough to reject it.
  // The spans of 90,000,000 and 65,000,000 have a product far beyond 32 bits.
  for (auto _ : state) draw_line(s, Point{-40000000, -30000000}, Point{50000000, 35000000}, 0x00FF0000);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines");
}
BENCHMARK(BM_LineFarAway);

void BM_BlitCopy(benchmark::State& state) {
  Surface dst(kWidth, kHeight), src = picture(kWidth, kHeight, false);
  for (auto _ : state) {
    blit(dst, Point{0, 0}, src, src.bounds(), RasterOp::Copy);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitCopy);

void BM_MaskedBlit(benchmark::State& state) {
  Surface dst(kWidth, kHeight), mask = picture(kWidth, kHeight, false), src = picture(kWidth, kHeight, false);
  for (auto _ : state) {
    // Two passes make one finished picture, and the item count takes each pixel once, so the rate
    // is per finished pixel. Mask and source hold the same pattern, and (d & s) | s is s, so dst
    // equals the source after each iteration.
    blit(dst, Point{0, 0}, mask, mask.bounds(), RasterOp::And);
    blit(dst, Point{0, 0}, src, src.bounds(), RasterOp::Or);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_MaskedBlit);

void BM_StretchBlit(benchmark::State& state) {
  Surface dst(kWidth, kHeight), src = picture(80, 100, false);
  for (auto _ : state) {
    // 80x100 grows to 240x320, a factor of 3 across but 3.2 down, so source rows cannot all be
    // repeated equally often. The items are destination pixels.
    stretch_blit(dst, dst.bounds(), src, src.bounds(), RasterOp::Copy);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_StretchBlit);

void BM_AlphaBlend(benchmark::State& state) {
  Surface dst = picture(kWidth, kHeight, false), src = picture(kWidth, kHeight, true);
  for (auto _ : state) {
    // dst is not reset between iterations, so each blend starts from what the one before left
    // there.
    skinner::blend_over(dst, src);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_AlphaBlend);

void BM_RotatedDraw(benchmark::State& state) {
  // A speedometer needle of 64 x 64 turned a little further each time, blended.
  Surface dst(kWidth, kHeight), src = picture(64, 64, true);
  skinner::RowTable target, source;
  // The row tables are set up once, outside the timed loop, which leaves only the rotation to be
  // measured.
  target.set(dst);
  source.set(src);
  double angle = 0;
  for (auto _ : state) {
    skinner::draw_rotated(target, source, Point{120, 160}, Point{0, 0}, Point{64, 64}, Point{32, 56}, angle, true, true);
    angle += 0.01;
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
  state.SetLabel("source pixels");
}
BENCHMARK(BM_RotatedDraw);

// The font the text benchmarks draw with: DejaVu Sans at a 20-pixel cell.
std::unique_ptr<platform::font::Font> pinned_font() {
  // Face and height are fixed so that results of different runs compare. The result can be null,
  // so both callers test it before they enter their loop.
  platform::font::FontSpec request;
  request.height = 20;
  request.face = L"DejaVu Sans";
  return platform::font::Font::create(request);
}

void BM_Text(benchmark::State& state) {
  auto font = pinned_font();
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  Surface dst(kWidth, kHeight, 0x00FFFFFF);
  const std::wstring text = L"Distance 12.34 km  Speed 23.5 km/h";
  for (auto _ : state) {
    font->draw(dst, Rect{0, 100, kWidth, 130}, text, 0, platform::font::HAlign::Center, platform::font::VAlign::Center);
    benchmark::DoNotOptimize(dst.data());
  }
  // The text has 34 characters, spaces included, so each iteration counts as 34 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetLabel("characters");
}
BENCHMARK(BM_Text);

void BM_TextMeasure(benchmark::State& state) {
  auto font = pinned_font();
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  const std::wstring text = L"Distance 12.34 km  Speed 23.5 km/h";
  // The text and font are those of BM_Text, so the two rates can be set side by side.
  for (auto _ : state) benchmark::DoNotOptimize(font->measure(text));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetLabel("characters");
}
BENCHMARK(BM_TextMeasure);

}  // namespace
