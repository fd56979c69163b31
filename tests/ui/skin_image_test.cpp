// Skin pictures: the reference text, the shared cache, loading from a skin folder, zooming, masks and
// alpha maps, nine-slice geometry and hit testing.
#include "ui/SkinImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/graphics/Raster.h"
#include "tests/support/Golden.h"
#include "tests/ui/Pictures.h"
#include "tests/ui/LogRecorder.h"

using namespace skinner;
using montaro::testing::LogRecorder;
using montaro::testing::gradient;
using montaro::testing::SkinFolder;
using platform::gfx::Pixel;
using platform::gfx::Surface;

namespace {

// Pixels are 0x00RRGGBB. The comparisons cover the top byte too, so the expected values spell it
// out.
constexpr Pixel kWhite = 0x00FFFFFF;
constexpr Pixel kBlue = 0x000000FF;

// Draws `ref` into a fresh surface of `w` x `h` filled with `background`.
Surface drawn(const ImageRef& ref, int w, int h, Point at, Point size, Pixel background = kBlue) {
  // What is still the background afterwards was left alone by the draw, which is how the tests see
  // transparent or clipped pixels.
  Surface s(w, h, background);
  CanvasImpl impl(s, Point{0, 0}, Point{w, h});
  ref.draw(Canvas(impl), at, size);
  return s;
}

std::vector<Pixel> row_of(const Surface& s, int y) {
  std::vector<Pixel> out;
  for (int x = 0; x < s.width(); ++x) out.push_back(s.at(x, y));
  return out;
}

}  // namespace

TEST(ImageRefText, PointsModeAndName) {
  SkinFolder f;
  f.write_png("btn.bmp", gradient(9, 9));
  struct Case {
    const wchar_t* text;
    // Points are multiplied and cut to whole pixels: at 1.5 the points 1, 3, 6, 7 become 1, 4, 9,
    // 10. A centre one pixel wide is kept that wide instead: at 2.0 the points 4 and 5 become 8
    // and 9, not 10.
    double zoom;
    bool ok;
    SlicePoints points;
    bool stretch;
    // False when the name is empty: the reference then has a picture object, but nothing loaded in
    // it.
    bool loaded;
  } cases[] = {
      {L"0 0 4 4 5 5 9 9 stretch btn", 1.0, true, {{0, 0}, {4, 4}, {5, 5}, {9, 9}}, true, true},
      {L"0,0,4,4,5,5,9,9,Tile btn", 1.0, true, {{0, 0}, {4, 4}, {5, 5}, {9, 9}}, false, true},
      {L"0 0 4 4 5 5 9 9 S\t btn", 1.0, true, {{0, 0}, {4, 4}, {5, 5}, {9, 9}}, true, true},
      {L" 1 -2 3 4 5 6 7 8 s btn", 1.0, true, {{1, -2}, {3, 4}, {5, 6}, {7, 8}}, true, true},
      // The text ends after the points: an empty mode stretches, and the name is empty.
      {L"0 0 4 4 5 5 9 9", 1.0, true, {{0, 0}, {4, 4}, {5, 5}, {9, 9}}, true, false},
      // Without a mode word the name is taken as the mode (tile) and the name is empty.
      {L"0 0 4 4 5 5 9 9 btn", 1.0, true, {{0, 0}, {4, 4}, {5, 5}, {9, 9}}, false, false},
      // Zoomed points; a one-pixel centre stays one pixel.
      {L"0 0 4 4 5 5 9 9 s btn", 2.0, true, {{0, 0}, {8, 8}, {9, 9}, {18, 18}}, true, true},
      {L"1 1 3 3 6 6 7 7 s btn", 1.5, true, {{1, 1}, {4, 4}, {9, 9}, {10, 10}}, true, true},
      {L"0 0 4 4 5 5 9", 1.0, false, {}, true, false},
  };
  for (const auto& c : cases) {
    ImageRef ref;
    const auto end = ref.parse(c.text, f.skin_path(), c.zoom);
    ASSERT_EQ(end.has_value(), c.ok) << platform::text::to_utf8(c.text);
    if (!c.ok) {
      EXPECT_TRUE(ref.empty());
      continue;
    }
    // The name reaches to the end of the text, so parse() returns its full length.
    EXPECT_EQ(*end, std::wstring_view(c.text).size());
    EXPECT_EQ(ref.points().p1, c.points.p1) << platform::text::to_utf8(c.text);
    EXPECT_EQ(ref.points().p2, c.points.p2) << platform::text::to_utf8(c.text);
    EXPECT_EQ(ref.points().p3, c.points.p3) << platform::text::to_utf8(c.text);
    EXPECT_EQ(ref.points().p4, c.points.p4) << platform::text::to_utf8(c.text);
    EXPECT_EQ(ref.stretch(), c.stretch) << platform::text::to_utf8(c.text);
    ASSERT_NE(ref.get_image(), nullptr);
    EXPECT_EQ(ref.get_image()->is_loaded(), c.loaded) << platform::text::to_utf8(c.text);
  }
}

TEST(ImageRefText, SizesOfTheRegion) {
  SkinFolder f;
  f.write_png("btn.bmp", gradient(9, 9));
  ImageRef ref;
  ref.parse(L"1 2 4 4 5 6 9 9 s btn", f.skin_path(), 1.0);
  EXPECT_EQ(ref.size(), (Point{8, 7}));
  // Both sides added: left 4 - 1 = 3 and right 9 - 5 = 4, top 4 - 2 = 2 and bottom 9 - 6 = 3.
  EXPECT_EQ(ref.border_size(), (Point{3 + 4, 2 + 3}));
  // Without points the region is the whole picture as one centre with no borders.
  const ImageRef whole(f.skin_path(), L"btn", false);
  EXPECT_EQ(whole.size(), (Point{9, 9}));
  EXPECT_EQ(whole.points().p2, (Point{0, 0}));
  EXPECT_EQ(whole.points().p3, (Point{9, 9}));
  EXPECT_FALSE(whole.stretch());
}

TEST(ImageCache, SharedByKeyAndDroppedWithTheLastReference) {
  SkinFolder f;
  f.write_png("pic.bmp", gradient(4, 4));
  {
    auto a = std::make_unique<ImageRef>(f.skin_path(), L"pic", true);
    ImageRef b(f.skin_path(), L"pic", true);
    EXPECT_EQ(a->get_image(), b.get_image());
    // The count covers the whole process, so the numbers hold only while no other reference is
    // alive.
    EXPECT_EQ(ImageRef::cached_pictures(), 1u);
    ImageRef zoomed;
    zoomed.parse(L"0 0 0 0 4 4 4 4 s pic", f.skin_path(), 2.0);
    // The zoom is part of the key: the same file at 2.0 is a second picture.
    EXPECT_NE(zoomed.get_image(), b.get_image());
    EXPECT_EQ(ImageRef::cached_pictures(), 2u);
    a.reset();
    ASSERT_TRUE(b.get_image()->is_loaded());
    EXPECT_EQ(drawn(b, 4, 4, Point{0, 0}, Point{4, 4}), gradient(4, 4));
    ImageRef c = b;
    ImageRef d;
    d = c;
    ImageRef& same = d;  // self-assignment keeps the picture
    d = same;
    // After these two resets d alone holds the unzoomed picture; its own reset takes the count
    // from 2 to 1, and the end of the block drops the zoomed one.
    b.reset();
    c.reset();
    EXPECT_EQ(ImageRef::cached_pictures(), 2u);
    d.reset();
    EXPECT_EQ(ImageRef::cached_pictures(), 1u);
  }
  EXPECT_EQ(ImageRef::cached_pictures(), 0u);
}

TEST(ImageCache, AFailedPictureIsReportedOnceAndDrawsNothing) {
  SkinFolder f;
  f.write("broken.bmp", {'B', 'M', 0, 0, 0});
  LogRecorder log;
  ImageRef a(f.skin_path(), L"missing", true);
  ImageRef b(f.skin_path(), L"missing", true);
  ImageRef c(f.skin_path(), L"broken", true);
  // Three rounds over three references, two of them to the same name: one message for each name
  // shows that the failure is kept in the cache and not reported again.
  for (int i = 0; i < 3; ++i) {
    for (const ImageRef* r : {&a, &b, &c}) {
      ASSERT_TRUE(r->get_image());
      EXPECT_FALSE(r->get_image()->is_loaded());
      EXPECT_EQ(drawn(*r, 3, 3, Point{0, 0}, Point{3, 3}), Surface(3, 3, kBlue));
      EXPECT_TRUE(r->is_transparent_at(Point{1, 1}, Point{0, 0}, Point{3, 3}));
    }
  }
  EXPECT_EQ(log.count(L"cannot load missing.bmp"), 1);
  EXPECT_EQ(log.count(L"cannot load broken.bmp"), 1);
}

TEST(PictureFiles, FormatsByContentAndNamesWithoutCase) {
  SkinFolder f;
  const Surface pic = gradient(5, 3);
  f.write_bmp("Pin.BMP", pic);
  f.write_png("photo.bmp", pic);
  f.write_bmp("sub/Inner.bmp", pic);
  for (const wchar_t* name : {L"pin", L"PIN", L"photo", L"sub/inner", L"SUB\\inner"}) {
    ImageRef ref(f.skin_path(), name, true);
    ASSERT_TRUE(ref.get_image()->is_loaded()) << platform::text::to_utf8(name);
    EXPECT_EQ(ref.get_image()->picture(), pic) << platform::text::to_utf8(name);
  }
  // JPEG and GIF content under a picture name (the decoder tests check their pixels).
  const std::filesystem::path seeds = std::filesystem::path(MONTARO_SOURCE_DIR) / "fuzz/seeds/fuzz_pictures";
  std::filesystem::copy_file(seeds / "seed-progressive.jpg", f.path() / "jpeg.bmp");
  std::filesystem::copy_file(seeds / "seed-interlaced.gif", f.path() / "gif.bmp");
  const ImageRef jpeg(f.skin_path(), L"jpeg", true), gif(f.skin_path(), L"gif", true);
  ASSERT_TRUE(jpeg.get_image()->is_loaded());
  ASSERT_TRUE(gif.get_image()->is_loaded());
  EXPECT_EQ(jpeg.size(), (Point{9, 7}));
  EXPECT_EQ(gif.size(), (Point{4, 4}));
}

TEST(PictureFiles, NamesCannotLeaveTheSkinFolder) {
  SkinFolder root;
  root.write_png("outside.bmp", gradient(2, 2));
  root.write_png("skin/inside.bmp", gradient(2, 2));
  // The link's own path is inside the skin folder; it is its target that lies outside.
  std::filesystem::create_symlink(root.path() / "outside.bmp", root.path() / "skin" / "link.bmp");
  // No test.skin is written; only the folder part of the path is used to find pictures.
  const std::wstring skin = platform::text::from_utf8((root.path() / "skin" / "test.skin").string());
  LogRecorder log;
  // Shows that the lookup works in this folder, so the failures below are due to the names.
  EXPECT_TRUE(ImageRef(skin, L"inside", true).get_image()->is_loaded());
  const std::wstring absolute = platform::text::from_utf8((root.path() / "outside").string());
  for (const wchar_t* name : {L"../outside", L"..\\outside", L"sub/../../outside", L"link", absolute.c_str()}) {
    EXPECT_FALSE(ImageRef(skin, name, true).get_image()->is_loaded()) << platform::text::to_utf8(name);
  }
  EXPECT_GE(log.count(L"leaves the skin folder"), 3);
  EXPECT_EQ(log.count(L"outside the skin folder"), 1);
}

TEST(SkinImage, ZoomCopiesOrStretchesOnce) {
  SkinFolder f;
  f.write_png("seven.bmp", gradient(7, 2));
  ImageRef one;
  one.parse(L"0 0 0 0 7 2 7 2 s seven", f.skin_path(), 1.0);
  EXPECT_EQ(one.get_image()->picture(), gradient(7, 2));
  ImageRef half;
  // 7 * 1.5 = 10.5 is cut to 10, and 2 * 1.5 = 3. width() still gives the 7 columns of the file;
  // picture() holds the zoomed pixels.
  half.parse(L"0 0 0 0 7 2 7 2 s seven", f.skin_path(), 1.5);
  const SkinImage& img = *half.get_image();
  EXPECT_EQ(img.width(), 7);
  EXPECT_EQ(img.picture().width(), 10);
  EXPECT_EQ(img.picture().height(), 3);
  // Nearest neighbour: column d shows source column floor((d + 0.5) * 7 / 10).
  const int src[] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6};
  // Column 2 gives 2.5 * 0.7 = 1.75, so 1; column 9 gives 9.5 * 0.7 = 6.65, so 6.
  for (int d = 0; d < 10; ++d) EXPECT_EQ(img.picture().at(d, 0), gradient(7, 2).at(src[d], 0)) << d;
  ImageRef none;
  none.parse(L"0 0 0 0 7 2 7 2 s seven", f.skin_path(), 0.1);  // zooms to nothing
  EXPECT_FALSE(none.get_image()->is_loaded());
  // A zoom that would make a picture too large to keep fails it before anything is allocated.
  LogRecorder log;
  ImageRef huge;
  huge.parse(L"0 0 0 0 7 2 7 2 s seven", f.skin_path(), 5000.0);
  EXPECT_FALSE(huge.get_image()->is_loaded());
  EXPECT_EQ(log.count(L"cannot be zoomed"), 1);
}

TEST(SkinImage, BlackAndWhiteMaskKeepsTheDestinationWhereBlack) {
  SkinFolder f;
  Surface pic(3, 1);
  pic.at(0, 0) = 0x00FF0000;
  pic.at(1, 0) = 0x0000FF00;
  pic.at(2, 0) = 0x00123456;
  Surface mask(3, 1, kWhite);
  mask.at(1, 0) = 0;
  f.write_png("m.bmp", pic);
  f.write_bmp("m_1.bmp", mask);
  // With this grey map in use, the red pixel would come out half blended into the blue.
  f.write_png("m_8.bmp", Surface(3, 1, 0x00808080));  // ignored: the mask wins
  ImageRef ref(f.skin_path(), L"m", true);
  ASSERT_TRUE(ref.get_image()->is_loaded());
  EXPECT_FALSE(ref.get_image()->alpha());
  ASSERT_NE(ref.get_image()->mask(), nullptr);
  EXPECT_EQ(row_of(drawn(ref, 3, 1, Point{0, 0}, Point{3, 1}), 0), (std::vector<Pixel>{0x00FF0000, kBlue, 0x00123456}));
  EXPECT_FALSE(ref.is_transparent_at(Point{0, 0}, Point{0, 0}, Point{3, 1}));
  EXPECT_TRUE(ref.is_transparent_at(Point{1, 0}, Point{0, 0}, Point{3, 1}));
}

TEST(SkinImage, AlphaMapBlendsExactly) {
  SkinFolder f;
  f.write_png("a.bmp", Surface(4, 1, kWhite));
  Surface alpha(4, 1);
  alpha.at(0, 0) = 0x00FFFFFF;
  alpha.at(1, 0) = 0x00808080;
  alpha.at(2, 0) = 0x00000000;
  alpha.at(3, 0) = 0x00010101;
  f.write_png("a_8.bmp", alpha);
  ImageRef ref(f.skin_path(), L"a", true);
  ASSERT_TRUE(ref.get_image()->alpha());
  // (background * 256 + a * (picture - background)) >> 8 over black: 255 * a >> 8.
  EXPECT_EQ(row_of(drawn(ref, 4, 1, Point{0, 0}, Point{4, 1}, 0), 0),
            (std::vector<Pixel>{0x00FEFEFE, 0x007F7F7F, 0x00000000, 0x00000000}));
  // Over white nothing changes, and the canvas keeps its top bytes.
  EXPECT_EQ(row_of(drawn(ref, 4, 1, Point{0, 0}, Point{4, 1}, 0xAAFFFFFF), 0), std::vector<Pixel>(4, 0xAAFFFFFF));
  // Hit testing: only an exactly black alpha pixel is transparent.
  const bool transparent[] = {false, false, true, false};
  // Column 3 has alpha 1: it adds nothing visible over black, yet counts as hit.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(ref.is_transparent_at(Point{x, 0}, Point{0, 0}, Point{4, 1}), transparent[x]) << x;
  // A huge rectangle costs only the canvas area.
  ImageRef first;
  first.parse(L"0 0 0 0 1 1 1 1 s a", f.skin_path(), 1.0);
  Surface s(3, 1, 0);
  CanvasImpl impl(s, Point{0, 0}, Point{3, 1});
  // The right edge is at -2^30 + 2^31 - 1 = 2^30 - 1, so the rectangle covers the canvas from far
  // on both sides, and both ends still fit in an int.
  first.draw(Canvas(impl), Point{INT_MIN / 2, 0}, Point{INT_MAX, 1});
  EXPECT_EQ(s.at(0, 0), 0x00FEFEFEu);
}

TEST(SkinImage, MaskOfAnotherSizeMasksOnlyWhereItOverlaps) {
  SkinFolder f;
  f.write_png("p.bmp", Surface(3, 1, 0x00FF0000));
  f.write_png("p_1.bmp", Surface(1, 1, 0));  // covers only the first pixel: transparent there
  LogRecorder log;
  // Only the first pixel has a mask value; outside the mask the picture is drawn in full. The size
  // mismatch is logged, not treated as a failure.
  ImageRef ref(f.skin_path(), L"p", true);
  EXPECT_EQ(row_of(drawn(ref, 3, 1, Point{0, 0}, Point{3, 1}), 0), (std::vector<Pixel>{kBlue, 0x00FF0000, 0x00FF0000}));
  EXPECT_EQ(log.count(L"not the picture's size"), 1);
}

TEST(NineSlice, BordersShrinkEvenlyTheRightOneByTheLargerHalf) {
  SkinFolder f;
  const Surface pic = gradient(9, 9);
  f.write_png("g.bmp", pic);
  struct Case { const wchar_t* text; int width; std::vector<int> columns; } cases[] = {
      {L"0 0 3 3 6 6 9 9 s g", 5, {0, 1, 2, 7, 8}},  // excess 1: left keeps 3, right 2
      {L"0 0 3 3 6 6 9 9 s g", 4, {0, 1, 7, 8}},     // excess 2: 2 and 2
      {L"0 0 3 3 6 6 9 9 s g", 1, {0}},              // excess 5: left 3 - 2 = 1, right 3 - 3 = 0
      {L"0 0 0 0 6 6 9 9 s g", 1, {8}},              // excess 2 with no left: deficit moves right
      {L"0 0 4 4 5 5 9 9 s g", 0, {}},
  };
  for (const auto& c : cases) {
    ImageRef ref;
    ref.parse(c.text, f.skin_path(), 1.0);
    // A border that shrinks loses its inner columns and keeps the outer ones: at width 4 each
    // border has 2 left, columns 0 and 1 and columns 7 and 8.
    const Surface s = drawn(ref, 10, 9, Point{0, 0}, Point{c.width, 9});
    std::vector<int> got;
    // The red value of a gradient pixel tells its source column, as (red - 1) / 16, so the row can
    // be compared as column numbers.
    for (int x = 0; x < c.width; ++x) got.push_back((platform::gfx::pixel_r(s.at(x, 0)) - 1) / 16);
    EXPECT_EQ(got, c.columns) << platform::text::to_utf8(c.text) << " in " << c.width;
    for (int x = c.width; x < 10; ++x) EXPECT_EQ(s.at(x, 0), kBlue);
  }
}

TEST(NineSlice, TilesAreCutAndStretchedBandsScale) {
  SkinFolder f;
  f.write_png("t.bmp", gradient(4, 1));
  ImageRef tile, stretch;
  tile.parse(L"0 0 1 0 3 1 4 1 tile t", f.skin_path(), 1.0);
  stretch.parse(L"0 0 1 0 3 1 4 1 stretch t", f.skin_path(), 1.0);
  auto columns = [&](const ImageRef& r) {
    std::vector<int> out;
    const Surface s = drawn(r, 7, 1, Point{0, 0}, Point{7, 1});
    for (int x = 0; x < 7; ++x) out.push_back((platform::gfx::pixel_r(s.at(x, 0)) - 1) / 16);
    return out;
  };
  // The borders take one column each, which leaves 5 for the source columns 1 and 2: two whole
  // tiles and a cut one.
  EXPECT_EQ(columns(tile), (std::vector<int>{0, 1, 2, 1, 2, 1, 3}));
  EXPECT_EQ(columns(stretch), (std::vector<int>{0, 1, 1, 2, 2, 2, 3}));
  // A tiled band reaching far beyond the canvas costs only the tiles that can be seen.
  ImageRef one;
  one.parse(L"0 0 0 0 1 1 1 1 tile t", f.skin_path(), 1.0);
  const Surface far = drawn(one, 3, 2, Point{INT_MIN / 2, INT_MIN / 2}, Point{INT_MAX, INT_MAX});
  EXPECT_EQ(far, Surface(3, 2, gradient(4, 1).at(0, 0)));
}

TEST(NineSlice, OnePixelCentreFillsTheMiddleAtAnyZoom) {
  SkinFolder f;
  const Surface pic = gradient(7, 7);
  f.write_png("c.bmp", pic);
  for (double zoom : {1.0, 2.0, 3.0}) {
    ImageRef ref;
    ref.parse(L"0 0 3 3 4 4 7 7 s c", f.skin_path(), zoom);
    // At 2.0 the borders are 6 wide and the centre is still one pixel, so the middle must have a
    // single colour.
    const int border = static_cast<int>(3 * zoom);
    const Surface s = drawn(ref, 40, 40, Point{0, 0}, Point{40, 40});
    for (int y = border; y < 40 - border; y += 5)
      for (int x = border; x < 40 - border; x += 5) EXPECT_EQ(s.at(x, y), pic.at(3, 3)) << zoom << " " << x << "," << y;
  }
  // With a mask that hides the centre pixel, the middle shows the destination.
  Surface mask(7, 7, kWhite);
  mask.at(3, 3) = 0;
  f.write_png("c_1.bmp", mask);
  // Another folder means another cache key, so the picture is loaded anew together with its mask.
  SkinFolder g;
  g.write_png("c.bmp", pic);
  g.write_png("c_1.bmp", mask);
  ImageRef hidden;
  hidden.parse(L"0 0 3 3 4 4 7 7 s c", g.skin_path(), 1.0);
  EXPECT_EQ(drawn(hidden, 20, 20, Point{0, 0}, Point{20, 20}).at(10, 10), kBlue);
}

TEST(NineSlice, GoldenShrinkTileStretchAndMask) {
  SkinFolder f;
  f.write_png("g.bmp", gradient(9, 9));
  Surface mask(9, 9, kWhite);
  for (int i = 0; i < 9; ++i) mask.at(i, i) = 0;  // a transparent diagonal
  f.write_png("m.bmp", gradient(9, 9));
  f.write_png("m_1.bmp", mask);
  ImageRef stretch, tile, masked, shrunk;
  // The borders are 2, 3, 3 and 4 pixels wide (left, top, right, bottom), so a mix-up between the
  // horizontal and the vertical ones shows in the golden picture.
  stretch.parse(L"0 0 2 3 6 5 9 9 s g", f.skin_path(), 1.0);
  tile.parse(L"0 0 2 3 6 5 9 9 t g", f.skin_path(), 1.0);
  masked.parse(L"0 0 2 3 6 5 9 9 t m", f.skin_path(), 2.0);
  shrunk.parse(L"0 0 4 4 5 5 9 9 s g", f.skin_path(), 1.0);
  Surface s(64, 48, 0x00203040);
  CanvasImpl impl(s, Point{0, 0}, Point{64, 48});
  Canvas canvas(impl);
  stretch.draw(canvas, Point{1, 1}, Point{23, 17});
  tile.draw(canvas, Point{26, 1}, Point{23, 17});
  masked.draw(canvas, Point{1, 20}, Point{30, 27});
  // The borders need 4 + 4 = 8 pixels: here both directions are too small, by 1 and by 3. The next
  // draw is too narrow but 9 high, which fits.
  shrunk.draw(canvas, Point{34, 22}, Point{7, 5});
  shrunk.draw(canvas, Point{44, 22}, Point{3, 9});
  // Set last, as it would cut the draws above. Of the rectangle from (48, 18) to (68, 48) only x
  // 52 to 59 and y 20 to 39 may change.
  canvas.set_clip(Point{52, 20}, Point{8, 20});
  tile.draw(canvas, Point{48, 18}, Point{20, 30});
  EXPECT_TRUE(montaro::testing::matches_golden(s, "tests/ui/golden/nine_slice.png"));
}

TEST(HitTest, MapsThePointIntoTheSource) {
  SkinFolder f;
  f.write_png("h.bmp", gradient(4, 1));
  Surface mask(4, 1, kWhite);
  mask.at(1, 0) = 0;  // source column 1 is transparent
  f.write_png("h_1.bmp", mask);
  ImageRef stretch, tile;
  stretch.parse(L"0 0 1 0 3 1 4 1 s h", f.skin_path(), 1.0);
  tile.parse(L"0 0 1 0 3 1 4 1 t h", f.skin_path(), 1.0);
  // Rectangle x 10..17: the left border is column 0, the right-most pixel maps to p4.x - 1.
  struct Case { int x, y; bool stretch_transparent, tile_transparent; } cases[] = {
      {9, 0, true, true},     // left of the rectangle
      {18, 0, true, true},    // right of it
      {10, 1, true, true},    // below it
      {10, 0, false, false},  // source 0
      {11, 0, true, true},    // offset equal to the border: source 1
      {12, 0, true, false},   // stretch: 1 + 2 / 6 = 1; tile: 1 + 1 % 2 = 2
      {13, 0, true, true},    // stretch: 1 + 4 / 6; tile: 1 + 2 % 2
      {15, 0, false, true},   // stretch: 1 + 8 / 6 = 2; tile: 1 + 4 % 2 = 1
      {17, 0, false, false},  // p4.x - 1 = 3
  };
  // With a left border of 1, the middle 6 pixels map to two source columns. At offset o stretching
  // gives 1 + (o - 1) * 2 / 6 and tiling 1 + (o - 1) % 2, in whole numbers. At x = 15, o is 5: 1 +
  // 8 / 6 = 2 against 1 + 4 % 2 = 1, the masked column.
  for (const auto& c : cases) {
    EXPECT_EQ(stretch.is_transparent_at(Point{c.x, c.y}, Point{10, 0}, Point{8, 1}), c.stretch_transparent) << c.x;
    EXPECT_EQ(tile.is_transparent_at(Point{c.x, c.y}, Point{10, 0}, Point{8, 1}), c.tile_transparent) << c.x;
  }
  ImageRef plain(f.skin_path(), L"h", true);
  plain.reset();
  EXPECT_TRUE(plain.is_transparent_at(Point{0, 0}, Point{0, 0}, Point{4, 1}));  // empty reference
  SkinFolder g;
  g.write_png("h.bmp", gradient(4, 1));
  ImageRef unmasked(g.skin_path(), L"h", true);
  EXPECT_FALSE(unmasked.is_transparent_at(Point{1, 0}, Point{0, 0}, Point{4, 1}));
  // Points whose source lies off the picture count as opaque.
  ImageRef beyond;
  // The region is 8 wide on a picture of 4, so x = 7 has no source pixel. Hit testing and drawing
  // part ways here: the point is hit, but the background shows.
  beyond.parse(L"0 0 0 0 8 1 8 1 s h", f.skin_path(), 1.0);
  EXPECT_FALSE(beyond.is_transparent_at(Point{7, 0}, Point{0, 0}, Point{8, 1}));
  EXPECT_EQ(drawn(beyond, 8, 1, Point{0, 0}, Point{8, 1}).at(7, 0), kBlue);  // and are not drawn
}

// The ending _1 or _8 counts only in the last part of the path, before the extension if there is
// one, and needs a name in front of it. Both kinds of slash separate the parts, so a folder that
// ends in _1 makes no mask.
TEST(MaskFileNames, Table) {
  struct Case { const wchar_t* name; bool mask; } cases[] = {
      {L"pin_1.bmp", true},      {L"pin_8.bmp", true},  {L"icons/pin_8.BMP", true}, {L"a_1", true},
      {L"_1.bmp", false},        {L"pin_2.bmp", false}, {L"pin.bmp", false},        {L"x_1.d\\y.bmp", false},
      {L"folder_1/pin.bmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_mask_file_name(c.name), c.mask) << platform::text::to_utf8(c.name);
}

TEST(PictureFiles, SkinPathsGoThroughThePathMacros) {
  SkinFolder f;
  f.write_png("skins/a/pic.bmp", gradient(2, 3));
  montaro::testing::ScopedEnv module("MONTARO_MODULE_PATH", (f.path() / "montaro").string());
  // %app_path% is the folder of MONTARO_MODULE_PATH, here the test's own folder; the backslashes
  // have to work as separators as well.
  ImageRef ref(L"%app_path%\\skins\\a\\a.skin", L"pic", true);
  ASSERT_TRUE(ref.get_image()->is_loaded());
  EXPECT_EQ(ref.get_image()->picture(), gradient(2, 3));
}

TEST(ImageCache, ZoomsThatAreNotNumbersStayOrdered) {
  SkinFolder f;
  f.write_png("z.bmp", gradient(2, 2));
  ImageRef a, b, c;
  // NaN compares false with each number. In a key ordered by a plain < it would look equal to
  // every zoom, and c could get the failed picture of a.
  a.parse(L"0 0 0 0 2 2 2 2 s z", f.skin_path(), std::nan(""));
  b.parse(L"0 0 0 0 2 2 2 2 s z", f.skin_path(), std::nan(""));
  c.parse(L"0 0 0 0 2 2 2 2 s z", f.skin_path(), 1.0);
  EXPECT_EQ(a.get_image(), b.get_image());
  EXPECT_FALSE(a.get_image()->is_loaded());
  EXPECT_TRUE(c.get_image()->is_loaded());
  // One entry for NaN, kept although it failed to load, and one for 1.0.
  EXPECT_EQ(ImageRef::cached_pictures(), 2u);
}
