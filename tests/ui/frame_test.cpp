// Text frames: skin values and their defaults at every load, line breaking with and without wrap
// (separators, line feeds, blanks, words wider than the line, characters never split), the text
// block size, repaints, and where the lines are drawn for each vertical alignment.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/ui/WidgetTesting.h"
#include "ui/Canvas.h"
#include "ui/widgets/Frame.h"

namespace montaro::testing {
namespace {

using skinner::ControlFrame;

const char* const frame_skin = R"(
<skin name="Frames">
  <resolution width="240" height="320"/>
  <kind name="Text">
    <font key="Normal">12 0 0 0 DejaVu Sans</font>
    <color key="Normal" r="10" g="20" b="30"/>
  </kind>
  <form name="F">
    <int key="StartPosition">3</int>
    <pair key="Size" x="200" y="200"/>
    <control name="text" type="Frame" kind="Text">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="100" y="20"/>
      <pair key="BorderMin" x="3" y="2"/>
      <string key="HAlignment">RIGHT</string><string key="VAlignment">TOP</string>
      <string key="Text">Hello</string>
      <int key="Wrap">1</int>
    </control>
    <control name="plain" type="Frame">
      <pair key="Position" x="10" y="40"/><pair key="Size" x="100" y="20"/>
      <string key="HAlignment">Right</string>
    </control>
    <control name="top" type="Frame" kind="Text">
      <pair key="Position" x="0" y="100"/><pair key="Size" x="200" y="40"/>
      <pair key="BorderMin" x="30" y="0"/><pair key="BorderMax" x="0" y="0"/>
      <string key="HAlignment">LEFT</string><string key="VAlignment">TOP</string><string key="Text">Wide</string>
    </control>
    <control name="bottom" type="Frame" kind="Text">
      <pair key="Position" x="0" y="150"/><pair key="Size" x="200" y="40"/>
      <pair key="BorderMin" x="30" y="0"/><pair key="BorderMax" x="0" y="0"/>
      <string key="HAlignment">LEFT</string><string key="VAlignment">BOTTOM</string><string key="Text">Wide</string>
    </control>
  </form>
</skin>)";

class FrameTest : public WidgetFormTest {
 protected:
  FrameTest() { skinner::register_frame_control(); }
  ~FrameTest() override { skinner::register_skin_control_type(L"Frame", {}); }
  void SetUp() override { open(frame_skin, [](skinner::Form&) {}); }

  ControlFrame& frame(const wchar_t* name) {
    auto* f = dynamic_cast<ControlFrame*>(form->find_control(name));
    EXPECT_NE(f, nullptr);
    return *f;
  }
  int width_of(std::wstring_view s) { return frame(L"text").font().text_extent(s).x; }
  // Lines of `text` wrapped so that the room inside the borders is `room` wide.
  std::vector<std::wstring> wrapped(const std::wstring& text, int room, bool wrap = true) {
    ControlFrame& f = frame(L"text");
    f.set_wrap(wrap);
    f.set_design(f.design_position(), Point{room + f.border_min().x + f.border_max().x, 20});
    f.break_lines(text);
    return f.lines();
  }
};

TEST_F(FrameTest, SkinValuesAndTheirDefaults) {
  const ControlFrame& t = frame(L"text");
  EXPECT_EQ(t.border_min(), (Point{3, 2}));
  EXPECT_EQ(t.border_max(), (Point{3, 2}));  // BorderMin's
  EXPECT_EQ(t.horizontal_alignment(), skinner::HAlignment::RIGHT);
  EXPECT_EQ(t.vertical_alignment(), skinner::VAlignment::TOP);
  EXPECT_EQ(t.colour(), (skinner::Color{10, 20, 30, 255}));
  EXPECT_EQ(t.text(), L"Hello");
  EXPECT_TRUE(t.wrap());
  EXPECT_FALSE(t.want_focus());
  const ControlFrame& p = frame(L"plain");
  EXPECT_EQ(p.horizontal_alignment(), skinner::HAlignment::CENTER);  // "Right" is not a name: CENTER stays
  EXPECT_EQ(p.vertical_alignment(), skinner::VAlignment::VCENTER);
  EXPECT_TRUE(p.font().empty());
  EXPECT_EQ(p.font().text_extent(L"Text"), (Point{0, 0}));
  EXPECT_EQ(p.lines(), (std::vector<std::wstring>{L""}));
  // Flags set in code do not survive a load.
  frame(L"plain").set_ellipsis(true);
  frame(L"plain").set_auto_size(true);
  frame(L"plain").load();
  EXPECT_FALSE(p.ellipsis());
  EXPECT_FALSE(p.auto_size());
}

TEST_F(FrameTest, LinesBreakAtSeparatorsLineFeedsAndBlanksWhenWrapping) {
  const int wide = 1000;
  const int two_words = width_of(L"alpha beta") - 1;
  struct Case {
    std::wstring text;
    int room;
    bool wrap;
    std::vector<std::wstring> lines;
  };
  const std::vector<Case> cases = {
      {L"alpha\nbeta\\ngamma", wide, false, {L"alpha\nbeta\\ngamma"}},  // as it is
      {L"alpha\\nbeta", wide, true, {L"alpha", L"beta"}},
      {L"alpha\nbeta", wide, true, {L"alpha", L"beta"}},
      {L"alpha  beta ", wide, true, {L"alpha  beta "}},  // fits: blanks kept
      {L"alpha beta", two_words, true, {L"alpha", L"beta"}},  // the blank between is dropped
      {L"alpha beta\ngamma", two_words, true, {L"alpha", L"beta", L"gamma"}},  // too wide at the line feed
      {L"", wide, true, {L""}},
      {L"a\n\nb", wide, true, {L"a", L"", L"b"}},
      {L"alpha beta", 0, true, {L"alpha beta"}},    // no room: no wrapping
      {L"alpha beta", -40, true, {L"alpha beta"}},  // borders wider than the frame
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapped(c.text, c.room, c.wrap), c.lines) << platform::text::to_utf8(c.text) << " in " << c.room;
}

TEST_F(FrameTest, AWordWiderThanTheLineIsCutWithoutLosingOrSplittingACharacter) {
  struct Case {
    std::wstring text;
    std::wstring room_for;
  };
  const std::vector<Case> cases = {
      {L"abcdefghijklmnop", L"abcd"},
      {L"go abcdefghijklmnop now", L"abcde"},
      {L"e\u0301e\u0301e\u0301e\u0301e\u0301", L"e\u0301e"},  // combining accents stay with their letter
      {L"\U0001D400\U0001D401\U0001D402\U0001D403", L"\U0001D400"},  // surrogate pairs stay whole
      {L"wide", L""},  // a room of 1: not even one character fits, one per line
      {L"abcdefgh\nabcdefgh", L"abcd"},  // cut right before a forced break: no empty line
  };
  for (const Case& c : cases) {
    const int room = std::max(1, width_of(c.room_for));
    const auto lines = wrapped(c.text, room);
    const std::string what = platform::text::to_utf8(c.text);
    ASSERT_GE(lines.size(), 2u) << what;
    std::wstring joined;
    for (const auto& line : lines) {
      EXPECT_FALSE(line.empty()) << what;
      if (line.empty()) continue;
      EXPECT_FALSE(skinner::is_combining(line.front())) << what << ": a line starts inside a character";
      // Only a line of one character may be wider than the room.
      const std::size_t first = 1 + (line.size() > 1 && skinner::is_combining(line[1]) ? 1 : 0);
      if (line.size() > first) {
        EXPECT_LE(width_of(line), room) << what;
      }
      joined += (joined.empty() ? std::wstring() : std::wstring(L" ")) + line;
    }
    // Text order kept; only the blanks and line feeds where lines broke went.
    std::wstring squeezed;
    for (wchar_t ch : joined) {
      if (ch != L' ') squeezed += ch;
    }
    std::wstring expected;
    for (wchar_t ch : c.text) {
      if (ch != L' ' && ch != L'\n') expected += ch;
    }
    EXPECT_EQ(squeezed, expected) << what;
  }
}

TEST_F(FrameTest, TheTextBlockIsTheBordersAloneWithoutAutoSize) {
  ControlFrame& t = frame(L"text");
  t.set_design(t.design_position(), Point{100, 20});
  t.set_text(L"one\\ntwo\\nthree");
  ASSERT_EQ(t.lines().size(), 3u);
  EXPECT_EQ(t.block_size(), (Point{6, 4}));
  EXPECT_EQ(t.preferred_size(), (Point{100, 20}));
  t.set_auto_size(true);
  t.break_lines(t.text());
  const Point line = t.font().text_extent(L"three");
  const int height = t.font().text_extent(L"one").y + t.font().text_extent(L"two").y + line.y;
  EXPECT_GT(height + 4, 20);
  EXPECT_EQ(t.block_size(), (Point{line.x + 6, height + 4}));
  EXPECT_EQ(t.preferred_size(), (Point{100, height + 4}));
}

TEST_F(FrameTest, SettingTheSameTextAgainAsksForNoRepaint) {
  ControlFrame& t = frame(L"text");
  driver.run_until_idle();
  t.set_text(L"Changed");
  EXPECT_NE(form->impl().dirty_size(), (Point{0, 0}));
  driver.run_until_idle();
  t.set_text(L"Changed");
  EXPECT_EQ(form->impl().dirty_size(), (Point{0, 0}));
}

TEST_F(FrameTest, BottomAlignedLinesStartAtTheLeftEdgeAndOthersInsideBorderMin) {
  platform::gfx::Surface surface(200, 200, platform::gfx::make_pixel(255, 255, 255));
  skinner::CanvasImpl impl(surface, Point{}, Point{200, 200});
  skinner::Canvas canvas(impl);
  const auto leftmost_ink = [&](ControlFrame& f) {
    f.paint(canvas, Point{}, Point{200, 200});
    int left = 1000, top = 1000, bottom = -1;
    for (int y = f.position().y; y < f.position().y + f.size().y; ++y)
      for (int x = 0; x < 200; ++x)
        if (surface.at(x, y) != platform::gfx::make_pixel(255, 255, 255)) {
          left = std::min(left, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return std::array<int, 3>{left, top - f.position().y, bottom - f.position().y};
  };
  const auto top = leftmost_ink(frame(L"top"));
  const auto bottom = leftmost_ink(frame(L"bottom"));
  EXPECT_GE(top[0], 30);
  EXPECT_LT(bottom[0], 30);
  EXPECT_LT(top[1], 20);     // in the upper half
  EXPECT_GE(bottom[2], 20);  // reaching into the lower half
}

}  // namespace
}  // namespace montaro::testing
