// Containers: children made from the skin in its order, replaced by code and dropped by a reload;
// the anchor layout; focus by tab order; key routing; pointer capture, hover and the releases of
// a disabled container; events bubbling to the form's owner; painting over a dirty area.
#include "tests/ui/FormTesting.h"

namespace montaro::testing {
namespace {

using skinner::AnchorMode;
using skinner::Container;
using skinner::Form;

// "Layout" is 240 x 100 with a child for each anchor case; "ratio" ends at x 120, exactly where
// "neighbour" starts, to show whether scaled edges still meet. "Flat" has a width of 0, "Tabs"
// gives b and c the same TabOrder, and in "Stack" top and bottom overlap from 20 to 50 on both
// axes.
const char* const layout_skin = R"(
<skin name="Layout">
  <resolution width="240" height="320"/>
  <form name="Layout">
    <pair key="Size" x="240" y="100"/>
    <control name="fixed" type="Probe">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="20" y="20"/>
    </control>
    <control name="right" type="Probe">
      <pair key="Position" x="200" y="10"/><pair key="Size" x="30" y="20"/>
      <string key="AnchorX">MAX_SIDE</string><string key="AnchorY">MAX_SIDE</string>
    </control>
    <control name="wide" type="Probe">
      <pair key="Position" x="10" y="40"/><pair key="Size" x="100" y="20"/>
      <string key="AnchorX">BOTH_SIDE</string><string key="AnchorY">BOTH_SIDE</string>
    </control>
    <control name="ratio" type="Probe">
      <pair key="Position" x="60" y="70"/><pair key="Size" x="60" y="20"/>
      <string key="AnchorX">RATIO</string><string key="AnchorY">RATIO</string>
    </control>
    <control name="neighbour" type="Probe">
      <pair key="Position" x="120" y="70"/><pair key="Size" x="61" y="20"/>
      <string key="AnchorX">RATIO</string>
    </control>
    <control name="lower" type="Probe">
      <pair key="Position" x="0" y="90"/><pair key="Size" x="5" y="5"/>
      <string key="AnchorX">min_side</string><string key="AnchorY">CENTER</string>
    </control>
    <control name="map" type="Custom"/>
  </form>
  <form name="Flat">
    <pair key="Size" x="0" y="50"/>
    <control name="r" type="Probe">
      <pair key="Position" x="7" y="10"/><pair key="Size" x="8" y="10"/>
      <string key="AnchorX">RATIO</string><string key="AnchorY">RATIO</string>
    </control>
  </form>
  <form name="Tabs">
    <pair key="Size" x="240" y="100"/>
    <control name="a" type="Probe"><int key="TabOrder">2</int><pair key="Size" x="10" y="10"/></control>
    <control name="b" type="Probe"><int key="TabOrder">1</int><pair key="Size" x="10" y="10"/></control>
    <control name="c" type="Probe"><int key="TabOrder">1</int><pair key="Size" x="10" y="10"/></control>
    <control name="shy" type="Probe"><int key="WantFocus">0</int><pair key="Size" x="10" y="10"/></control>
  </form>
  <form name="Stack">
    <pair key="Size" x="240" y="100"/>
    <control name="top" type="Probe">
      <int key="ZOrder">5</int><pair key="Position" x="0" y="0"/><pair key="Size" x="50" y="50"/>
    </control>
    <control name="bottom" type="Probe">
      <pair key="Position" x="20" y="20"/><pair key="Size" x="50" y="50"/>
    </control>
    <control name="off" type="Probe">
      <int key="Enabled">0</int><pair key="Position" x="100" y="0"/><pair key="Size" x="20" y="20"/>
    </control>
  </form>
</skin>)";

class ContainerTest : public FormTest {
 protected:
  void SetUp() override { use_skin(layout_skin); }
  // Forms are locals of a test, so they go before the fixture's owner and journal, which they and
  // their probes refer to. Calling load() on the form again is how a test makes it take up a
  // changed skin.
  std::unique_ptr<Form> make(const wchar_t* name) {
    auto form = std::make_unique<Form>(nullptr, *properties, name, &owner);
    form->load();
    return form;
  }
  OwnerRecorder owner;
};

TEST_F(ContainerTest, ChildrenAreMadeInSkinOrderAndTypesWithoutAMakerAreSkipped) {
  auto form = make(L"Layout");
  std::vector<std::wstring> names;
  for (auto* c : form->children()) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"fixed", L"right", L"wide", L"ratio", L"neighbour", L"lower"}));
  EXPECT_EQ(form->design_size(), (Point{240, 100}));
}

TEST_F(ContainerTest, TheTestSkinsMainFormMakesItsButtonsAndFramesInOrder) {
  // The makers are registered for the program, not for this test, and they hold on to the fixture
  // through its journal. They are taken out again at the end with an empty function, or later
  // tests could call into a fixture that is gone.
  for (const wchar_t* type : {L"Button", L"Frame"})
    skinner::register_skin_control_type(type, [this](Container& owner, const std::wstring& name) {
      return std::make_unique<Probe>(owner, name, &journal);
    });
  auto skin = skinner::Properties::create(host, (test_skins_dir() / "test.skin").wstring(), host.screen);
  ASSERT_TRUE(skin && skin->has_skin());
  {
    Form form(nullptr, *skin, L"Main", &owner);
    form.load();
    std::vector<std::wstring> names;
    for (auto* c : form.children()) names.push_back(c->name() + L" " + c->kind_path());
    // "MapView" is of a type nothing makes.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"btnStart Button", L"btnMenu ButtonSoft", L"frmSpeed Frame",
                                                 L"frmEmpty Frame"}));
    EXPECT_EQ(form.find_control(L"btnStart")->design_position(), (Point{8, 200}));
    EXPECT_EQ(form.design_size(), (Point{240, 266}));
  }
  for (const wchar_t* type : {L"Button", L"Frame"}) skinner::register_skin_control_type(type, {});
}

TEST_F(ContainerTest, AnchorsPlaceChildrenForEveryMode) {
  auto form = make(L"Layout");
  struct Case {
    const wchar_t* name;
    Point position, size;  // at (5, 0) and 320 x 140, designed at 240 x 100
  };
  // The container is 80 wider and 40 higher than designed. MAX_SIDE moves by that: 5 + 200 + 80 =
  // 285 and 10 + 40 = 50. BOTH_SIDE keeps its start and grows: 100 + 80 = 180 and 20 + 40 = 60.
  // Child positions include the container's own origin, hence the 5 in each x.
  const Case cases[] = {
      {L"fixed", {15, 10}, {20, 20}},
      {L"right", {285, 50}, {30, 20}},
      {L"wide", {15, 40}, {180, 60}},
      // 60*320/240 = 80, 120*320/240 = 160; 70*140/100 = 98, 90*140/100 = 126.
      {L"ratio", {85, 98}, {80, 28}},
      // Starts where "ratio" ends: truncated edges are shared. 181*320/240 = 241.
      {L"neighbour", {165, 70}, {81, 20}},
      // Words outside the table, or in another case, are MIN_SIDE.
      {L"lower", {5, 90}, {5, 5}},
  };
  // The qualified name calls the container's version directly and passes by any override in Form,
  // so the children are laid out for exactly these bounds.
  form->Container::set_bounds(Point{5, 0}, Point{320, 140});
  for (const auto& c : cases) {
    const auto* child = form->find_control(c.name);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->position(), c.position) << c.name;
    EXPECT_EQ(child->size(), c.size) << c.name;
  }
}

TEST_F(ContainerTest, RatioOnAnAxisDesignedAtZeroActsAsMinSide) {
  auto form = make(L"Flat");
  // A ratio on x would divide by the design width of 0, so x keeps 7 and 8. On y the 50 became
  // 100: the edges 10 and 20 go to 20 and 40, which leaves a height of 20.
  form->Container::set_bounds(Point{0, 0}, Point{300, 100});
  EXPECT_EQ(form->find_control(L"r")->position(), (Point{7, 20}));
  EXPECT_EQ(form->find_control(L"r")->size(), (Point{8, 20}));
}

TEST_F(ContainerTest, ResizingTheWindowLaysTheChildrenOutAgain) {
  auto form = make(L"Layout");
  driver.run_until_idle();
  EXPECT_EQ(form->find_control(L"right")->position(), (Point{200, 10}));
  form->move_window(form->window_position(), Point{260, 120});
  driver.run_until_idle();
  EXPECT_EQ(form->find_control(L"right")->position(), (Point{220, 30}));
  EXPECT_EQ(form->find_control(L"wide")->size(), (Point{120, 40}));
}

TEST_F(ContainerTest, NeededSizeGrowsByWhatStretchedChildrenPrefer) {
  auto form = make(L"Layout");
  auto& wide = probe(*form, L"wide");
  EXPECT_EQ(form->needed_size(), (Point{240, 100}));
  wide.preferred = Point{90, 10};  // less than designed: the design size stands
  EXPECT_EQ(form->needed_size(), (Point{240, 100}));
  wide.preferred = Point{150, 45};
  // "wide" is designed at 100 x 20 and wants 50 and 25 more, which is added to the form: 240 + 50
  // and 100 + 25.
  EXPECT_EQ(form->needed_size(), (Point{290, 125}));
  // Only stretched axes count: "fixed" is MIN_SIDE both ways.
  probe(*form, L"fixed").preferred = Point{900, 900};
  EXPECT_EQ(form->needed_size(), (Point{290, 125}));
}

TEST_F(ContainerTest, CodeMadeControlReplacesTheSkinMadeOneAndSurvivesReloads) {
  auto form = make(L"Layout");
  // The constructor enters the control in the form's list and ousts the skin-made one of the same
  // name, with no load() needed. The test owns this one, so the form must neither delete it nor
  // make a second when it loads again.
  auto mine = std::make_unique<Probe>(*form, L"fixed", &journal);
  EXPECT_EQ(form->find_control(L"fixed"), mine.get());
  EXPECT_EQ(std::count(form->children().begin(), form->children().end(), mine.get()), 1);
  form->load();
  EXPECT_EQ(form->find_control(L"fixed"), mine.get());
  EXPECT_EQ(mine->design_position(), (Point{10, 10}));  // it loads from the skin entry of its name
  std::size_t fixed = 0;
  for (auto* c : form->children()) fixed += c->name() == L"fixed";
  EXPECT_EQ(fixed, 1u);
  mine.reset();
  EXPECT_EQ(form->find_control(L"fixed"), nullptr);
}

TEST_F(ContainerTest, ReloadWithASkinThatDropsAControlDeletesOnlyTheSkinMadeOne) {
  auto form = make(L"Layout");
  // Made by code and without a name, so no skin entry stands for it; it must survive the reload
  // all the same. It is a local, and a form that deleted it would destroy it twice. Declared after
  // the form, it goes first, while the form is still there to leave.
  Probe loose(*form, L"", &journal, skinner::Control::without_kind);
  skinner::Control* kept = form->find_control(L"fixed");
  const std::string fewer = R"(
<skin name="Fewer"><resolution width="240" height="320"/>
  <form name="Layout"><pair key="Size" x="240" y="100"/>
    <control name="fixed" type="Probe"/>
  </form>
</skin>)";
  ASSERT_TRUE(properties->load_skin_image(compile_skin(fewer), L"fewer.skin", host.screen));
  form->load();
  std::vector<std::wstring> names;
  for (auto* c : form->children()) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"fixed", L""}));
  EXPECT_EQ(form->find_control(L"fixed"), kept);  // still listed: kept, not made again
  EXPECT_EQ(kept->design_position(), (Point{0, 0}));  // loaded from the new entry
}

TEST_F(ContainerTest, TabOrderIsStableAndWrappingAnswersFalse) {
  auto form = make(L"Tabs");
  // The order is b, c, a: b and c share TabOrder 1 and keep their order in the skin, a has 2, and
  // "shy" wants no focus.
  form->set_active(true);
  // Activation focused the first candidate by tab order, "b", and told it once.
  EXPECT_EQ(form->focused()->name(), L"b");
  EXPECT_EQ(take(L"b:focus+"), (Journal{L"b:focus+"}));
  struct Step {
    bool forward;
    const wchar_t* focused;
    bool answer;
  };
  const Step steps[] = {
      {true, L"c", true}, {true, L"a", true}, {true, L"b", false},  // wraps to the first
      {false, L"a", false},                                          // backward from the first wraps
      {false, L"c", true},
  };
  // Each step starts where the one before ended. False does not mean that nothing moved: the focus
  // has gone round to the other end, and the answer lets a caller tell that from a plain step.
  for (const auto& s : steps) {
    EXPECT_EQ(form->focus_next(s.forward), s.answer) << s.focused;
    ASSERT_NE(form->focused(), nullptr);
    EXPECT_EQ(form->focused()->name(), s.focused);
  }
  EXPECT_EQ(take(L"shy"), Journal{});
}

TEST_F(ContainerTest, HidingOrDisablingTheFocusedControlMovesTheFocusOn) {
  auto form = make(L"Tabs");
  form->set_active(true);
  probe(*form, L"b").set_visible(false);
  EXPECT_EQ(form->focused()->name(), L"c");
  probe(*form, L"c").set_enabled(false);
  EXPECT_EQ(form->focused()->name(), L"a");
  probe(*form, L"a").set_want_focus(false);
  EXPECT_EQ(form->focused()->name(), L"a");  // the only one left wraps onto itself: nothing else
}

TEST_F(ContainerTest, KeysGoToTheFocusedControlFirstThenMoveTheFocus) {
  auto form = make(L"Tabs");
  form->set_active(true);
  Probe& b = probe(*form, L"b");
  b.accept_keys = true;
  // True because "b" took the key itself, so the focus did not move. With accept_keys off, a key
  // falls through to the form: Down goes forward, Up goes back.
  EXPECT_TRUE(form->on_key_down(skinner::key::tab));
  EXPECT_EQ(form->focused(), &b);
  b.accept_keys = false;
  EXPECT_TRUE(form->on_key_down(skinner::key::down));
  EXPECT_EQ(form->focused()->name(), L"c");
  EXPECT_TRUE(form->on_key_down(skinner::key::up));
  EXPECT_EQ(form->focused()->name(), L"b");
  EXPECT_FALSE(form->on_key_down(skinner::key::up));  // wrapped to the last
  EXPECT_EQ(form->focused()->name(), L"a");
  EXPECT_FALSE(form->on_key_down(skinner::key::letter_a));
  Probe& a = probe(*form, L"a");
  a.accept_chars = true;
  EXPECT_TRUE(form->on_char(L"x"));
  a.set_enabled(true);
  auto empty = make(L"Flat");
  empty->find_control(L"r")->set_want_focus(false);
  EXPECT_FALSE(empty->on_key_down(skinner::key::down));
}

TEST_F(ContainerTest, ShiftTabMovesBackAndTabWithControlOrAltMovesNothing) {
  auto form = make(L"Tabs");
  form->set_active(true);  // "b"
  struct Case {
    unsigned modifier;
    bool answer;
    const wchar_t* focused;
  };
  // A false answer covers both a wrap and no move at all, so the focused name is what tells them
  // apart: Shift takes the focus from b to a, and the other two must leave it there.
  const Case cases[] = {
      {pw::vk::shift, false, L"a"},  // backward from the first wraps to the last
      {pw::vk::control, false, L"a"},
      {pw::vk::alt, false, L"a"},
  };
  for (const auto& c : cases) {
    // on_key_down gets only the key, so the modifier has to come from the keyboard's state. The
    // driver presses it and lets the messages run first, then releases it, so that the next case
    // has one modifier alone.
    driver.key_down(c.modifier);
    driver.run_until_idle();
    EXPECT_EQ(form->on_key_down(skinner::key::tab), c.answer) << c.modifier;
    EXPECT_EQ(form->focused()->name(), c.focused) << c.modifier;
    driver.key_up(c.modifier);
    driver.run_until_idle();
  }
  EXPECT_FALSE(form->on_key_down(skinner::key::tab));  // "a" is the last: plain Tab wraps to "b"
  EXPECT_EQ(form->focused()->name(), L"b");
}

TEST_F(ContainerTest, PressesGoToTheTopMostChildAndTheCaptureSpansAllButtons) {
  auto form = make(L"Stack");
  form->Container::set_bounds(Point{}, Point{240, 100});
  take();
  form->on_pointer_down(0, Point{30, 30}, false);  // both overlap here; "top" has the higher ZOrder
  EXPECT_EQ(form->captured()->name(), L"top");
  EXPECT_EQ(form->focused()->name(), L"top");
  // (60, 60) lies on "bottom" and outside "top", which ends at 50; the capture taken by the first
  // press still sends it to "top". Buttons 0 and 2 are tracked apart, and the capture ends with
  // the last one released.
  form->on_pointer_down(2, Point{60, 60}, false);  // captured: no hit test
  form->on_pointer_move(Point{65, 65});
  form->on_pointer_up(0, Point{61, 61}, false);
  EXPECT_EQ(form->captured()->name(), L"top");  // the context button is still down
  form->on_pointer_up(2, Point{62, 62}, false);
  EXPECT_EQ(form->captured(), nullptr);
  EXPECT_EQ(take(L"top:"), (Journal{L"top:down 30,30", L"top:context-down 60,60", L"top:up 61,61",
                                    L"top:context-up 62,62"}));
  // A press on a disabled child is dropped; a press on nothing too.
  form->on_pointer_down(0, Point{105, 5}, false);
  form->on_pointer_down(0, Point{200, 90}, false);
  EXPECT_EQ(form->captured(), nullptr);
  EXPECT_EQ(take(L"off:"), Journal{});
}

TEST_F(ContainerTest, DisablingDuringADragSendsAllThreeReleasesAndEndsTheCapture) {
  auto form = make(L"Stack");
  form->Container::set_bounds(Point{}, Point{240, 100});
  form->on_pointer_down(0, Point{5, 5}, false);
  form->on_pointer_move(Point{8, 9});
  take();
  form->Container::set_enabled(false);
  // Only button 0 was down, yet a release comes for each of the three buttons, at the last place
  // the pointer was. They come before "enabled 0", so a child can end its drag before it hears
  // that it is disabled.
  EXPECT_EQ(take(L"top:"), (Journal{L"top:leave", L"top:up 8,9", L"top:middle-up 8,9", L"top:context-up 8,9",
                                    L"top:enabled 0"}));
  EXPECT_EQ(form->captured(), nullptr);
  EXPECT_EQ(form->hovered(), nullptr);
}

TEST_F(ContainerTest, HoverFollowsThePointerAndLeavesOnce) {
  auto form = make(L"Stack");
  form->Container::set_bounds(Point{}, Point{240, 100});
  // No button is down, so each move looks for the child under the pointer: "top" covers 0 to 50,
  // "bottom" 20 to 70, and "off", from x 100 to 120, is passed over as disabled.
  form->on_pointer_move(Point{5, 5});
  EXPECT_EQ(form->hovered()->name(), L"top");
  form->on_pointer_move(Point{60, 60});
  EXPECT_EQ(form->hovered()->name(), L"bottom");
  form->on_pointer_move(Point{110, 5});  // disabled: no hover
  EXPECT_EQ(form->hovered(), nullptr);
  EXPECT_EQ(take(L"top:leave").size(), 1u);
  EXPECT_EQ(take(L"bottom:leave").size(), 0u);  // take() cleared the journal
}

TEST_F(ContainerTest, EventsBubbleFromTheControlThroughNestedContainersToTheOwner) {
  auto form = make(L"Stack");
  // A control holding a container of its own, as a panel does.
  class Holder : public Probe {
   public:
    // The inner container gets this object as its owner, so what its children report goes to the
    // holder first, and from there through the form to the form's owner. The base Probe is built
    // before inner, so the pointer already leads to a whole Probe.
    Holder(Container& owner, Form& form, skinner::Properties& props)
        : Probe(owner, L"", nullptr, without_kind), inner(form, props, L"", this) {}
    Container inner;
  };
  Holder holder(*form, *form, *properties);
  Probe deep(holder.inner, L"", &journal, skinner::Control::without_kind);
  deep.on_click(&deep, skinner::ClickInfo{});
  deep.on_command(L"menuExit");
  // A focus change inside the inner container stops at the control that holds it; one among the
  // form's own children reaches the owner.
  deep.set_focus();
  probe(*form, L"bottom").set_focus();
  EXPECT_EQ(owner.journal, (Journal{L"click ", L"command menuExit", L"focus-changed"}));
}

TEST_F(ContainerTest, PaintReachesOnlyVisibleChildrenOverlappingTheArea) {
  auto form = make(L"Stack");
  form->Container::set_bounds(Point{}, Point{240, 100});
  platform::gfx::Surface surface(240, 100);
  skinner::CanvasImpl impl(surface, Point{}, Point{240, 100});
  skinner::Canvas canvas(impl);
  probe(*form, L"bottom").set_visible(false);
  // The area runs from x 50 to 110 and y 0 to 10. "off" starts at 100 and is painted although it
  // is disabled; only hiding a control keeps it from being drawn.
  form->paint(canvas, Point{50, 0}, Point{60, 10});  // touches "off" and the edge of "top" only
  EXPECT_EQ(probe(*form, L"top").paints, 0);       // top ends at x 50: no strict overlap
  EXPECT_EQ(probe(*form, L"off").paints, 1);
  EXPECT_EQ(probe(*form, L"bottom").paints, 0);
}

TEST_F(ContainerTest, TimersReachOnlyTheirOwnControl) {
  auto form = make(L"Stack");
  Probe& top = probe(*form, L"top");
  Probe& bottom = probe(*form, L"bottom");
  top.start_timer(0.1);
  const auto first = top.timer_id();
  // Starting again replaces the running timer under a new id, so a control has one timer at most.
  top.start_timer(0.1);  // the first one is gone
  EXPECT_NE(top.timer_id(), first);
  bottom.stop_timer();   // none running: harmless
  driver.run_until_idle();
  // 100 ms is one period of 0.1 s. One tick, not two, shows that the replaced timer no longer
  // runs.
  driver.advance(100);
  driver.run_until_idle();
  EXPECT_EQ(top.ticks, 1);
  EXPECT_EQ(bottom.ticks, 0);
  // A late message with the old id matches no control and changes nothing.
  form->on_timer(first);
  EXPECT_EQ(top.ticks, 1);
}

}  // namespace
}  // namespace montaro::testing
