// Scroll bars: range repair and limits, the proportional layout along either axis, stepping by the
// end buttons and page areas with auto-repeat on the form timer, and the thumb drag.
#include <gtest/gtest.h>

#include "tests/ui/WidgetTesting.h"
#include "ui/widgets/ScrollBar.h"

namespace montaro::testing {
namespace {

using skinner::ControlScrollBar;

// The thumb's Normal picture has borders of 3 and 2 on the left and right (5 in all) and of 1 and 1
// at the top and bottom.
const char* const bar_skin = R"(
<skin name="Bars">
  <resolution width="240" height="320"/>
  <kind name="Thumb"><image key="Normal">0 0 3 1 7 9 9 10 s button</image></kind>
  <form name="F">
    <int key="StartPosition">3</int>
    <pair key="Size" x="200" y="200"/>
    <control name="bar" type="Code">
      <pair key="Position" x="10" y="20"/><pair key="Size" x="100" y="10"/>
      <string key="KindTrack">Thumb</string>
      <int key="MinButtonSize">10</int><int key="MaxButtonSize">10</int>
      <int key="Max">10</int><int key="Page">4</int>
    </control>
    <control name="tall" type="Code">
      <pair key="Position" x="150" y="10"/><pair key="Size" x="12" y="120"/>
      <int key="Vertical">1</int>
      <string key="KindTrack">Thumb</string>
      <int key="MinButtonSize">10</int><int key="MaxButtonSize">10</int>
      <int key="Max">10</int><int key="Page">4</int>
    </control>
    <control name="huge" type="Code">
      <pair key="Position" x="10" y="60"/><pair key="Size" x="100" y="10"/>
      <int key="Max">10</int><int key="Page">30</int>
    </control>
  </form>
</skin>)";

struct Geometry {
  int at, length;
};
bool operator==(const Geometry& a, const Geometry& b) { return a.at == b.at && a.length == b.length; }
std::ostream& operator<<(std::ostream& o, const Geometry& g) { return o << g.at << "+" << g.length; }

class ScrollBarTest : public WidgetFormTest {
 protected:
  void SetUp() override {
    open(bar_skin, [this](skinner::Form& f) {
      bar = std::make_unique<ControlScrollBar>(f, L"bar", skinner::Control::from_skin);
      tall = std::make_unique<ControlScrollBar>(f, L"tall", skinner::Control::from_skin);
      huge = std::make_unique<ControlScrollBar>(f, L"huge", skinner::Control::from_skin);
    });
    owner.journal.clear();
  }
  void widgets_gone() override { huge.reset(), tall.reset(), bar.reset(); }

  static Geometry along_x(const skinner::Control& c) { return {c.position().x, c.size().x}; }
  static Geometry along_y(const skinner::Control& c) { return {c.position().y, c.size().y}; }

  std::unique_ptr<ControlScrollBar> bar, tall, huge;
};


TEST_F(ScrollBarTest, PositionIsRepairedAndLimitedAndEachChangeRaisesOnScroll) {
  struct Case {
    int min, max, page, asked;
    int position, page_after, max_after;
    bool scrolled;
  };
  const Case cases[] = {
      {0, 10, 4, 9, 6, 4, 10, true},    // limited to max - page
      {0, 10, 4, -3, 0, 4, 10, false},  // already at min: no event
      {0, 10, 4, 5, 5, 4, 10, true},
      {5, 2, 1, 9, 5, 0, 5, false},     // max below min: raised to min, page to the empty range
      {0, 10, 30, 7, 0, 10, 10, false}, // page over the range becomes the range
      {0, 10, -2, 12, 10, 0, 10, true}, // a negative page becomes 0
  };
  for (const Case& c : cases) {
    bar->set_range(0, 10);
    bar->set_page(1);
    bar->set_position(0);
    bar->set_range(c.min, c.max);
    bar->set_page(c.page);
    bar->set_position(c.min);
    owner.journal.clear();
    bar->set_position(c.asked);
    EXPECT_EQ(bar->position_value(), c.position) << c.min << ".." << c.max << " page " << c.page;
    EXPECT_EQ(bar->get_page(), c.page_after) << c.asked;
    EXPECT_EQ(bar->max(), c.max_after) << c.asked;
    EXPECT_EQ(owner.journal, c.scrolled ? Journal{L"scroll bar"} : Journal{}) << c.asked;
  }
}

TEST_F(ScrollBarTest, RangeAndPageChangesReLimitThePositionAndUnchangedOnesDoNothing) {
  bar->set_position(6);
  owner.journal.clear();
  bar->set_page(4);
  bar->set_range(0, 10);
  EXPECT_TRUE(owner.journal.empty());
  bar->set_page(8);  // 0 .. 2 now
  EXPECT_EQ(bar->position_value(), 2);
  bar->set_range(0, 5);  // page 8 > 5: page 5, position 0
  EXPECT_EQ(bar->position_value(), 0);
  EXPECT_EQ(bar->get_page(), 5);
  EXPECT_EQ(owner.journal, (Journal{L"scroll bar", L"scroll bar"}));
}

TEST_F(ScrollBarTest, PartsAreLaidOutInProportionAlongTheBarsAxis) {
  // Bar x 10, width 100; buttons of 10; the thumb's borders take 5: track = 75, start = 20.
  bar->set_position(3);  // f = 0.3, g = 0.4
  EXPECT_EQ(along_x(bar->min_part()), (Geometry{10, 10}));
  EXPECT_EQ(along_x(bar->max_part()), (Geometry{100, 10}));
  EXPECT_EQ(along_x(bar->space_before()), (Geometry{20, 42 - 20}));  // thumb at trunc(75 * 0.3 + 20)
  EXPECT_EQ(along_x(bar->space_after()), (Geometry{100 - 22, 22}));  // e = trunc(75 * 0.3)
  EXPECT_EQ(along_x(bar->thumb()), (Geometry{42, 78 - 42}));         // 75 * 0.4 + 5, give or take
  for (skinner::Control* part : {static_cast<skinner::Control*>(&bar->min_part()), static_cast<skinner::Control*>(&bar->thumb())})
    EXPECT_EQ(along_y(*part), (Geometry{20, 10}));
  EXPECT_EQ(bar->min_button_size(), (Point{10, 10}));

  // The same with x and y exchanged: y 10, height 120, the thumb's borders take 2: track = 98.
  tall->set_position(6);  // f = 0.6, g = 0.4
  EXPECT_EQ(along_y(tall->min_part()), (Geometry{10, 10}));
  EXPECT_EQ(along_y(tall->max_part()), (Geometry{120, 10}));
  EXPECT_EQ(along_y(tall->thumb()), (Geometry{78, 120 - 78}));  // trunc(98 * 0.6 + 20); e = 0
  EXPECT_EQ(along_y(tall->space_after()), (Geometry{120, 0}));
  EXPECT_EQ(along_x(tall->thumb()), (Geometry{150, 12}));
  EXPECT_EQ(tall->min_button_size(), (Point{12, 10}));

  // A range of 0 lays the thumb over the whole track.
  bar->set_range(0, 0);
  EXPECT_EQ(along_x(bar->thumb()), (Geometry{20, 80}));
  EXPECT_EQ(bar->space_before().size().x, 0);
  EXPECT_EQ(bar->space_after().size().x, 0);
}

TEST_F(ScrollBarTest, APageFromTheSkinLargerThanTheRangeKeepsTheThumbInsideTheBar) {
  // Page 30 over a range of 10 is stored as read until the next set_position; the layout must
  // still keep every part inside the bar (no buttons here: the track is the whole 100).
  EXPECT_EQ(huge->get_page(), 30);
  EXPECT_EQ(along_x(huge->thumb()), (Geometry{10, 100}));
  EXPECT_EQ(along_x(huge->space_after()), (Geometry{110, 0}));
}

TEST_F(ScrollBarTest, AZeroWidthBarPlacesNothing) {
  bar->set_bounds(Point{10, 20}, Point{0, 10});
  for (skinner::Control* part : {static_cast<skinner::Control*>(&bar->min_part()), static_cast<skinner::Control*>(&bar->thumb()),
                                 static_cast<skinner::Control*>(&bar->space_after())}) {
    EXPECT_EQ(part->position(), (Point{0, 0}));
    EXPECT_EQ(part->size(), (Point{0, 0}));
  }
}

TEST_F(ScrollBarTest, HoldingAPartStepsAtThePressAndThenFromTheSixthTick) {
  struct Case {
    const char* what;
    skinner::Control* (*part)(ControlScrollBar&);
    int start;
    std::vector<int> positions;  // after the press, then after each 100 ms to 1 s
  };
  const Case cases[] = {
      {"max button", [](ControlScrollBar& b) -> skinner::Control* { return &b.max_part(); }, 0,
       {1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6}},
      {"min button", [](ControlScrollBar& b) -> skinner::Control* { return &b.min_part(); }, 6,
       {5, 5, 5, 5, 5, 5, 4, 3, 2, 1, 0}},
      {"page area after the thumb", [](ControlScrollBar& b) -> skinner::Control* { return &b.space_after(); }, 0,
       {4, 4, 4, 4, 4, 4, 6, 6, 6, 6, 6}},
      {"the thumb steps by nothing", [](ControlScrollBar& b) -> skinner::Control* { return &b.thumb(); }, 2,
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    bar->set_position(c.start);
    skinner::Control& part = *c.part(*bar);
    const gfx::Point at = centre_of(part);
    press(at);
    std::vector<int> seen{bar->position_value()};
    for (int tick = 1; tick <= 10; ++tick) {
      pass(100);
      seen.push_back(bar->position_value());
    }
    release(at);
    EXPECT_EQ(seen, c.positions) << c.what;
    // Released: the timer is gone and nothing steps any more.
    pass(300);
    EXPECT_EQ(bar->position_value(), c.positions.back()) << c.what;
    EXPECT_EQ(part.timer_id(), 0u) << c.what;
  }
}

TEST_F(ScrollBarTest, ADisabledPartDoesNotRepeat) {
  press(centre_of(bar->max_part()));
  EXPECT_EQ(bar->position_value(), 1);
  bar->max_part().set_enabled(false);
  pass(1000);
  EXPECT_EQ(bar->position_value(), 1);
  release(centre_of(bar->max_part()));
}

TEST_F(ScrollBarTest, DraggingTheThumbSetsThePositionInProportionAndStopsAtTheEnds) {
  bar->set_position(0);
  const gfx::Point grab = centre_of(bar->thumb());  // grab offset: half the thumb
  const int offset = bar->thumb().size().x / 2;
  press(grab);
  struct Step {
    int thumb_x;  // where the thumb's left edge is dragged to, in the form
    int position;
  };
  // len = 100 - 10 - 10 - 5 = 75; f = (x - 10 - 10) / 75; position = trunc(10 f), limited to 0 .. 6.
  const Step steps[] = {{20 + 30, 4}, {20 + 15, 2}, {300, 6}, {-50, 0}, {20 + 44, 5}};
  for (const Step& s : steps) {
    move(screen(Point{s.thumb_x + offset, 25}));
    EXPECT_EQ(bar->position_value(), s.position) << s.thumb_x;
  }
  release(screen(Point{20 + 44 + offset, 25}));
  // The thumb followed: it now stands where position 5 puts it.
  EXPECT_EQ(bar->thumb().position().x, static_cast<int>(75 * 0.5 + 20));
  // Moving without a press drags nothing.
  move(screen(Point{20, 25}));
  EXPECT_EQ(bar->position_value(), 5);
}

TEST_F(ScrollBarTest, PartsTakeNoFocusAndRaiseNoClick) {
  for (skinner::Control* part : {static_cast<skinner::Control*>(&bar->min_part()), static_cast<skinner::Control*>(&bar->max_part()),
                                 static_cast<skinner::Control*>(&bar->space_before()), static_cast<skinner::Control*>(&bar->space_after()),
                                 static_cast<skinner::Control*>(&bar->thumb())})
    EXPECT_FALSE(part->want_focus());
  press(centre_of(bar->max_part()));
  release(centre_of(bar->max_part()));
  EXPECT_EQ(owner.journal, (Journal{L"scroll bar"}));
}

}  // namespace
}  // namespace montaro::testing
