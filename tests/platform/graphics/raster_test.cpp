/*
 * Runs the drawing functions on small in-memory surfaces and compares the resulting pixels with
 * expected ones. Pictures are written as rows of letters, turned into a Surface through a legend,
 * drawn on, and turned back into rows. The clip is state held by the destination surface, so a
 * test that needs one calls set_clip before it draws. Rectangles are given as left, top, right,
 * bottom, with the right and bottom edges excluded. Clipped lines are checked against a separate
 * pixel-by-pixel walk, and the last test compares a mixed scene with a stored image.
 */
#include "platform/graphics/Raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "tests/support/Golden.h"
#include "tests/support/Surfaces.h"

using namespace platform::gfx;
using montaro::testing::Legend;
using montaro::testing::rows_of;
using montaro::testing::surface_from_rows;

namespace {

// The values are distinct, so each pixel reads back as one letter. The dot is 0, the value pixels
// of a fresh Surface(w, h) have here, so untouched pixels print as dots.
const Legend kLegend = {{'.', 0}, {'a', 0x00112233}, {'b', 0x00445566}, {'c', 0x00778899},
                        {'d', 0x00AABBCC}, {'x', 0x00FF00FF}, {'o', 0x00000001}};

Surface letters(const std::vector<std::string>& rows) { return surface_from_rows(rows, kLegend); }
// Inverse of the overload above. A pixel value that kLegend lacks has no letter, so a test that
// produces one passes its own legend to rows_of.
std::vector<std::string> letters(const Surface& s) { return rows_of(s, kLegend); }

}  // namespace

TEST(Blit, EachOperationCombinesPixelByPixel) {
  const Pixel d0 = 0x00F0F00F, s0 = 0x0033CC55;
  // With these values And gives 0x0030C005 and Or gives 0x00F3FC5F. Invert complements the source
  // and ignores the destination.
  struct Case { RasterOp op; Pixel expected; } cases[] = {
      {RasterOp::Copy, s0},
      {RasterOp::And, d0 & s0},
      {RasterOp::Or, d0 | s0},
      {RasterOp::Invert, 0x00CC33AA},  // colour bits inverted, top byte as in the source
  };
  for (const auto& c : cases) {
    // The destination is one pixel wider than the copy, so pixel 0 shows that the neighbour is
    // left alone.
    Surface dst(2, 1, d0);
    Surface src(1, 1, s0);
    blit(dst, Point{1, 0}, src, src.bounds(), c.op);
    EXPECT_EQ(dst.at(0, 0), d0) << int(c.op);
    EXPECT_EQ(dst.at(1, 0), c.expected) << int(c.op);
  }
  // The top byte of a colour source stays 0 through every operation on a colour destination.
  Surface dst(1, 1, 0x00123456);
  Surface src(1, 1, 0x00000000);
  blit(dst, Point{0, 0}, src, src.bounds(), RasterOp::Invert);
  EXPECT_EQ(dst.at(0, 0), 0x00FFFFFFu);
}

TEST(Blit, ClipsToDestinationClipAndSourceBounds) {
  const Surface src = letters({"ab", "cd"});
  // The offset is tied to the unclipped source rectangle. With to.x = -1, source column 0 falls at
  // x = -1 and is lost, and column 1 (b, d) lands at x = 0. For the rectangle (1,1)-(5,5), pixel d
  // is the one that exists, and it lands at the target point itself.
  struct Case {
    const char* what;
    Point to;
    Rect src_rect;
    Rect clip;
    std::vector<std::string> expected;
  } cases[] = {
      {"plain", {1, 1}, {0, 0, 2, 2}, {0, 0, 4, 4}, {"....", ".ab.", ".cd.", "...."}},
      {"left of the surface", {-1, 0}, {0, 0, 2, 2}, {0, 0, 4, 4}, {"b...", "d...", "....", "...."}},
      {"past the bottom right", {3, 3}, {0, 0, 2, 2}, {0, 0, 4, 4}, {"....", "....", "....", "...a"}},
      {"clip cuts left column", {1, 1}, {0, 0, 2, 2}, {2, 0, 4, 4}, {"....", "..b.", "..d.", "...."}},
      {"clip cuts top row", {1, 1}, {0, 0, 2, 2}, {0, 2, 4, 4}, {"....", "....", ".cd.", "...."}},
      {"source rect beyond the source", {0, 0}, {1, 1, 5, 5}, {0, 0, 4, 4}, {"d...", "....", "....", "...."}},
      // Source column 0 of the rectangle (-2,0)-(2,2) placed at x=2 lands at x=4: outside.
      {"source rect starting left of the source", {2, 0}, {-2, 0, 2, 2}, {0, 0, 4, 4}, {"....", "....", "....", "...."}},
      {"empty clip", {0, 0}, {0, 0, 2, 2}, {0, 0, 0, 0}, {"....", "....", "....", "...."}},
  };
  for (const auto& c : cases) {
    Surface dst(4, 4);
    dst.set_clip(c.clip);
    blit(dst, c.to, src, c.src_rect);
    EXPECT_EQ(letters(dst), c.expected) << c.what;
  }
}

TEST(Blit, SourceRectLeftOfTheSourceShiftsWhatIsThere) {
  // Columns -2 and -1 of the source do not exist; columns 0 and 1 land at x = 2 and 3.
  const Surface src = letters({"ab"});
  Surface dst(4, 1);
  blit(dst, Point{0, 0}, src, Rect{-2, 0, 2, 1});
  EXPECT_EQ(letters(dst), std::vector<std::string>{"..ab"});
}

TEST(Blit, FarCoordinatesDrawNothingAndDoNotWrap) {
  const Surface src = letters({"ab", "cd"});
  // Adding the source width to INT_MAX would overflow an int and could wrap back onto the surface.
  const Point far[] = {{INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MAX}, {0, INT_MIN}, {INT_MAX - 1, INT_MAX - 1}};
  for (Point p : far) {
    Surface dst(4, 4);
    blit(dst, p, src, src.bounds());
    // Source pixel (0, 0) lands 2^31 right of and below p. For p = (INT_MIN, 0) that is x = 0 but
    // y = 2^31, still outside.
    blit(dst, p, src, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(letters(dst), (std::vector<std::string>{"....", "....", "....", "...."})) << p.x << "," << p.y;
  }
  // A source rectangle spanning the whole int range still copies the source at its own offset.
  Surface dst(4, 4);
  // Here the offset is INT_MIN + 1 - INT_MIN = 1 on both axes, so the source appears at (1, 1).
  blit(dst, Point{INT_MIN + 1, INT_MIN + 1}, src, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
  EXPECT_EQ(letters(dst), (std::vector<std::string>{"....", ".ab.", ".cd.", "...."}));
}

TEST(Blit, OverlappingRectanglesOfOneSurface) {
  Surface s = letters({"abcd.."});
  // Moving right within one surface must not read pixels already overwritten. A plain
  // left-to-right copy would give "ababab".
  blit(s, Point{2, 0}, s, Rect{0, 0, 4, 1});
  EXPECT_EQ(letters(s), std::vector<std::string>{"ababcd"});
  Surface t = letters({"..abcd"});
  // The opposite direction: a right-to-left copy would give "cdcdcd", so no single fixed column
  // order passes both cases.
  blit(t, Point{0, 0}, t, Rect{2, 0, 6, 1});
  EXPECT_EQ(letters(t), std::vector<std::string>{"abcdcd"});
  Surface u = letters({"a", "b", "c", "."});
  // The same hazard between rows: copying from the top down would spread a over all four.
  blit(u, Point{0, 1}, u, Rect{0, 0, 1, 3});
  EXPECT_EQ(letters(u), (std::vector<std::string>{"a", "a", "b", "c"}));
}

TEST(StretchBlit, NearestNeighbourMapping) {
  // A destination pixel samples the source at its own centre. When halving, column 0 takes
  // floor(0.5 * 4 / 2) = 1, which is b, and column 1 takes floor(1.5 * 2) = 3, which is d.
  struct Case {
    const char* what;
    std::vector<std::string> src;
    Rect dst_rect;
    int dst_w;
    std::vector<std::string> expected;
  } cases[] = {
      {"double", {"ab"}, {0, 0, 4, 1}, 4, {"aabb"}},
      {"identity", {"abc"}, {0, 0, 3, 1}, 3, {"abc"}},
      {"halve picks the second of each pair", {"abcd"}, {0, 0, 2, 1}, 2, {"bd"}},
      {"triple", {"ab"}, {0, 0, 6, 1}, 6, {"aaabbb"}},
  };
  for (const auto& c : cases) {
    const Surface src = letters(c.src);
    Surface dst(c.dst_w, 1);
    stretch_blit(dst, c.dst_rect, src, src.bounds());
    EXPECT_EQ(letters(dst), c.expected) << c.what;
  }
  // 7 pixels zoomed by 1.5 to 10: column d takes floor((d + 0.5) * 7 / 10).
  Surface src(7, 1);
  // Each value is its source column plus one, so the result names the column sampled and 0 would
  // mean not drawn.
  for (int x = 0; x < 7; ++x) src.at(x, 0) = Pixel(x + 1);
  Surface dst(10, 1);
  stretch_blit(dst, dst.bounds(), src, src.bounds());
  // Column 1 takes floor(1.05) = 1, value 2. Without the half-pixel offset it would be floor(0.7)
  // = 0, value 1.
  const Pixel expected[] = {1, 2, 2, 3, 4, 4, 5, 6, 6, 7};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.at(x, 0), expected[x]) << x;
}

TEST(StretchBlit, RowsAndOperationsAndClipping) {
  const Surface src = letters({"ab", "cd"});
  // And with white yields the source colour, so w marks the pixels the clip protected.
  Surface dst(4, 4, 0x00FFFFFF);
  // Clipping must not change the scale. Row 1 samples 1.5 * 2 / 4 = 0.75, source row 0; scaling
  // over the three visible rows would give row 1 instead.
  dst.set_clip(Rect{1, 0, 4, 3});
  stretch_blit(dst, dst.bounds(), src, src.bounds(), RasterOp::And);
  const Legend legend = {{'a', 0x00112233}, {'b', 0x00445566}, {'c', 0x00778899}, {'d', 0x00AABBCC}, {'w', 0x00FFFFFF}};
  EXPECT_EQ(rows_of(dst, legend), (std::vector<std::string>{"wabb", "wabb", "wcdd", "wwww"}));
}

TEST(StretchBlit, SourceOutsideItsSurfaceIsSkipped) {
  const Surface src = letters({"ab"});
  Surface dst(4, 1);
  // The source rectangle's right half lies outside the source: those destination pixels stay.
  stretch_blit(dst, dst.bounds(), src, Rect{0, 0, 4, 1});
  EXPECT_EQ(letters(dst), std::vector<std::string>{"ab.."});
}

TEST(StretchBlit, HugeRectanglesOnlyCostTheClippedArea) {
  Surface src(1, 1, 0x00000007);
  Surface dst(3, 3);
  // The rectangle is 2^32 - 1 pixels wide, more than an int holds, and a walk over its full area
  // would not finish in useful time.
  stretch_blit(dst, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, src, src.bounds());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.at(x, y), 7u);
  // A huge source rectangle squeezed onto a few pixels maps every destination pixel far past the
  // 5 x 5 source, so nothing is read and nothing drawn.
  Surface big(5, 5, 0x00000009);
  Surface d2(2, 2, 0x00000001);
  // Column 0 maps to about INT_MAX / 4, some 536 million, so the destination keeps its value 1,
  // the letter o.
  stretch_blit(d2, d2.bounds(), big, Rect{0, 0, INT_MAX, INT_MAX});
  EXPECT_EQ(rows_of(d2, kLegend), (std::vector<std::string>{"oo", "oo"}));
}

TEST(FillRect, ClipsAndIgnoresEmptyRectangles) {
  // The last case covers just pixel (0, 0), because the right and bottom edges at 1 are excluded.
  struct Case { Rect r; Rect clip; std::vector<std::string> expected; } cases[] = {
      {{1, 1, 3, 2}, {0, 0, 4, 3}, {"....", ".xx.", "...."}},
      {{1, 1, 1, 3}, {0, 0, 4, 3}, {"....", "....", "...."}},  // zero width
      {{2, 2, 1, 1}, {0, 0, 4, 3}, {"....", "....", "...."}},  // inverted
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {1, 0, 3, 2}, {".xx.", ".xx.", "...."}},
      {{-5, -5, 1, 1}, {0, 0, 4, 3}, {"x...", "....", "...."}},
  };
  for (const auto& c : cases) {
    Surface dst(4, 3);
    dst.set_clip(c.clip);
    fill_rect(dst, c.r, kLegend.at('x'));
    EXPECT_EQ(letters(dst), c.expected);
  }
}

namespace {

// The line rule evaluated pixel by pixel without clipping, as a reference for the clipped walk.
std::set<std::pair<long long, long long>> reference_line(Point from, Point to) {
  std::set<std::pair<long long, long long>> out;
  // Differences of two ints can need 33 bits, so they are taken in long long.
  const long long dx = (long long)to.x - from.x, dy = (long long)to.y - from.y;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // The line advances one pixel per step along its longer axis; equal lengths count as x-major.
  const bool x_major = adx >= ady;
  const long long n = x_major ? adx : ady, minor = x_major ? ady : adx;
  const int sa = (x_major ? dx : dy) < 0 ? -1 : 1, sb = (x_major ? dy : dx) < 0 ? -1 : 1;
  // Stopping before n leaves out the end point. Equal ends give n = 0, so the division below is
  // not reached.
  for (long long i = 0; i < n; ++i) {
    // Rounds i * minor / n to the nearest integer, ties up. From (0,0) to (4,2), steps 1 to 3 give
    // 1, 1, 2. The sign is applied afterwards, so ties move away from the start and a reversed
    // line may cover different pixels.
    const long long m = (2 * i * minor + n) / (2 * n);
    const long long a = (x_major ? from.x : from.y) + sa * i, b = (x_major ? from.y : from.x) + sb * m;
    out.emplace(x_major ? a : b, x_major ? b : a);
  }
  return out;
}

std::set<std::pair<long long, long long>> drawn(const Surface& s, Pixel colour) {
  std::set<std::pair<long long, long long>> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) == colour) out.emplace(x, y);
  return out;
}

}  // namespace

TEST(DrawLine, EndPointExcludedAndTiesRoundUp) {
  struct Case { Point from, to; std::vector<std::string> expected; } cases[] = {
      {{0, 0}, {4, 0}, {"xxxx.", ".....", "....."}},
      {{4, 0}, {0, 0}, {".xxxx", ".....", "....."}},
      {{0, 0}, {0, 2}, {"x....", "x....", "....."}},
      {{0, 0}, {2, 2}, {"x....", ".x...", "....."}},
      {{0, 0}, {4, 2}, {"x....", ".xx..", "...x."}},
      {{4, 2}, {0, 0}, {".x...", "..xx.", "....x"}},
      {{1, 1}, {1, 1}, {".....", ".....", "....."}},
  };
  for (const auto& c : cases) {
    Surface dst(5, 3);
    draw_line(dst, c.from, c.to, kLegend.at('x'));
    EXPECT_EQ(letters(dst), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  }
}

TEST(DrawLine, ClippedLinesDrawExactlyTheUnclippedPixelsInsideTheClip) {
  // The clip lies inside the 20 x 16 surface on all four sides, so a pixel drawn past it is still
  // recorded and fails the comparison.
  const Rect clip{3, 2, 17, 13};
  // All ordered pairs are tried, including both directions and equal ends. (9, 6) and (16, 12) lie
  // inside the clip, the latter on its last pixel.
  const Point ends[] = {{-7, -3}, {25, 19}, {0, 12}, {19, 1}, {10, -20}, {4, 30}, {-30, 7}, {40, 8}, {9, 6}, {16, 12}};
  for (Point a : ends) {
    for (Point b : ends) {
      Surface dst(20, 16);
      dst.set_clip(clip);
      draw_line(dst, a, b, 1);
      std::set<std::pair<long long, long long>> expected;
      for (const auto& p : reference_line(a, b))
        if (clip.contains(Point{int(p.first), int(p.second)})) expected.insert(p);
      EXPECT_EQ(drawn(dst, 1), expected) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
  }
}

TEST(DrawLine, FarAwayEndsCostNothingAndStayExact) {
  // The diagonal through the surface, from ends four billion steps apart.
  Surface dst(4, 4);
  draw_line(dst, Point{-2000000000, -2000000000}, Point{2000000000, 2000000000}, 1);
  EXPECT_EQ(drawn(dst, 1), (std::set<std::pair<long long, long long>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

  // A shallow line from the far left to the far right: each drawn pixel is where the rule puts it.
  const Point a{INT_MIN, -3}, b{INT_MAX, 5};
  Surface wide_dst(8, 8);
  draw_line(wide_dst, a, b, 1);
  const long long n = (long long)b.x - a.x, minor = (long long)b.y - a.y;
  std::set<std::pair<long long, long long>> expected;
  for (long long x = 0; x < 8; ++x) {
    const long long i = x - a.x;
    // At x = 0, i is 2^31 and n is 2^32 - 1, so the rounded minor offset is 4 and y = -3 + 4 = 1.
    // The visible part is therefore row 1.
    const long long y = a.y + (long long)(((__int128)2 * i * minor + n) / (2 * (__int128)n));
    if (y >= 0 && y < 8) expected.emplace(x, y);
  }
  EXPECT_EQ(drawn(wide_dst, 1), expected);

  // Lines entirely outside: nothing.
  Surface empty(4, 4);
  draw_line(empty, Point{INT_MIN, INT_MIN}, Point{INT_MIN, INT_MAX}, 1);
  draw_line(empty, Point{INT_MAX, INT_MIN}, Point{INT_MIN, INT_MIN}, 1);
  draw_line(empty, Point{-10, 20}, Point{20, 50}, 1);
  EXPECT_TRUE(drawn(empty, 1).empty());
}

TEST(ReadPixel, InsideAndOutside) {
  Surface s(2, 2, 0x00ABCDEF);
  EXPECT_EQ(read_pixel(s, Point{1, 1}), 0x00ABCDEFu);
  EXPECT_EQ(read_pixel(s, Point{2, 0}), std::nullopt);
  EXPECT_EQ(read_pixel(s, Point{-1, 0}), std::nullopt);
  // An empty surface has no pixel even at the origin.
  EXPECT_EQ(read_pixel(Surface(), Point{0, 0}), std::nullopt);
}

TEST(Raster, GoldenScene) {
  // Lines fanning out to far-away ends, the four operations over a striped background, and
  // stretched copies at integer and fractional zooms, all through one clip.
  Surface scene(64, 48, 0x00202020);
  Surface pic(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) pic.at(x, y) = make_pixel(std::uint8_t(40 * x + 15), std::uint8_t(50 * y + 5), 0x90);
  for (int y = 0; y < 48; ++y)
    for (int x = 32; x < 64; ++x)
      if ((y / 3) & 1) scene.at(x, y) = 0x00C0A080;
  // Set once the background is painted, so the one-pixel border keeps the background while
  // everything below is clipped.
  scene.set_clip(Rect{1, 1, 63, 47});
  const Point ends[] = {{-100000, -3}, {5, -900000}, {70000000, 20}, {31, 4000000}, {-2000, 2000}, {63, 0}, {0, 47}};
  for (int i = 0; i < 7; ++i) draw_line(scene, Point{16, 24}, ends[i], make_pixel(255, std::uint8_t(36 * i), 60));
  const RasterOp ops[] = {RasterOp::Copy, RasterOp::And, RasterOp::Or, RasterOp::Invert};
  for (int i = 0; i < 4; ++i) blit(scene, Point{34 + 7 * i, 2}, pic, pic.bounds(), ops[i]);
  // Zoom 2 exactly; the next calls use 1.5 by 1.4, a reduction to 3 x 3, and 7.5 by 9 with the
  // clip cutting the right and bottom.
  stretch_blit(scene, Rect{34, 10, 46, 20}, pic, pic.bounds());
  stretch_blit(scene, Rect{48, 10, 57, 17}, pic, pic.bounds(), RasterOp::Or);
  stretch_blit(scene, Rect{34, 24, 37, 27}, pic, pic.bounds());
  stretch_blit(scene, Rect{40, 24, 70, 60}, pic, Rect{2, 1, 6, 5}, RasterOp::Invert);
  // Drawn last, it covers whatever the lines left in the lower left corner, so the call order is
  // part of the expected image.
  fill_rect(scene, Rect{-5, 40, 12, 60}, 0x0000FF00);
  EXPECT_TRUE(montaro::testing::matches_golden(scene, "tests/platform/graphics/golden/raster_scene.png"));
}
