// Hostile skins and handlers on both device kinds: skin sizes, borders and offsets far beyond any
// screen are cut to what a screen can use before anything sums them while painting, and a handler
// that destroys the control that raised its event (or the control's form) is safe. Its own program:
// it registers every widget type.
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SkinPainting.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FormTesting.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Progress.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/Tree.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;
using skinner::Control;
using skinner::Form;

// Loads skins with extreme numbers, raises events whose handlers destroy the sender, and checks
// the text a process prints before a fatal exit. The two fixtures take the device kind as test
// parameter, hand it to the host, choose a skin and then load forms that report to an owner kept
// in the fixture. The deletion test shares `victim` and `form` between the step that makes a
// control, the step that raises its event and the handler that destroys both, so its loop keeps a
// strict order: set up, drain messages, clear the journal, arm the handler, raise. The fatal
// reports run in child processes, because each one ends its process.
const char* const hostile_skin = R"(
<skin name="Hostile">
  <resolution width="240" height="320"/>
  <kind name="Huge">
    <pair key="BorderMin" x="2000000000" y="2000000000"/>
    <pair key="BorderMax" x="2000000000" y="-2147483648"/>
    <font key="Normal">10 0 0 0 DejaVu Sans</font>
    <string key="Text">Hostile</string>
  </kind>
  <kind name="Tree">
    <int key="ItemHeight">2000000000</int>
    <int key="BranchWidth">2000000000</int>
    <int key="Indent">2000000000</int>
  </kind>
  <kind name="Tab">
    <string key="FormTemplate">Pages</string>
    <string key="KindGrid">Header</string>
    <int key="HeaderHeight">2000000000</int>
    <int key="ButtonWidth">2000000000</int>
    <int key="TextBorder">2000000000</int>
  </kind>
  <kind name="Header"><font key="ItemNormal">10 0 0 0 DejaVu Sans</font></kind>
  <form name="Header"><pair key="Size" x="100" y="20"/></form>
  <form name="Pages">
    <pair key="Size" x="100" y="100"/>
    <control name="one" type="TabPage"><string key="Text">One</string></control>
    <control name="two" type="TabPage"><string key="Text">Two</string></control>
  </form>
  <form name="F">
    <pair key="Size" x="160" y="160"/>
    <control name="button" type="Button" kind="Huge">
      <pair key="Position" x="2147483647" y="-2147483648"/><pair key="Size" x="2147483647" y="2147483647"/>
    </control>
    <control name="near" type="Button" kind="Huge">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="40" y="20"/>
    </control>
    <control name="frame" type="Frame" kind="Huge">
      <pair key="Position" x="-2000000000" y="0"/><pair key="Size" x="2147483647" y="30"/>
    </control>
    <control name="edit" type="Edit" kind="Huge">
      <pair key="Position" x="0" y="40"/><pair key="Size" x="2147483647" y="2147483647"/>
    </control>
    <control name="tree" type="Tree" kind="Tree">
      <pair key="Position" x="0" y="80"/><pair key="Size" x="150" y="40"/>
    </control>
    <control name="tab" type="Tab" kind="Tab">
      <pair key="Position" x="0" y="120"/><pair key="Size" x="150" y="40"/>
    </control>
  </form>
</skin>
)";

// A form makes its controls from the type names in the skin, so the constructor registers the
// types before any test loads a form.
class HostileSkinTest : public FormTest, public ::testing::WithParamInterface<DeviceKind> {
 protected:
  HostileSkinTest() : FormTest(GetParam().config) { register_every_widget_type(); }
  void SetUp() override {
    // The host and the simulated platform hold the device kind separately. Both get it from the
    // one parameter, and the host gets it before the skin is chosen.
    host.smartphone = GetParam().config.is_smartphone();
    use_skin(hostile_skin);
  }
  // The forms of the tests hold this owner's address. They are locals of the test body, so they
  // are gone before the fixture's owner is.
  OwnerRecorder owner;
};

// Under UndefinedBehaviorSanitizer the painting also shows that no sum overflowed.
TEST_P(HostileSkinTest, ValuesBeyondAnyScreenAreCutToItBeforeTheyArePainted) {
  // Both ends are cut to the same distance from zero: 2147483647 becomes limit and -2147483648
  // becomes -limit. Unlike the raw minimum, a cut value can be negated without overflow.
  const int limit = skinner::skin_coordinate_limit;
  answer_message_boxes(driver);
  Form form(nullptr, *properties, L"F", &owner);
  form.load();
  // The pointer cast gives null both for a missing control and for one of another type, and the
  // assertion ends the test before the tree is used.
  auto* tree = dynamic_cast<skinner::ControlTree*>(form.find_control(L"tree"));
  ASSERT_NE(tree, nullptr);
  // One node inside another gives two rows and a second level, so there is something to add up.
  // Uncut, two rows of 2000000000 would be 4000000000 high, past the 2147483647 a 32-bit int can
  // hold.
  skinner::TreeNode& a = tree->root().add_child(std::make_unique<skinner::TreeNode>(tree));
  a.add_child(std::make_unique<skinner::TreeNode>(tree));
  a.set_expanded(true);
  tree->relayout();
  // The whole window is marked for painting, so the run below paints every control that reaches
  // into it and not just what loading left dirty.
  form.invalidate_rect(Point{}, form.window_size());
  driver.run_until_idle();
  (void)driver.screen();

  // "button" lies far off the screen, while "near" has an ordinary place and size and only its
  // borders are huge. With "near" the borders meet real painting.
  for (const wchar_t* name : {L"button", L"near"}) {
    const auto& b = dynamic_cast<const skinner::ControlButton&>(*form.find_control(name));
    EXPECT_EQ(b.border_min(), (Point{limit, limit})) << name;
    // The skin gives 2000000000 and -2147483648 here, so this pair covers the cut at both ends.
    EXPECT_EQ(b.border_max(), (Point{limit, -limit})) << name;
  }
  const auto& button = *form.find_control(L"button");
  EXPECT_EQ(button.design_position(), (Point{limit, -limit}));
  EXPECT_EQ(button.design_size(), (Point{limit, limit}));
  const auto& frame = dynamic_cast<const skinner::ControlFrame&>(*form.find_control(L"frame"));
  EXPECT_EQ(frame.border_max(), (Point{limit, -limit}));
  const auto& edit = dynamic_cast<const skinner::ControlEdit&>(*form.find_control(L"edit"));
  EXPECT_EQ(edit.border_min(), (Point{limit, limit}));
  EXPECT_EQ(edit.design_size(), (Point{limit, limit}));
  // The root is not a row. The two rows are `a` and, because `a` is expanded, its child.
  EXPECT_EQ(tree->row_count(), 2);
}

// Every form of the skin, made by the skin's own types as the program makes them.
TEST_P(HostileSkinTest, EveryFormOfTheSkinIsShown) {
  // The three are Header, Pages and F. The first two also serve the tab inside F, but as forms of
  // the skin they are counted in their own right.
  EXPECT_EQ(paint_every_form(*properties, driver), 3);
}

// A panel whose template is the form that holds it would make controls without end: the inner
// copy is left empty, and said once.
TEST_P(HostileSkinTest, AFormThatHoldsItselfThroughATemplateIsLeftEmptyThere) {
  // This replaces the skin chosen in SetUp. The circle is F, whose panel "outer" takes the
  // template Inner, whose panel "back" takes the template F again. Starting from either form, the
  // third step would be that form once more.
  use_skin(R"(<skin name="Loop"><resolution width="240" height="320"/>
    <kind name="Outer"><string key="FormTemplate">Inner</string></kind>
    <kind name="Back"><string key="FormTemplate">F</string></kind>
    <form name="Inner"><pair key="Size" x="100" y="100"/>
      <control name="back" type="Panel" kind="Back"/></form>
    <form name="F"><pair key="Size" x="160" y="160"/>
      <control name="outer" type="Panel" kind="Outer"><pair key="Size" x="100" y="100"/></control></form></skin>)");
  // Lines logged while the fixture's skin and this one were chosen are dropped, so only the
  // painting is judged.
  host.log_lines.clear();
  EXPECT_EQ(paint_every_form(*properties, driver), 2);
  // The whole list is compared, so a second message about the same form fails the test as surely
  // as a missing one. Each of the two forms is named once, in the order they stand in the skin.
  EXPECT_EQ(host.lines_starting(L"skin: form "),
            (std::vector<std::wstring>{L"skin: form Inner holds itself through the templates of its panels; left empty\n",
                                       L"skin: form F holds itself through the templates of its panels; left empty\n"}));
}

INSTANTIATE_TEST_SUITE_P(Devices, HostileSkinTest, both_device_kinds(), device_kind_name);

// ---- handlers that destroy the sender ------------------------------------------------------------

const char* const plain_skin = R"(
<skin name="Plain">
  <resolution width="240" height="320"/>
  <kind name="Plain"><font key="Normal">10 0 0 0 DejaVu Sans</font></kind>
  <form name="F"><pair key="Size" x="160" y="160"/></form>
</skin>
)";

// Runs `act` when an event arrives from a control, and notes the event.
class DestroyingOwner : public OwnerRecorder {
 public:
  void on_click(Control* sender, const skinner::ClickInfo& info) override { arrived(L"click", sender, info); }
  void on_text_changed(Control* sender) override { arrived(L"text", sender, {}); }
  void on_scroll(Control* sender) override { arrived(L"scroll", sender, {}); }
  void on_value_changed(Control* sender) override { arrived(L"value", sender, {}); }
  void on_selection_changed(Control* sender) override { arrived(L"selection", sender, {}); }
  // Focus changes must stay out of `arrived`. The Enter case moves the focus before it presses the
  // key, and a report of that would use up `act` before the click came.
  void on_focus_changed() override {}
  // Runs for one event only; `arrived` empties it as it calls it.
  std::function<void()> act;

 private:
  void arrived(const wchar_t* what, Control* sender, const skinner::ClickInfo&) {
    // The entry is written first because it reads the sender's kind path, and after `act` the
    // sender may no longer exist.
    journal.push_back(std::wstring(what) + L" " + (sender ? sender->kind_path() : L"-"));
    // The function is moved into a temporary and `act` is emptied before the call. Events raised
    // while the control is being destroyed are therefore noted but do not start the destruction
    // again.
    if (act) std::exchange(act, {})();
  }
};

// Joins the generic tree to the single-row selection, for the case where expanding a node moves
// the selected row. The inherited constructors let `make` build it like the other controls.
class SingleRowTree : public skinner::ControlTreeGeneric<skinner::TreeNode>,
                      public skinner::GridSelectionStrategySingleRow {
 public:
  using ControlTreeGeneric::ControlTreeGeneric;
};

class SenderDeletionTest : public FormTest, public ::testing::WithParamInterface<DeviceKind> {
 protected:
  SenderDeletionTest() : FormTest(GetParam().config) {}
  // The test calls this again after a run that destroyed the form, so everything it sets must bear
  // being set twice.
  void SetUp() override {
    host.smartphone = GetParam().config.is_smartphone();
    use_skin(plain_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"F", &owner);
    form->load();
    driver.run_until_idle();
  }
  // A control of the form, placed at (10, 60) and 100 x 30, below the bars.
  template <class T>
  T& make() {
    // The control is built by hand and owned by `victim`, not by the form, so a handler can
    // destroy it alone. The returned reference is good only until `victim` is reset.
    auto control = std::make_unique<T>(*form, L"Plain", Control::with_kind_path);
    T& made = *control;
    made.load();
    made.set_design(Point{10, 60}, Point{100, 30});
    made.set_bounds(Point{10, 60}, Point{100, 30});
    victim = std::move(control);
    return made;
  }
  // The middle of the control made above: 10 + 100 / 2 = 60 and 60 + 30 / 2 = 75. The tap needs it
  // in screen coordinates.
  gfx::Point centre() const { return pw::client_to_screen(form->window(), Point{60, 75}); }

  DestroyingOwner owner;
  std::unique_ptr<Form> form;
  // Declared after the form so that it is destroyed before it: the control was made with a
  // reference to that form. The handler keeps the same order.
  std::unique_ptr<Control> victim;
};

TEST_P(SenderDeletionTest, HandlersMayDestroyTheSenderOrItsForm) {
  struct Case {
    const char* what;
    std::function<void()> setup;  // makes the control
    std::function<void()> raise;  // makes it raise its event
    const wchar_t* event;
  };
  const auto tap = [this] { driver.tap(centre()), driver.run_until_idle(); };
  // `form` is read anew for the key up, so the click must not arrive during the key down: a
  // handler that destroyed the form there would leave a null pointer for the next line.
  const auto enter = [this] {
    victim->set_focus();
    form->on_key_down(skinner::key::enter);
    form->on_key_up(skinner::key::enter);
  };
  const auto button = [this] { make<skinner::ControlButton>(); };
  const auto edit = [this] { make<skinner::ControlEdit>(); };
  const std::vector<Case> cases = {
      {"a tapped button", button, tap, L"click Plain"},
      {"a button clicked with Enter", button, enter, L"click Plain"},
      {"a tapped edit field", edit, tap, L"click Plain"},
      {"an edit field typed into",
       [&] { make<skinner::ControlEdit>().set_focus(); },
       [this] { form->on_char(L"x"); }, L"text Plain"},
      {"an edit field whose text is set", edit,
       [this] { dynamic_cast<skinner::ControlEdit&>(*victim).set_text(L"new"); }, L"text Plain"},
      {"an edit field cleared with Backspace",
       [&] {
         auto& e = make<skinner::ControlEdit>();
         // Setting the text raises an event as well. It does no harm here, since `act` is not
         // armed until setup is over and the journal is cleared after it.
         e.set_text(L"ab");
         e.set_focus();
       },
       [this] { form->on_key_down(skinner::key::backspace); }, L"text Plain"},
      {"a scroll bar whose range moves its position", [this] { make<skinner::ControlScrollBar>(); },
       [this] { dynamic_cast<skinner::ControlScrollBar&>(*victim).set_range(5, 10); }, L"scroll Plain"},
      {"a tree whose expanding moves its selection",
       [this] {
         // While `a` is closed the rows are `a` at 0 and its sibling at 1, and the sibling is
         // selected. Expanding `a` puts its child at row 1 and pushes the sibling to 2, so the
         // selected index has to change without a key or tap.
         auto& tree = make<SingleRowTree>();
         skinner::TreeNode& a = tree.root().add_child(std::make_unique<skinner::TreeNode>(&tree));
         a.add_child(std::make_unique<skinner::TreeNode>(&tree));
         tree.root().add_child(std::make_unique<skinner::TreeNode>(&tree));
         tree.set_selected(1);
       },
       [this] { dynamic_cast<SingleRowTree&>(*victim).root().children().front()->set_expanded(true); },
       L"selection Plain"},
      {"a progress bar given a value", [this] { make<skinner::ControlProgress>(); },
       [this] { dynamic_cast<skinner::ControlProgress&>(*victim).set_value(0.5); }, L"value Plain"},
  };
  for (const Case& c : cases) {
    for (const bool whole_form : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (whole_form ? ", destroying its form" : ", destroying itself"));
      // Only the run that destroys the whole form leaves it null. The run before it, which
      // destroys just the control, hands its form on.
      if (!form) SetUp();
      c.setup();
      // Messages left from making the control are handled before the handler is armed, so that
      // none of their events sets it off.
      driver.run_until_idle();
      owner.journal.clear();
      // `whole_form` is copied, while `victim` and `form` are reached through the fixture, which
      // outlives both.
      owner.act = [this, whole_form] {
        victim.reset();
        if (whole_form) form.reset();
      };
      c.raise();
      // Messages still queued for the destroyed control or form are delivered here, where a use of
      // the dead object would come to light.
      driver.run_until_idle();
      // Exactly one entry is expected: a control that went on to raise another event after its
      // destruction would add a second.
      EXPECT_EQ(owner.journal, Journal{c.event});
      EXPECT_EQ(victim, nullptr);
      // Matters only when the check above failed: the next case then does not begin with the old
      // control still alive.
      victim.reset();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, SenderDeletionTest, both_device_kinds(), device_kind_name);

// ---- the fatal report of a form without a chosen variant -----------------------------------------

// It names the form, the skin file and the screen, and says whether the form is missing or too big.
TEST(SkinFatalReport, NamesTheFormTheSkinFileAndTheScreen) {
  TempDir dir;
  const std::string skin = (dir.path() / "report.skin").string();
  {
    const std::vector<std::uint8_t> bytes = compile_skin(R"(<skin name="Report">
      <form name="Big"><pair key="Size" x="300" y="100"/></form>
      <form name="PhoneOnly"><string key="Devices">S</string><pair key="Size" x="100" y="100"/></form></skin>)");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a child process opens it.
    std::ofstream(skin, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  struct Case {
    const char* form;
    const char* width;
    const char* height;
    const char* device;
    // A string rather than a literal because it contains the path of the temporary skin file.
    std::string report;
  };
  // Big is 300 wide, too much for screens of 240 and 176. PhoneOnly is 100 x 100 and would fit 480
  // x 640, but its Devices entry keeps it from the Pocket PC, which is reported in the same words
  // as a form that is too big.
  const Case cases[] = {
      {"NoSuchForm", "240", "320", "pocketpc",
       "Gluck: no form NoSuchForm in the skin " + skin +
           " (screen 240x320, work area 240x320, Pocket PC) @ find_in_tree_with_exception2"},
      {"Big", "240", "320", "pocketpc",
       "Gluck: no variant of the form Big fits the screen in the skin " + skin +
           " (screen 240x320, work area 240x320, Pocket PC) @ find_in_tree_with_exception2"},
      {"Big", "176", "220", "smartphone",
       "Gluck: no variant of the form Big fits the screen in the skin " + skin +
           " (screen 176x220, work area 176x220, Smartphone) @ find_in_tree_with_exception2"},
      {"PhoneOnly", "480", "640", "pocketpc",
       "Gluck: no variant of the form PhoneOnly fits the screen in the skin " + skin +
           " (screen 480x640, work area 480x640, Pocket PC) @ find_in_tree_with_exception2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ChildProcess peer = ChildProcess::must_start({SKIN_REPORT_PEER, skin, c.form, c.width, c.height, c.device});
    // Output is read to its end before waiting, since a child that filled the pipe would otherwise
    // never exit.
    const std::string output = peer.read_all();
    EXPECT_EQ(peer.wait(), gluck_exit_status);
    // The report is searched for, so other output may surround it, but the added line break pins
    // its end.
    EXPECT_NE(output.find(c.report + "\n"), std::string::npos) << output;
  }
  // A form that fits is no report.
  ChildProcess fits = ChildProcess::must_start({SKIN_REPORT_PEER, skin, "Big", "480", "640", "pocketpc"});
  // The same Big that was refused above: 300 x 100 fits into 480 x 640, so the child prints
  // nothing and exits with 0.
  EXPECT_EQ(fits.read_all(), "");
  EXPECT_EQ(fits.wait(), 0);
}

}  // namespace
}  // namespace montaro::testing
