// Font texts, the shared font cache, and the ellipsis cut, with the pinned DejaVu Sans.
#include "ui/Font.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/LogRecorder.h"

using namespace skinner;
using montaro::testing::LogRecorder;

namespace {

// Height 20, then zeros for bold, italic and underline, then the face.
const wchar_t* kFont = L"20 0 0 0 DejaVu Sans";

// The smallest rectangle around all pixels that differ from the background, empty when there are
// none. The right and bottom edges are exclusive. Comparing two of these compares where something
// was drawn, not its shapes.
platform::gfx::Rect ink(const platform::gfx::Surface& s, platform::gfx::Pixel background) {
  platform::gfx::Rect box;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) != background) box = box.united(platform::gfx::Rect{x, y, x + 1, y + 1});
  return box;
}

}  // namespace

// The scale applies to the height: 32 at 0.75 gives 24. All four numbers are required, while the
// face may be missing. Commas separate as spaces do, and a face of 40 characters is cut to 31.
TEST(FontText, ParsesHeightStyleAndFace) {
  struct Case { const wchar_t* text; double scale; bool ok; int height; int weight; bool italic; bool underline; std::wstring face; } cases[] = {
      {L"32 1 0 0 Tahoma", 0.75, true, 24, 700, false, false, L"Tahoma"},
      {L"32 1 0 0 Tahoma", 1.0, true, 32, 700, false, false, L"Tahoma"},
      {L"-13,0,1,1,   DejaVu Sans", 1.0, true, -13, 400, true, true, L"DejaVu Sans"},
      {L"15 2 0 0 X", 1.5, true, 22, 700, false, false, L"X"},  // 22.5 truncated; any non-zero bold is bold
      {L"16 0 0", 1.0, false, 0, 0, false, false, L""},
      {L"abc", 1.0, false, 0, 0, false, false, L""},
      {L"16 0 0 0", 1.0, true, 16, 400, false, false, L""},
      {L"16 0 0 0 0123456789012345678901234567890123456789", 1.0, true, 16, 400, false, false,
       L"0123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    const auto spec = parse_font_text(c.text, c.scale);
    ASSERT_EQ(spec.has_value(), c.ok) << c.height;
    if (!spec) continue;
    EXPECT_EQ(spec->height, c.height);
    EXPECT_EQ(spec->weight, c.weight);
    EXPECT_EQ(spec->italic, c.italic);
    EXPECT_EQ(spec->underline, c.underline);
    EXPECT_EQ(spec->face, c.face);
  }
}

// The cache has one entry for each pair of text and scale, shared by the references to it and
// dropped with the last of them. Here a and b share an entry and c, with its own scale, has
// another.
TEST(FontRef, SharesOneFontPerTextAndScale) {
  {
    FontRef a, b, c(0.75);
    EXPECT_TRUE(a.parse(L"32 1 0 0 Tahoma"));
    b.parse(L"32 1 0 0 Tahoma");
    c.parse(L"32 1 0 0 Tahoma");
    EXPECT_EQ(a.get_font(), b.get_font());
    EXPECT_NE(a.get_font(), c.get_font());
    EXPECT_EQ(FontRef::cached_fonts(), 2u);
    ASSERT_TRUE(c.get_font()->font());
    EXPECT_EQ(c.get_font()->font()->height(), 24);
    EXPECT_EQ(c.get_font()->font()->family(), "DejaVu Sans");  // Tahoma is not installed
    {
      // A copy adds a reference and no entry, so the count stays at 2 here and after both locals
      // are gone.
      FontRef copy = a;
      FontRef assigned;
      assigned = c;
      assigned = a;  // moves from c's entry to a's
      EXPECT_EQ(assigned.get_font(), a.get_font());
      EXPECT_EQ(FontRef::cached_fonts(), 2u);
    }
    a.reset();
    EXPECT_EQ(FontRef::cached_fonts(), 2u);  // b still names it
    b.reset();
    EXPECT_EQ(FontRef::cached_fonts(), 1u);
    // Only an empty reference attaches.
    c.parse(L"10 0 0 0 DejaVu Sans");
    // Still 32 * 0.75 = 24 and not a height from the second text: c already had a font, so that
    // call changed nothing.
    EXPECT_EQ(c.get_font()->font()->height(), 24);
  }
  EXPECT_EQ(FontRef::cached_fonts(), 0u);  // the cache went with the last reference
}

// Three states that look alike but behave differently: a reference without any entry measures 0
// and draws nothing, a text that cannot be parsed falls back to the system font silently, and a
// font the platform refuses is logged.
TEST(FontRef, EmptyAndFailedFonts) {
  LogRecorder log;
  FontRef empty;
  EXPECT_EQ(empty.text_extent(L"abc"), (Point{0, 0}));
  platform::gfx::Surface s(40, 20, 0x00FFFFFF);
  CanvasImpl impl(s, Point{0, 0}, Point{40, 20});
  empty.draw_text(Canvas(impl), Color{}, L"abc", Point{0, 0}, Point{40, 20}, HAlignment::LEFT,
                  VAlignment::TOP);
  empty.draw_text_ellipsis(Canvas(impl), Color{}, L"abc", Point{0, 0}, Point{40, 20}, HAlignment::LEFT,
                           VAlignment::TOP);
  EXPECT_TRUE(ink(s, 0x00FFFFFF).empty());

  // A text that does not parse: no font, nothing logged, and text in the system font.
  FontRef broken;
  broken.parse(L"twelve");
  ASSERT_TRUE(broken.get_font());
  EXPECT_FALSE(broken.get_font()->font());
  EXPECT_EQ(broken.text_extent(L"").y, platform::font::default_cell_height);
  EXPECT_GT(broken.text_extent(L"abc").x, 0);
  EXPECT_TRUE(log.lines.empty());
  broken.draw_text(Canvas(impl), Color{}, L"abc", Point{0, 0}, Point{40, 20}, HAlignment::LEFT, VAlignment::TOP);
  // The surface was still blank after the empty reference, so any ink comes from this drawing.
  EXPECT_FALSE(ink(s, 0x00FFFFFF).empty());

  // A font the platform refuses is logged, once for its cache entry.
  FontRef refused, again;
  refused.parse(L"99999 0 0 0 DejaVu Sans");
  again.parse(L"99999 0 0 0 DejaVu Sans");
  EXPECT_FALSE(refused.get_font()->font());
  // Both references name the same cache entry, so the failed creation happens and is logged once.
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"ERROR: FontRep::FontRep() Failed to create font\n"}));
}

// An ampersand takes up width like any other character and does not mark an underlined letter. The
// height is the font's even for an empty text.
TEST(FontRef, ExtentTakesAmpersandsLiterally) {
  FontRef f;
  f.parse(kFont);
  EXPECT_EQ(f.text_extent(L"").x, 0);
  EXPECT_EQ(f.text_extent(L"").y, 20);
  EXPECT_EQ(f.text_extent(L"Hg").y, 20);
  EXPECT_GT(f.text_extent(L"a&b").x, f.text_extent(L"ab").x);
}

TEST(Ellipsis, LongestPrefixThatFitsBeforeTheEllipsis) {
  FontRef f;
  f.parse(kFont);
  const FontRep& rep = *f.get_font();
  const std::wstring text = L"Speedometer and statistics";
  const int e = rep.text_extent(L"\u2026").x;
  for (int width : {e + 1, e + 5, 40, 77, 120, rep.text_extent(text).x}) {
    const std::size_t n = ellipsis_cut(rep, text, width);
    // The comparison is strict: prefix and ellipsis together must stay below the width, not reach
    // it. The check further down adds one character and expects the limit to be reached, which
    // makes n the longest possible prefix.
    EXPECT_LT(rep.text_extent(std::wstring_view(text).substr(0, n)).x + e, width) << width;
    if (n < text.size()) {
      EXPECT_GE(rep.text_extent(std::wstring_view(text).substr(0, n + 1)).x + e, width) << width;
    }
  }
  // Narrower than the ellipsis: nothing of the text is kept.
  EXPECT_EQ(ellipsis_cut(rep, text, e), 0u);
  EXPECT_EQ(ellipsis_cut(rep, text, 1), 0u);
}

TEST(Ellipsis, NeverSeparatesAMarkFromItsCharacter) {
  FontRef f;
  f.parse(kFont);
  const FontRep& rep = *f.get_font();
  // "e" followed by two combining marks, repeated: no cut may land before a mark.
  std::wstring text;
  for (int i = 0; i < 12; ++i) text += L"e\u0301\u0323";
  for (int width = 1; width < rep.text_extent(text).x; width += 3) {
    const std::size_t n = ellipsis_cut(rep, text, width);
    // Each group is three characters long, the letter and its two marks, so a cut between groups
    // is a multiple of 3. Zero, for widths too small to keep anything, passes as well.
    EXPECT_EQ(n % 3, 0u) << width;
  }
}

TEST(Ellipsis, DrawnTextStaysInsideAndExactWidthIsCut) {
  FontRef f;
  f.parse(kFont);
  const std::wstring text = L"Trip 12";
  const int w = f.text_extent(text).x;
  auto draw = [&](int width) {
    platform::gfx::Surface s(200, 30, 0x00FFFFFF);
    CanvasImpl impl(s, Point{0, 0}, Point{200, 30});
    f.draw_text_ellipsis(Canvas(impl), Color{0, 0, 0, 0}, text, Point{10, 5}, Point{width, 20}, HAlignment::LEFT,
                         VAlignment::TOP);
    return ink(s, 0x00FFFFFF);
  };
  // The reference drawing, at the same place but with 190 of width, so that nothing in it gets
  // cut.
  auto plain = [&](const std::wstring& t) {
    platform::gfx::Surface s(200, 30, 0x00FFFFFF);
    CanvasImpl impl(s, Point{0, 0}, Point{200, 30});
    f.draw_text(Canvas(impl), Color{0, 0, 0, 0}, t, Point{10, 5}, Point{190, 20}, HAlignment::LEFT, VAlignment::TOP);
    return ink(s, 0x00FFFFFF);
  };
  EXPECT_EQ(draw(w + 1), plain(text));  // narrower than the rectangle: drawn whole
  const std::size_t n = ellipsis_cut(*f.get_font(), text, w);
  ASSERT_LT(n, text.size());
  // The strict rule again: a text as wide as its rectangle is shortened, and one pixel more, as
  // above, shows it whole.
  EXPECT_EQ(draw(w), plain(text.substr(0, n) + L"\u2026"));  // exactly as wide: cut
  // One pixel more than the ellipsis leaves no room for any character before it.
  const platform::gfx::Rect narrow = draw(f.text_extent(L"\u2026").x + 1);
  EXPECT_EQ(narrow, plain(L"\u2026"));  // the ellipsis alone
  EXPECT_LE(narrow.right, 10 + f.text_extent(L"\u2026").x + 1);
}
