// Panels: the inner container filled from the template, the template's background winning, hit
// testing through children and opaque background pixels, events passed down and Tab leaving the
// panel; the auto-scroll panel's bar layout.
#include <gtest/gtest.h>

#include "tests/ui/WidgetTesting.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/ScrollBar.h"

namespace montaro::testing {
namespace {

using skinner::ControlPanel;
using skinner::ControlPanelAutoScroll;

// "check" is a picture whose corners are transparent through its mask "check_1".
const char* const panel_skin = R"(
<skin name="Panels">
  <resolution width="240" height="320"/>
  <form name="Inner">
    <pair key="Size" x="100" y="60"/>
    <image key="Background">0 0 0 0 16 16 16 16 s button</image>
    <control name="a" type="Probe"><pair key="Position" x="10" y="10"/><pair key="Size" x="20" y="20"/></control>
    <control name="b" type="Probe"><pair key="Position" x="50" y="10"/><pair key="Size" x="20" y="20"/></control>
  </form>
  <form name="Empty"><pair key="Size" x="10" y="10"/></form>
  <form name="F">
    <int key="StartPosition">3</int>
    <pair key="Size" x="220" y="220"/>
    <control name="panel" type="Code">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="100" y="60"/>
      <string key="FormTemplate">Inner</string>
      <image key="Background">0 0 0 0 16 16 16 16 s frame</image>
    </control>
    <control name="bare" type="Code">
      <pair key="Position" x="10" y="100"/><pair key="Size" x="50" y="50"/>
      <string key="FormTemplate">Empty</string>
    </control>
    <control name="scroller" type="Code">
      <pair key="Position" x="0" y="0"/><pair key="Size" x="200" y="100"/>
      <int key="ScrollWidth">10</int>
    </control>
    <control name="bordered" type="Code">
      <pair key="Position" x="0" y="0"/><pair key="Size" x="200" y="100"/>
      <int key="ScrollWidth">10</int><int key="ScrollHeight">8</int>
      <pair key="BorderMin" x="1" y="2"/><pair key="ScrollBorderMin" x="3" y="4"/>
      <pair key="ScrollBorderMax" x="5" y="6"/>
    </control>
    <control name="after" type="Probe"><pair key="Position" x="150" y="150"/><pair key="Size" x="20" y="20"/></control>
  </form>
</skin>)";

// Opens one form with two template panels and two auto-scroll panels, all reading their place and
// size from the skin.
class PanelTest : public WidgetFormTest {
 protected:
  void SetUp() override {
    open(panel_skin, [this](skinner::Form& f) {
      panel = std::make_unique<ControlPanel>(f, L"panel", skinner::Control::from_skin);
      bare = std::make_unique<ControlPanel>(f, L"bare", skinner::Control::from_skin);
      scroller = std::make_unique<ControlPanelAutoScroll>(f, L"scroller", skinner::Control::from_skin);
      bordered = std::make_unique<ControlPanelAutoScroll>(f, L"bordered", skinner::Control::from_skin);
    });
    // Both auto-scroll panels cover 0,0 to 200,100 and so lie over the panel at 10,10. They are
    // hidden to keep them out of the pointer tests; the layout tests show the one they need.
    scroller->set_visible(false);
    bordered->set_visible(false);
    // Drops what opening the form and hiding the panels recorded, so a test sees only its own
    // events.
    journal.clear();
  }
  // Releases the controls in the reverse order of their creation. They were built on a reference
  // to the form.
  void widgets_gone() override { bordered.reset(), scroller.reset(), bare.reset(), panel.reset(); }

  std::unique_ptr<ControlPanel> panel, bare;
  std::unique_ptr<ControlPanelAutoScroll> scroller, bordered;
};

// The panel names frame as its background and the template Inner names button; button has to be
// the result.
TEST_F(PanelTest, TheTemplateFillsThePanelAndItsBackgroundWins) {
  Probe& a = probe(panel->inner(), L"a");
  // The panel's 10,10 plus the child's own 10,10.
  EXPECT_EQ(a.position(), (Point{20, 20}));  // placed inside the panel
  ASSERT_FALSE(panel->background().empty());
  EXPECT_EQ(panel->background().get_key()->name, L"button");
  // The template and the panel's own Size both say 100 x 60, so this check does not tell which of
  // them was read.
  EXPECT_EQ(panel->preferred_size(), (Point{100, 60}));
  EXPECT_EQ(panel->get_container(), &panel->inner());
}

// Focus has two levels: the form focuses the panel, and the panel's inner container focuses the
// child. Keys travel down the same way, from the form through the panel to the probe.
TEST_F(PanelTest, PointerAndKeysReachTheInnerChildAndTabLeavesThePanelAfterItsLast) {
  Probe& a = probe(panel->inner(), L"a");
  Probe& b = probe(panel->inner(), L"b");
  press(centre_of(a));
  release(centre_of(a));
  // The probe is at 20,20 and 20 x 20 large, so its centre is 30,30.
  EXPECT_EQ(take(L"a:"), (Journal{L"a:down 30,30", L"a:up 30,30"}));
  // The child took the focus in the panel, and the panel took it in the form.
  EXPECT_EQ(panel->inner().focused(), &a);
  EXPECT_EQ(form->focused(), panel.get());
  // Lets the probe take keys, so that the form can report the key as handled.
  a.accept_keys = true;
  EXPECT_TRUE(form->on_key_down(skinner::key::down));
  EXPECT_EQ(take(L"a:key"), (Journal{L"a:key " + std::to_wstring(skinner::key::down)}));
  // Tab inside the panel: to b, then past the last child it wraps and the panel answers false.
  EXPECT_TRUE(panel->inner().focus_next(true));
  EXPECT_EQ(panel->inner().focused(), &b);
  // False tells the caller that the inner controls are exhausted, so the focus can move on to the
  // control after the panel.
  EXPECT_FALSE(panel->inner().focus_next(true));
}

// The points are in form coordinates. Child a covers 20,20 to 40,40, so 25,25 hits it. The point
// 45,50 lies below and between the children and meets only the background. The point 20,110 is
// inside the rectangle of bare, yet nothing is drawn there and it is no hit.
TEST_F(PanelTest, APanelIsHitThroughItsChildrenOrAnOpaqueBackgroundPixel) {
  struct Case {
    ControlPanel* which;
    Point at;
    bool hit;
  };
  const Case cases[] = {
      {panel.get(), Point{25, 25}, true},    // child a
      {panel.get(), Point{45, 50}, true},    // the background, opaque
      {panel.get(), Point{200, 50}, false},  // outside
      {bare.get(), Point{20, 110}, false},   // no background, no child
  };
  for (const Case& c : cases) EXPECT_EQ(c.which->hit_test(c.at), c.hit) << c.which->name() << " " << c.at.x;
}

TEST_F(PanelTest, DisablingAndHidingThePanelReachItsChildren) {
  Probe& a = probe(panel->inner(), L"a");
  panel->set_enabled(false);
  EXPECT_FALSE(a.is_enabled());
  // Enabled again first, so that the check after hiding does not depend on the disabled state.
  panel->set_enabled(true);
  panel->set_visible(false);
  EXPECT_FALSE(a.is_visible());
}

TEST_F(PanelTest, AutoScrollBarsAppearWhenTheContentDoesNotFit) {
  // given is the size the content control receives, which is the area left beside the bars and not
  // the size of the content.
  struct Case {
    Point content;
    bool vertical, horizontal;
    Point given;
  };
  // The panel is 200 x 100 and each bar takes 10. One bar can force the other: content of 195 x
  // 101 needs the vertical bar, which leaves a width of 190, so the horizontal bar follows.
  // Content of 195 x 100 fits exactly and needs none.
  const Case cases[] = {
      {{150, 300}, true, false, {190, 100}},
      {{300, 300}, true, true, {190, 90}},  // ScrollHeight defaults to ScrollWidth
      {{195, 100}, false, false, {200, 100}},
      {{195, 101}, true, true, {190, 90}},  // the vertical bar makes 195 too wide
      {{300, 50}, false, true, {200, 90}},
      {{300, 95}, true, true, {190, 90}},  // the horizontal bar makes 95 too tall
  };
  // A control of the form serves as the content; the layout only has to place and size it.
  Probe& content = probe(*form, L"after");
  // SetUp hid this panel.
  scroller->set_visible(true);
  for (const Case& c : cases) {
    scroller->layout_scroll_bars(content, c.content);
    EXPECT_EQ(scroller->vertical_bar().own_visible(), c.vertical) << c.content.x << "x" << c.content.y;
    EXPECT_EQ(scroller->horizontal_bar().own_visible(), c.horizontal) << c.content.x << "x" << c.content.y;
    EXPECT_EQ(content.size(), c.given) << c.content.x << "x" << c.content.y;
    EXPECT_EQ(content.position(), (Point{0, 0}));
  }
  // Works from the last layout, 300 x 95, in which both bars are shown. Each bar stops where the
  // other begins, so the 10 x 10 corner at 190,90 stays free.
  scroller->place_scroll_bars();
  EXPECT_EQ(scroller->vertical_bar().position(), (Point{190, 0}));
  EXPECT_EQ(scroller->vertical_bar().size(), (Point{10, 90}));
  EXPECT_EQ(scroller->horizontal_bar().position(), (Point{0, 90}));
  EXPECT_EQ(scroller->horizontal_bar().size(), (Point{190, 10}));
  EXPECT_FALSE(scroller->vertical_bar().want_focus());
}

// Two kinds of border take part: BorderMin and BorderMax surround the content, the ScrollBorder
// pair surrounds the bars.
TEST_F(PanelTest, AutoScrollBordersShrinkTheContentAndPlaceTheBars) {
  Probe& content = probe(*form, L"after");
  bordered->set_visible(true);
  bordered->layout_scroll_bars(content, Point{500, 500});
  // Width: 200 - (5 + 3 + 10) = 182; height: 100 - (6 + 4 + 8) = 82. BorderMax defaults to BorderMin.
  EXPECT_EQ(bordered->client_size(), (Point{182, 82}));
  EXPECT_EQ(content.position(), (Point{1, 2}));
  // The client area less the border on both sides: 182 - 1 - 1 = 180 and 82 - 2 - 2 = 78.
  EXPECT_EQ(content.size(), (Point{180, 78}));
  bordered->place_scroll_bars();
  // The bar starts at 185 and is 10 wide, which leaves the 5 of ScrollBorderMax to the panel's
  // edge at 200. The horizontal bar likewise ends at 94 and leaves 6 of 100.
  EXPECT_EQ(bordered->vertical_bar().position(), (Point{182 + 3, 4}));
  EXPECT_EQ(bordered->vertical_bar().size(), (Point{10, 82 - 4 - 6}));
  EXPECT_EQ(bordered->horizontal_bar().position(), (Point{3, 82 + 4}));
  EXPECT_EQ(bordered->horizontal_bar().size(), (Point{182 - 3 - 5, 8}));
}

}  // namespace
}  // namespace montaro::testing
