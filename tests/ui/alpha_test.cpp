// 32-bit bitmaps: row tables, copies of the canvas, pictures with their alpha, blending.
#include "ui/AlphaBitmap.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/ui/Pictures.h"
#include "ui/SkinImage.h"

using namespace skinner;
using montaro::testing::gradient;
using montaro::testing::SkinFolder;
using platform::gfx::Pixel;
using platform::gfx::Surface;

// Checks the 32-bit bitmap code by comparing whole pixel values, mostly with numbers worked out by
// hand. The row table is tried on a plain buffer; bitmaps are filled from a canvas, by direct
// writes or from picture files that SkinFolder writes, and then read back through pixels(). The
// top byte matters throughout: reading a canvas sets it to full, a picture takes it from its mask,
// and drawing or blending leaves the destination's own top byte alone.
TEST(RowTable, TopRowFirstForEitherStride) {
  std::uint32_t buf[6] = {0, 1, 2, 3, 4, 5};  // 2 x 3
  RowTable top_down, bottom_up;
  top_down.set(reinterpret_cast<std::uint8_t*>(buf), 2, 3, 8);
  // Both calls pass the lowest address of the buffer; the sign of the stride says which memory row
  // is the top one. With -8 and three rows, row 0 starts at byte 16, which holds value 4, and row
  // 2 starts at byte 0.
  bottom_up.set(reinterpret_cast<std::uint8_t*>(buf), 2, 3, -8);
  EXPECT_EQ(top_down.row(0)[0], 0u);
  EXPECT_EQ(top_down.row(2)[1], 5u);
  EXPECT_EQ(bottom_up.row(0)[0], 4u);
  EXPECT_EQ(bottom_up.row(2)[1], 1u);
  // The table grows for taller buffers and never shrinks.
  top_down.set(reinterpret_cast<std::uint8_t*>(buf), 1, 6, 4);
  EXPECT_EQ(top_down.capacity(), 6u);
  top_down.set(reinterpret_cast<std::uint8_t*>(buf), 6, 1, 24);
  EXPECT_EQ(top_down.capacity(), 6u);
  EXPECT_EQ(top_down.row(0)[5], 5u);
}

TEST(AlphaBitmapTest, SizesThatCannotBeMadeGiveEmptyBitmaps) {
  // The last size is 2^25 pixels, or 128 MiB at four bytes each: it overflows nothing, yet must
  // still be refused.
  for (Point size : {Point{0, 5}, Point{5, -1}, Point{INT_MAX, INT_MAX}, Point{1 << 13, 1 << 12}}) {
    AlphaBitmap bm(size);
    EXPECT_TRUE(bm.empty()) << size.x << "x" << size.y;
    EXPECT_TRUE(bm.rows().empty());
  }
  AlphaBitmap ok(Point{3, 2});
  EXPECT_EQ(ok.size(), (Point{3, 2}));
  EXPECT_EQ(ok.pixels().at(2, 1), 0u);  // transparent black
}

TEST(AlphaBitmapTest, FromCanvasReadsEverythingAndSetsFullAlpha) {
  Surface form(4, 2);
  // Pixel (x, y) holds 4 * y + x + 1, and odd positions also carry 0x12 in the top byte. Bitmap
  // pixel (1, 1) is therefore read from surface pixel (3, 1), value 8, with its 0x12 replaced by
  // 0xFF.
  for (int i = 0; i < 8; ++i) form.at(i % 4, i / 4) = Pixel(0x12000000u * (i & 1)) | Pixel(i + 1);
  CanvasImpl impl(form, Point{1, 0}, Point{1, 1});  // the clip does not limit what is read
  const AlphaBitmap bm = AlphaBitmap::from_canvas(Canvas(impl), Point{2, 0}, Point{3, 2});
  ASSERT_EQ(bm.size(), (Point{3, 2}));
  EXPECT_EQ(bm.pixels().at(0, 0), 0xFF000003u);
  EXPECT_EQ(bm.pixels().at(1, 1), 0xFF000008u);
  EXPECT_EQ(bm.pixels().at(2, 0), 0xFF000000u);  // beyond the surface: black
}

TEST(AlphaBitmapTest, DrawCopiesColourInsideTheClipAndKeepsTheCanvasTopByte) {
  AlphaBitmap bm(Point{2, 2});
  // The half alpha must have no effect: draw copies the colour as it is, so 1 lands on white as
  // exactly 1.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) bm.pixels().at(x, y) = 0x80000000u | Pixel(10 * y + x + 1);
  Surface form(4, 3, 0x55FFFFFF);
  CanvasImpl impl(form, Point{0, 0}, Point{3, 3});
  bm.draw(Canvas(impl), Point{2, 1});
  EXPECT_EQ(form.at(2, 1), 0x55000001u);
  EXPECT_EQ(form.at(2, 2), 0x5500000Bu);
  EXPECT_EQ(form.at(3, 1), 0x55FFFFFFu);  // outside the painted rectangle
}

TEST(AlphaBitmapTest, BlendMatchesThePerChannelFormula) {
  const std::uint8_t values[] = {0, 1, 2, 77, 127, 128, 200, 254, 255};
  Surface bg(1, 1), pic(1, 1);
  for (std::uint8_t a : values)
    for (std::uint8_t b : values)
      for (std::uint8_t p : values) {
        // Red and blue run from b to p while green runs from p to b, so each pass covers a rising
        // and a falling channel. For example, a = 128 from 200 to 0 gives (51200 - 25600) >> 8 =
        // 100.
        bg.at(0, 0) = platform::gfx::make_pixel(b, p, b, 0x33);
        pic.at(0, 0) = platform::gfx::make_pixel(p, b, p, a);
        blend_over(bg, pic);
        const auto expect = [&](int back, int fore) { return std::uint8_t((back * 256 + a * (fore - back)) >> 8); };
        EXPECT_EQ(bg.at(0, 0), platform::gfx::make_pixel(expect(b, p), expect(p, b), expect(b, p), 0x33))
            << int(a) << " " << int(b) << " " << int(p);
      }
  bg.at(0, 0) = 0;
  pic.at(0, 0) = 0xFFFFFFFF;
  // Each channel becomes (255 * 255) >> 8 = 254.
  blend_over(bg, pic);
  EXPECT_EQ(bg.at(0, 0), 0x00FEFEFEu);  // opaque white over black leaves 1/256 of the black
}

TEST(AlphaBitmapTest, FromImagePadsToPowersOfTwoWithTransparentBlack) {
  SkinFolder f;
  f.write_png("p.bmp", gradient(20, 33));
  ImageRef ref(f.skin_path(), L"p", true);
  const AlphaBitmap bm = AlphaBitmap::from_image(ref, true);
  ASSERT_EQ(bm.size(), (Point{32, 64}));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) {
      // The picture has no mask file, so its own area is opaque; the padding is zero in colour as
      // well as alpha.
      const Pixel want = (x < 20 && y < 33) ? (gradient(20, 33).at(x, y) | 0xFF000000u) : 0u;
      ASSERT_EQ(bm.pixels().at(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(AlphaBitmap::from_image(ref, false).size(), (Point{20, 33}));
  // The requested size is what gets rounded here, not the picture's: 5 becomes 8 and 9 becomes 16.
  EXPECT_EQ(AlphaBitmap::from_image_sized(ref, Point{5, 9}, true).size(), (Point{8, 16}));
}

TEST(AlphaBitmapTest, DrawImagePutsTheMaskInTheTopByte) {
  SkinFolder f;
  const Surface pic = gradient(3, 1);
  f.write_png("a.bmp", pic);
  Surface alpha(3, 1);
  alpha.at(0, 0) = 0x00FFFFFF;
  alpha.at(1, 0) = 0x00404040;
  f.write_png("a_8.bmp", alpha);
  f.write_png("b.bmp", pic);
  Surface bw(3, 1, 0x00FFFFFF);
  // Under this mask a hidden pixel loses its colour too, whereas the grey mask above keeps the
  // colour beneath zero alpha.
  bw.at(2, 0) = 0;
  f.write_png("b_1.bmp", bw);
  const AlphaBitmap a = AlphaBitmap::from_image(ImageRef(f.skin_path(), L"a", true), false);
  EXPECT_EQ(a.pixels().at(0, 0), pic.at(0, 0) | 0xFF000000u);
  EXPECT_EQ(a.pixels().at(1, 0), pic.at(1, 0) | 0x40000000u);
  EXPECT_EQ(a.pixels().at(2, 0), pic.at(2, 0));
  // A black-and-white mask gives full alpha where the picture shows and none where it does not.
  const AlphaBitmap b = AlphaBitmap::from_image(ImageRef(f.skin_path(), L"b", true), false);
  EXPECT_EQ(b.pixels().at(0, 0), pic.at(0, 0) | 0xFF000000u);
  EXPECT_EQ(b.pixels().at(2, 0), 0u);
  // A one-pixel centre fills the middle with one value, the centre's colour and opacity.
  ImageRef centre;
  // Source columns 0 and 2 are the fixed edges and column 1 is the centre. At width 6 the edges
  // keep one pixel each, so the centre fills x = 1 to 4.
  centre.parse(L"0 0 1 0 2 1 3 1 s a", f.skin_path(), 1.0);
  const AlphaBitmap c = AlphaBitmap::from_image_sized(centre, Point{6, 1}, false);
  for (int x = 1; x < 5; ++x) EXPECT_EQ(c.pixels().at(x, 0), pic.at(1, 0) | 0x40000000u) << x;
}
