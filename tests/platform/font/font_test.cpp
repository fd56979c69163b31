// Text is checked by geometry with the pinned DejaVu Sans: cell heights, advances, where the ink
// lands for each alignment, and that nothing is drawn outside the rectangle.
#include "platform/font/Font.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

using namespace platform::font;
using platform::gfx::Pixel;
using platform::gfx::Rect;
using platform::gfx::Surface;

namespace {

constexpr Pixel kBackground = 0x00FFFFFF;
constexpr Pixel kInk = 0x00000000;

std::unique_ptr<Font> dejavu(int height, int weight = 400, bool italic = false, bool underline = false) {
  FontSpec spec;
  spec.height = height;
  spec.weight = weight;
  spec.italic = italic;
  spec.underline = underline;
  spec.face = L"DejaVu Sans";
  return Font::create(spec);
}

// Bounding box of every pixel that is not the background; empty when there is none.
Rect ink(const Surface& s, Pixel background = kBackground) {
  Rect box;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) != background) box = box.united(Rect{x, y, x + 1, y + 1});
  return box;
}

// A fontconfig configuration that knows only the regular DejaVu Sans, so that bold and italic
// must be made from it.
class RegularOnlyFonts {
 public:
  RegularOnlyFonts() {
    std::string regular;
    {
      auto probe = dejavu(20);
      if (probe) regular = probe->file();
    }
    std::filesystem::create_directories(m_dir / "fonts");
    std::filesystem::create_symlink(regular, m_dir / "fonts" / "DejaVuSans.ttf");
    std::ofstream(m_dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (m_dir / "fonts").string()
                                        << "</dir>\n  <cachedir>" << (m_dir / "cache").string()
                                        << "</cachedir>\n</fontconfig>\n";
    m_env = std::make_unique<montaro::testing::ScopedEnv>("FONTCONFIG_FILE", (m_dir / "fonts.conf").string());
  }

 private:
  montaro::testing::TempDir m_dir;
  std::unique_ptr<montaro::testing::ScopedEnv> m_env;
};

}  // namespace

TEST(Font, PositiveHeightIsTheCellHeight) {
  for (int h : {8, 13, 20, 32, 100}) {
    auto f = dejavu(h);
    ASSERT_TRUE(f) << h;
    EXPECT_EQ(f->height(), h);
    EXPECT_EQ(f->ascent() + f->descent(), h);
    EXPECT_GT(f->ascent(), f->descent());
    EXPECT_EQ(f->measure(L"Hg").height, h);
    EXPECT_EQ(f->measure(L"").height, h);
    EXPECT_EQ(f->measure(L"").width, 0);
  }
}

TEST(Font, NegativeHeightIsTheEmHeight) {
  // DejaVu Sans: units per em 2048, Windows ascent 1901 and descent 483, so an em of 20 pixels
  // makes a cell of round(20 * 2384 / 2048) = 23 and an ascent of round(20 * 1901 / 2048) = 19.
  auto f = dejavu(-20);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->height(), 23);
  EXPECT_EQ(f->ascent(), 19);
  // The same em from the cell side: a cell of 23 gives (almost) the same glyphs.
  auto g = dejavu(23);
  EXPECT_EQ(f->measure(L"The quick brown fox").width, g->measure(L"The quick brown fox").width);
}

TEST(Font, MissingFacesFallBackToTheFallbackFamily) {
  for (const wchar_t* face : {L"No Such Face 123", L"", L"dejavu sans"}) {
    FontSpec spec;
    spec.height = 16;
    spec.face = face;
    auto f = Font::create(spec);
    ASSERT_TRUE(f) << platform::text::to_utf8(face);
    EXPECT_EQ(f->family(), "DejaVu Sans");
    EXPECT_EQ(std::filesystem::path(f->file()).filename(), "DejaVuSans.ttf");
  }
  auto sys = Font::create_system_font();
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->family(), "DejaVu Sans");
  EXPECT_EQ(sys->height(), default_cell_height);
  FontSpec zero;
  zero.face = L"DejaVu Sans";
  EXPECT_EQ(Font::create(zero)->height(), default_cell_height);
}

TEST(Font, HeightsOutOfRangeAreRefused) {
  EXPECT_TRUE(dejavu(max_height));
  EXPECT_FALSE(dejavu(max_height + 1));
  EXPECT_FALSE(dejavu(-max_height - 1));
  EXPECT_FALSE(dejavu(INT_MIN));
}

TEST(Font, WidthIsTheSumOfWholePixelAdvancesWithoutKerning) {
  auto f = dejavu(32);
  ASSERT_TRUE(f);
  // "AV" and "To" are kerned pairs in DejaVu Sans; the device's text layout did not kern.
  for (const wchar_t* t : {L"AV", L"To", L"a&b", L"W.W"}) {
    int sum = 0;
    for (const wchar_t* p = t; *p; ++p) sum += f->advance(static_cast<char32_t>(*p));
    EXPECT_EQ(f->measure(t).width, sum) << platform::text::to_utf8(t);
  }
  EXPECT_GT(f->measure(L"a&b").width, f->measure(L"ab").width);
  // Prefixes grow monotonically.
  const std::wstring text = L"Montaro GPS \u2026 \u00e9t\u00e9";
  int last = 0;
  for (std::size_t n = 1; n <= text.size(); ++n) {
    const int w = f->measure(std::wstring_view(text).substr(0, n)).width;
    EXPECT_GE(w, last);
    last = w;
  }
}

TEST(Font, InstalledBoldFaceIsUsedAsItIs) {
  auto bold = dejavu(20, 700);
  ASSERT_TRUE(bold);
  EXPECT_EQ(std::filesystem::path(bold->file()).filename(), "DejaVuSans-Bold.ttf");
  EXPECT_FALSE(bold->synthetic_bold());
  EXPECT_GT(bold->measure(L"Hello").width, dejavu(20)->measure(L"Hello").width);
}

TEST(Font, BoldAndItalicAreSynthesisedWhenOnlyTheRegularFaceExists) {
  RegularOnlyFonts only_regular;
  auto regular = dejavu(20);
  auto bold = dejavu(20, 700);
  auto italic = dejavu(20, 400, true);
  ASSERT_TRUE(regular && bold && italic);
  EXPECT_EQ(std::filesystem::path(bold->file()).filename(), "DejaVuSans.ttf");
  EXPECT_TRUE(bold->synthetic_bold());
  EXPECT_FALSE(bold->synthetic_italic());
  EXPECT_TRUE(italic->synthetic_italic());
  EXPECT_FALSE(regular->synthetic_bold() || regular->synthetic_italic());
  // Emboldening adds one pixel to each glyph at this size; slanting keeps the advances.
  EXPECT_EQ(bold->measure(L"Hello").width, regular->measure(L"Hello").width + 5);
  EXPECT_EQ(italic->measure(L"Hello").width, regular->measure(L"Hello").width);

  // The slanted 'l' leans right: its top row of ink starts right of its bottom row.
  auto first_ink_x = [](const Surface& s, int y) {
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) != kBackground) return x;
    return -1;
  };
  for (const Font* f : {regular.get(), italic.get()}) {
    Surface s(40, 30, kBackground);
    f->draw(s, s.bounds(), L"l", kInk);
    const Rect box = ink(s);
    const int lean = first_ink_x(s, box.top) - first_ink_x(s, box.bottom - 1);
    if (f == italic.get()) EXPECT_GE(lean, 2);
    else EXPECT_EQ(lean, 0);
  }
}

TEST(Font, AlignmentPlacesTheCellInsideTheRectangle) {
  auto f = dejavu(20);
  ASSERT_TRUE(f);
  const std::wstring text = L"Kg";
  const int tw = f->measure(text).width;
  Surface ref(100, 60, kBackground);
  f->draw_at(ref, platform::gfx::Point{0, 0}, ref.bounds(), text, kInk);
  const Rect at_origin = ink(ref);
  ASSERT_FALSE(at_origin.empty());

  const Rect rect{10, 5, 81, 48};  // 71 x 43: odd spare room both ways
  struct Case { HAlign h; VAlign v; int dx; int dy; } cases[] = {
      {HAlign::Left, VAlign::Top, 10, 5},
      {HAlign::Center, VAlign::Center, 10 + (71 - tw) / 2, 5 + (43 - 20) / 2},
      {HAlign::Right, VAlign::Bottom, 81 - tw, 48 - 20},
  };
  for (const auto& c : cases) {
    Surface s(100, 60, kBackground);
    f->draw(s, rect, text, kInk, c.h, c.v);
    EXPECT_EQ(ink(s), at_origin.translated(c.dx, c.dy)) << int(c.h) << "," << int(c.v);
  }
}

TEST(Font, NothingIsDrawnOutsideTheRectangleOrTheClip) {
  auto f = dejavu(24, 400, false, true);
  ASSERT_TRUE(f);
  const std::wstring text = L"Wide text that does not fit";
  Surface s(120, 40, kBackground);
  const Rect rect{20, 10, 60, 30};  // shorter than the cell too
  f->draw(s, rect, text, kInk, HAlign::Center, VAlign::Center);
  const Rect box = ink(s);
  EXPECT_FALSE(box.empty());
  EXPECT_TRUE(rect.contains(box));

  Surface t(120, 40, kBackground);
  t.set_clip(Rect{0, 0, 30, 40});
  f->draw(t, t.bounds(), text, kInk);
  EXPECT_LE(ink(t).right, 30);

  // Far away rectangles and origins draw nothing and do not wrap.
  Surface u(50, 50, kBackground);
  f->draw(u, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, text, kInk, HAlign::Right, VAlign::Bottom);
  f->draw_at(u, platform::gfx::Point{INT_MAX - 5, 0}, u.bounds(), text, kInk);
  f->draw_at(u, platform::gfx::Point{INT_MIN, INT_MIN}, u.bounds(), text, kInk);
  EXPECT_TRUE(ink(u).empty());
}

TEST(Font, UnderlineRunsUnderTheWholeAdvanceInsideTheCell) {
  auto plain = dejavu(20);
  auto under = dejavu(20, 400, false, true);
  ASSERT_TRUE(plain && under);
  EXPECT_TRUE(under->underlined());
  EXPECT_EQ(under->measure(L"ab").width, plain->measure(L"ab").width);
  // Spaces have no ink of their own, so only the underline shows.
  Surface s(100, 40, kBackground);
  under->draw_at(s, platform::gfx::Point{5, 3}, s.bounds(), L"   ", kInk);
  const Rect box = ink(s);
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 5 + under->measure(L"   ").width);
  EXPECT_GE(box.top, 3 + under->ascent());
  EXPECT_LE(box.bottom, 3 + under->height());
  for (int x = box.left; x < box.right; ++x) EXPECT_EQ(s.at(x, box.top), kInk);
  Surface t(100, 40, kBackground);
  plain->draw_at(t, platform::gfx::Point{5, 3}, t.bounds(), L"   ", kInk);
  EXPECT_TRUE(ink(t).empty());
}

TEST(Font, CoverageBlendsInTheTextColourAndKeepsTheTopByte) {
  auto f = dejavu(30);
  Surface s(60, 40, 0xAB000000);
  f->draw(s, s.bounds(), L"O", 0x000000FF);
  bool full = false, partial = false;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      const Pixel p = s.at(x, y);
      EXPECT_EQ(p >> 24, 0xABu);
      EXPECT_EQ(p & 0x00FFFF00u, 0u);  // only blue was added
      full |= (p & 0xFF) == 0xFF;
      partial |= (p & 0xFF) > 0 && (p & 0xFF) < 0xFF;
    }
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(partial);
}

TEST(Font, CharactersWithoutAGlyphStillAdvance) {
  RegularOnlyFonts only_regular;
  auto f = dejavu(20);
  ASSERT_TRUE(f);
  // U+4E00 is not in DejaVu Sans and no other face is known: the face's missing-glyph box is used.
  EXPECT_GT(f->advance(0x4E00), 0);
  EXPECT_EQ(f->measure(L"\u4E00").width, f->advance(0x4E00));
  // Values that are not characters measure as the replacement character.
  EXPECT_EQ(f->measure(std::wstring(1, static_cast<wchar_t>(0xD800))).width, f->advance(0xFFFD));
}
