// Rotated drawing: exact at angle 0, close to a plain rotation at right angles, never outside the
// target, and the packed pixel steps equal their per-channel definitions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "tests/support/Golden.h"
#include "tests/ui/Pictures.h"
#include "ui/AlphaBitmap.h"
#include "ui/SkinImage.h"

using namespace skinner;
using montaro::testing::gradient;
using platform::gfx::Pixel;
using platform::gfx::Surface;

namespace {

// Sets every alpha byte to 255 and keeps the colours, so a drawn pixel can be told from a
// background whose alpha byte is 0.
Surface opaque_gradient(int w, int h) {
  Surface s = gradient(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.at(x, y) |= 0xFF000000u;
  return s;
}

// The table refers to the surface's own pixels, which is how drawing through rows_of(dst) shows up
// in dst. The surface must therefore outlive the table.
RowTable rows_of(Surface& s) {
  RowTable t;
  t.set(s);
  return t;
}

}  // namespace

TEST(Rotate, AngleZeroCopiesThePictureExactly) {
  Surface src = opaque_gradient(5, 4);
  Surface dst(20, 20, 0x00112233);
  draw_rotated(rows_of(dst), rows_of(src), Point{10, 10}, Point{0, 0}, Point{5, 4}, Point{0, 0}, 0.0, false, false);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // With the pivot at the source's corner, the 5 by 4 picture covers columns 10 to 14 and rows
      // 10 to 13. Everything else must keep the background value.
      const bool inside = x >= 10 && x < 15 && y >= 10 && y < 14;
      ASSERT_EQ(dst.at(x, y), inside ? src.at(x - 10, y - 10) : 0x00112233u) << x << "," << y;
    }
}

TEST(Rotate, QuarterTurnMatchesAPlainRotationWithinOneStep) {
  Surface src = opaque_gradient(6, 4);
  Surface dst(20, 20);
  // Clockwise by 90 degrees about the source's centre (3, 2), which lands on (10, 10).
  draw_rotated(rows_of(dst), rows_of(src), Point{10, 10}, Point{0, 0}, Point{6, 4}, Point{3, 2}, std::numbers::pi / 2,
               false, false);
  // Target pixel centre (x + 0.5, y + 0.5) comes from source (u, v) with u - 3 = y + 0.5 - 10 and
  // v - 2 = -(x + 0.5 - 10).
  int checked = 0;
  // The 6 by 4 picture turns into one 4 wide and 6 high, so around (10, 10) it covers columns 8 to
  // 11 and rows 7 to 12.
  for (int y = 7; y < 13; ++y)
    for (int x = 8; x < 12; ++x) {
      // For example, target (8, 7) gives u = 7.5 - 10 + 3 = 0.5 and v = 1.5 + 2 = 3.5, which is
      // source pixel (0, 3).
      const double u = y + 0.5 - 10 + 3, v = -(x + 0.5 - 10) + 2;
      const Pixel want = src.at(int(std::floor(u)), int(std::floor(v)));
      const Pixel got = dst.at(x, y);
      // Only the three colour channels are compared. One step of difference is allowed because pi
      // / 2 is not exact in floating point, so samples can land slightly off the pixel centres.
      for (int shift : {0, 8, 16}) EXPECT_LE(std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)), 1) << x << "," << y;
      ++checked;
    }
  EXPECT_EQ(checked, 24);
}

TEST(Rotate, NothingIsWrittenOutsideTheTarget) {
  // The target is a window into a larger buffer whose other pixels must stay as they are.
  Surface buffer(30, 30, 0x00ABCDEF);
  RowTable window;
  // The window is 10 by 10 but steps by the full buffer's row of 30 * 4 bytes. A write past its
  // edge would thus land on a neighbouring buffer pixel, where the check below finds it.
  window.set(reinterpret_cast<std::uint8_t*>(buffer.row(10) + 10), 10, 10, 30 * 4);
  Surface src = opaque_gradient(16, 16);
  // The buffer is not reset between the 25 draws, so a stray write from one of them is still there
  // at the check, unless a later draw happens to restore it.
  for (double angle : {0.0, 0.3, 1.0, 2.5, -0.7}) {
    for (Point at : {Point{0, 0}, Point{10, 0}, Point{-3, 5}, Point{5, 12}, Point{9, 9}}) {
      draw_rotated(window, rows_of(src), at, Point{0, 0}, Point{16, 16}, Point{8, 8}, angle, false, false);
    }
  }
  int changed_inside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
      if (!inside) ASSERT_EQ(buffer.at(x, y), 0x00ABCDEFu) << x << "," << y;
      else changed_inside += buffer.at(x, y) != 0x00ABCDEFu;
    }
  // Without this, a draw_rotated that drew nothing at all would pass the test.
  EXPECT_GT(changed_inside, 50);
}

TEST(Rotate, WrapAndClampAtTheEdges) {
  Surface src(4, 4, 0xFF000000);
  for (int y = 0; y < 4; ++y) {
    src.at(0, y) = 0xFFFF0000;  // left column red
    src.at(3, y) = 0xFF0000FF;  // right column blue
  }
  // Texture coordinates from -1: column -1 wraps to the right column or clamps to the left one.
  Surface wrapped(4, 4), clamped(4, 4);
  // The pivot (-1, 0) lands on target (0, 0), so target column x reads source column x - 1. The
  // two calls differ only in the wrap flag.
  draw_rotated(rows_of(wrapped), rows_of(src), Point{0, 0}, Point{-1, 0}, Point{3, 4}, Point{-1, 0}, 0.0, true, false);
  draw_rotated(rows_of(clamped), rows_of(src), Point{0, 0}, Point{-1, 0}, Point{3, 4}, Point{-1, 0}, 0.0, false, false);
  EXPECT_EQ(wrapped.at(0, 1), 0xFF0000FFu);
  EXPECT_EQ(clamped.at(0, 1), 0xFFFF0000u);
  EXPECT_EQ(wrapped.at(1, 1), 0xFFFF0000u);
}

TEST(Rotate, BlendUsesTheSourceAlpha) {
  Surface src(2, 1);
  src.at(0, 0) = 0x00FFFFFF;  // transparent
  src.at(1, 0) = 0xFFFFFFFF;  // opaque white
  Surface dst(2, 1, 0xFF000000);
  draw_rotated(rows_of(dst), rows_of(src), Point{0, 0}, Point{0, 0}, Point{2, 1}, Point{0, 0}, 0.0, false, true);
  EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
  // The blend divides by 256, not 255: white over black at alpha 255 gives (255 * 255) >> 8 = 254,
  // or 0xFE. The alpha byte stays 0xFF because both sides hold 255.
  EXPECT_EQ(dst.at(1, 0), 0xFFFEFEFEu);
}

TEST(Rotate, FarAwayOrMissingPicturesDrawNothing) {
  Surface src = opaque_gradient(4, 4);
  Surface dst(8, 8, 7);
  RowTable none;
  draw_rotated(rows_of(dst), none, Point{0, 0}, Point{0, 0}, Point{4, 4}, Point{0, 0}, 0.5, false, false);
  draw_rotated(rows_of(dst), rows_of(src), Point{INT_MAX, INT_MAX}, Point{0, 0}, Point{4, 4}, Point{0, 0}, 0.5, false, false);
  draw_rotated(rows_of(dst), rows_of(src), Point{0, 0}, Point{0, 0}, Point{4, 4}, Point{INT_MIN, 0}, 0.5, false, false);
  draw_rotated(rows_of(dst), rows_of(src), Point{0, 0}, Point{0, 0}, Point{4, 4}, Point{0, 0}, NAN, false, false);
  // One comparison covers all four calls above: an empty source table, a target point and a pivot
  // at the int limits, and an angle that is not a number.
  EXPECT_EQ(dst, Surface(8, 8, 7));

  // draw_rotated_at: a point farther outside the area than the half-side leaves the canvas alone.
  Surface form(40, 40, 0x00102030);
  CanvasImpl impl(form, Point{0, 0}, Point{40, 40});
  Surface pic = opaque_gradient(4, 4);
  // The point is 7 pixels left of the area, while a 4 by 4 picture turned about its centre reaches
  // less than 3 pixels.
  draw_rotated_at(Canvas(impl), Point{10, 10}, Point{20, 20}, Point{10 - 7, 20}, rows_of(pic), Point{0, 0}, Point{4, 4},
                  Point{2, 2}, 0.4, false, true);
  draw_rotated_at(Canvas(impl), Point{10, 10}, Point{20, 20}, Point{INT_MIN, INT_MAX}, rows_of(pic), Point{0, 0},
                  Point{4, 4}, Point{2, 2}, 0.4, false, true);
  EXPECT_EQ(form, Surface(40, 40, 0x00102030));
  // Just inside the reach the box is cut to the area, and nothing is drawn outside the area.
  draw_rotated_at(Canvas(impl), Point{10, 10}, Point{20, 20}, Point{10 - 4, 20}, rows_of(pic), Point{0, 0}, Point{4, 4},
                  Point{0, 2}, 0.0, false, true);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (x < 10 || y < 10 || x >= 30 || y >= 30) {
        ASSERT_EQ(form.at(x, y), 0x00102030u) << x << "," << y;
      }
}

TEST(Rotate, PackedStepsEqualThePerChannelDefinitions) {
  // The words put very low and very high bytes side by side, so a carry or borrow leaking between
  // packed channels would change the result.
  const std::uint32_t words[] = {0x00000000u, 0xFFFFFFFFu, 0x01FF7F80u, 0x80017FFEu, 0x12345678u, 0xFEDCBA98u, 0x00FF00FFu};
  const std::uint32_t fractions[] = {0, 1, 77, 128, 200, 255};
  auto channel = [](std::uint32_t w, int i) { return int((w >> (8 * i)) & 255); };
  // When b is below a the shift rounds down, not towards zero: lerp(255, 0, 1) is 255 + (-255 >>
  // 8) = 254.
  auto lerp = [](int a, int b, int f) { return a + ((f * (b - a)) >> 8); };
  for (std::uint32_t p00 : words)
    for (std::uint32_t p10 : words)
      for (std::uint32_t p01 : {words[2], words[5]})
        for (std::uint32_t p11 : {words[1], words[4]})
          for (std::uint32_t fx : fractions)
            for (std::uint32_t fy : fractions) {
              std::uint32_t want = 0;
              for (int i = 0; i < 4; ++i) {
                // Each lerp drops its fraction, so the order counts for exact equality: first
                // across both rows, then down between them.
                const int top = lerp(channel(p00, i), channel(p10, i), int(fx));
                const int bottom = lerp(channel(p01, i), channel(p11, i), int(fx));
                want |= std::uint32_t(lerp(top, bottom, int(fy))) << (8 * i);
              }
              ASSERT_EQ(detail::bilinear(p00, p10, p01, p11, fx, fy), want);
            }
  for (std::uint32_t t : words)
    for (std::uint32_t s : words) {
      std::uint32_t want = 0;
      const int a = int(s >> 24);
      // Alpha is blended like the colours. The sum equals t * (256 - a) + a * s, so it is never
      // negative and the shifted result fits a byte.
      for (int i = 0; i < 4; ++i) want |= std::uint32_t((channel(t, i) * 256 + a * (channel(s, i) - channel(t, i))) >> 8) << (8 * i);
      ASSERT_EQ(detail::blend_pixel(t, s), want);
    }
}

TEST(Rotate, GoldenNeedleOverABackground) {
  montaro::testing::SkinFolder f;
  Surface needle(9, 24);
  Surface alpha(9, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 9; ++x) {
      needle.at(x, y) = platform::gfx::make_pixel(std::uint8_t(200 - 6 * y), std::uint8_t(20 * x), 40);
      const int edge = std::abs(x - 4);
      // The opaque core widens downwards, with a half-transparent rim: row 0 is opaque only at x =
      // 4, while row 23 is opaque from x = 1 to 7 and grey at 0 and 8.
      alpha.at(x, y) = edge * 2 <= y / 3 ? 0x00FFFFFF : (edge * 2 <= y / 3 + 2 ? 0x00808080 : 0);
    }
  f.write_png("needle.bmp", needle);
  f.write_png("needle_8.bmp", alpha);
  ImageRef ref(f.skin_path(), L"needle", true);
  const AlphaBitmap bm = AlphaBitmap::from_image(ref, true);
  // The 9 by 24 picture is held in a 16 by 32 bitmap, so the draws below pass 9 by 24 explicitly
  // to keep to the picture's own part.
  ASSERT_EQ(bm.size(), (Point{16, 32}));
  Surface form(64, 48);
  // Light and dark squares of 8 pixels make the blended rims visible against both.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) form.at(x, y) = ((x / 8 + y / 8) & 1) ? 0x00D0D0D0 : 0x00303030;
  CanvasImpl impl(form, Point{0, 0}, Point{64, 48});
  Canvas canvas(impl);
  RowTable rows = bm.rows();
  const double angles[] = {0.0, 0.6, -1.9, 3.0};
  for (int i = 0; i < 4; ++i) {
    // The pivot (4, 20) lies on the needle's middle column near its wide end. It lands at x = 8,
    // 24, 40 and 56, and the odd needles also use wrapping.
    draw_rotated_at(canvas, Point{0, 0}, Point{64, 48}, Point{8 + 16 * i, 30}, rows, Point{0, 0}, Point{9, 24},
                    Point{4, 20}, angles[i], i % 2 == 1, true);
  }
  EXPECT_TRUE(montaro::testing::matches_golden(form, "tests/ui/golden/rotated_needles.png"));
}
