#include "ui/Canvas.h"

#include <gtest/gtest.h>

#include "tests/support/Surfaces.h"

using namespace skinner;
using montaro::testing::rows_of;

namespace {
const montaro::testing::Legend kLegend = {{'.', 0}, {'r', 0x00FF0000}, {'g', 0x0000FF00}};
constexpr Color kRed{255, 0, 0, 77};  // the fourth byte is not drawn
constexpr Color kGreen{0, 255, 0, 255};
}  // namespace

TEST(Canvas, DrawsOnlyInsideThePaintedRectangle) {
  platform::gfx::Surface form(6, 4);
  CanvasImpl impl(form, Point{1, 1}, Point{4, 2});
  Canvas canvas(impl);
  canvas.fill_rect(Point{0, 0}, Point{6, 4}, kRed);
  canvas.fill_rect(Point{2, 1}, Point{0, 5}, kGreen);  // zero width: nothing
  canvas.fill_rect(Point{2, 1}, Point{3, 0}, kGreen);  // zero height: nothing
  EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{"......", ".rrrr.", ".rrrr.", "......"}));
}

TEST(Canvas, OwnClipNarrowsButNeverWidensThePaintedRectangle) {
  platform::gfx::Surface form(6, 4);
  CanvasImpl impl(form, Point{1, 1}, Point{4, 2});
  Canvas canvas(impl);
  // A control clipping itself to a rectangle larger than the repainted area stays inside it.
  canvas.set_clip(Point{0, 0}, Point{3, 4});
  canvas.fill_rect(Point{0, 0}, Point{6, 4}, kRed);
  EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{"......", ".rr...", ".rr...", "......"}));
  canvas.reset_clip();
  canvas.fill_rect(Point{0, 0}, Point{6, 4}, kGreen);
  EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{"......", ".gggg.", ".gggg.", "......"}));
  canvas.set_clip(Point{3, 1}, Point{-1, 1});  // a negative size clips everything away
  canvas.fill_rect(Point{0, 0}, Point{6, 4}, kRed);
  EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{"......", ".gggg.", ".gggg.", "......"}));
}

TEST(Canvas, ClipScopesIntersectWithTheClipInForceAndRestoreIt) {
  platform::gfx::Surface form(6, 4);
  CanvasImpl impl(form, Point{1, 0}, Point{5, 4});
  Canvas canvas(impl);
  {
    const ClipScope outer(canvas, Point{0, 0}, Point{4, 3});  // cut by the painted rectangle's left edge
    {
      // Reaches past the outer scope on the right and at the bottom: only the overlap is drawn.
      const ClipScope inner(canvas, Point{2, 1}, Point{4, 3});
      canvas.fill_rect(Point{0, 0}, Point{6, 4}, kRed);
    }
    EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{"......", "..rr..", "..rr..", "......"}));
    canvas.fill_rect(Point{0, 0}, Point{6, 4}, kGreen);  // the outer clip again
    EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{".ggg..", ".ggg..", ".ggg..", "......"}));
  }
  canvas.fill_rect(Point{0, 3}, Point{6, 1}, kRed);  // the painted rectangle again, not the whole form
  EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{".ggg..", ".ggg..", ".ggg..", ".rrrrr"}));
}

TEST(Canvas, LinesExcludeTheEndPointAndUseOnlyColourBytes) {
  platform::gfx::Surface form(5, 3);
  CanvasImpl impl(form, Point{0, 0}, Point{5, 3});
  Canvas canvas(impl);
  canvas.draw_line(Point{0, 1}, Point{4, 1}, kRed);
  EXPECT_EQ(rows_of(form, kLegend), (std::vector<std::string>{".....", "rrrr.", "....."}));
  EXPECT_EQ(form.at(0, 1), 0x00FF0000u);
}
