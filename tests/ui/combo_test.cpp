// Combo boxes on both device kinds: where the drop-down opens on each screen, choosing by keys and
// by a tap, closing by Escape (the Back key), Enter, the button or a tap outside, and the order of
// the events the owner hears.
#include "ui/widgets/ComboBox.h"

#include <functional>
#include <vector>

#include "tests/ui/ComboTesting.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::ControlComboBoxStringReadonly;
using skinner::Form;
namespace key = skinner::key;

class ComboTest : public ComboFormTest, public ::testing::WithParamInterface<DeviceKind> {
 protected:
  ComboTest() : ComboFormTest(GetParam().config) {}
  void SetUp() override {
    host.smartphone = GetParam().config.is_smartphone();
    ComboFormTest::SetUp();
  }

  std::unique_ptr<ControlComboBoxStringReadonly> make(Point at) {
    auto box = std::make_unique<ControlComboBoxStringReadonly>(*form, L"Combo", Control::with_kind_path);
    box->items = {L"4800", L"9600", L"19200", L"38400"};
    box->load();
    box->set_bounds(at, Point{100, 20});
    return box;
  }

  // Runs the form modally, as the program does (a Pocket PC merges key presses in that loop), with
  // one action per turn of the loop; then closes it.
  void in_loop(std::vector<std::function<void()>> actions) {
    for (auto& a : actions) driver.step(std::move(a));
    driver.step([this] { form->close(); });
    form->show_modal();
  }
};

TEST_P(ComboTest, SelectingInCodeSetsTheTextAndRaisesOnlyOnChange) {
  auto box = make(Point{10, 10});
  box->set_selected(1);
  EXPECT_EQ(box->value_frame().text(), L"9600");
  box->set_selected(1);
  box->set_selected(-1);
  EXPECT_EQ(box->value_frame().text(), L"");
  box->set_selected(7);  // past the items: nothing to show, nothing read
  EXPECT_EQ(box->value_frame().text(), L"");
  EXPECT_EQ(owner.journal, (Journal{L"selection ", L"selection ", L"selection "}));
}

TEST_P(ComboTest, TheDropDownOpensBelowOrAboveAsWideAsTheBox) {
  // The form fills the work area: 240 x 268 on the Pocket PC, 176 x 180 on the Smartphone. A box
  // 20 high at y opens its 120-high pop-up above it when it does not fit below and y - 120 > 0.
  struct Case {
    std::int32_t y;
    std::int32_t pocket_pc;   // the pop-up's y on each device, in the form's coordinates
    std::int32_t smartphone;
  };
  ASSERT_EQ(form->window_size(), GetParam().config.is_smartphone() ? (Point{176, 180}) : (Point{240, 268}));
  const Case cases[] = {
      {10, 30, 30},
      {120, 140, 140},  // Smartphone: no room above either (y - 120 is 0), so below, past the form
      {121, 141, 1},
      {128, 148, 8},    // Pocket PC: the pop-up ends exactly at the form's bottom
      {129, 9, 9},
  };
  for (const Case& c : cases) {
    auto box = make(Point{10, c.y});
    box->open_dropdown();
    driver.run_until_idle();
    ASSERT_TRUE(box->dropdown_open()) << c.y;
    EXPECT_EQ(box->dropdown_form()->window_size(), (Point{100, 120})) << c.y;
    const std::int32_t y = GetParam().config.is_smartphone() ? c.smartphone : c.pocket_pc;
    EXPECT_EQ(box->dropdown_form()->window_position(), pw::client_to_screen(form->window(), Point{10, y})) << c.y;
    box->dropdown_form()->close();
    driver.run_until_idle();
    EXPECT_FALSE(box->dropdown_open()) << c.y;
  }
}

TEST_P(ComboTest, OpeningAndClosingWithoutAChangeRaisesNoSelection) {
  auto box = make(Point{10, 10});
  box->set_selected(2);
  owner.journal.clear();
  bool opened = false;
  std::int32_t shown = -9;
  in_loop({[&] {
             box->set_focus();
             driver.key(pw::vk::enter);  // Enter on the focused box opens it
           },
           [&] {
             opened = box->dropdown_open();
             shown = box->list() ? box->list()->get_selected() : -9;
             driver.back_key();  // Escape, the Smartphone's Back key
           },
           [&] { EXPECT_FALSE(box->dropdown_open()); }});
  EXPECT_TRUE(opened);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(box->list(), nullptr);
  EXPECT_EQ(box->get_selected(), 2);
  EXPECT_EQ(owner.journal, (Journal{L"popup-closed "}));
}

// The box's closing event comes while its drop-down form handles its close; a handler may still
// destroy the box, and the drop-down with it.
TEST_P(ComboTest, AHandlerOfTheClosingMayDestroyTheBox) {
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "closed as Escape and Enter close it" : "a tap outside it");
    auto box = make(Point{10, 10});
    box->open_dropdown();
    driver.run_until_idle();
    ASSERT_TRUE(box->dropdown_open());
    owner.journal.clear();
    owner.when_closed = [&] { box.reset(); };
    if (by_key)
      box->dropdown_form()->close();
    else
      driver.tap(pw::client_to_screen(form->window(), Point{170, 150}));
    driver.run_until_idle();
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(owner.journal, (Journal{L"popup-closed "}));
  }
}

TEST_P(ComboTest, KeysInTheDropDownMirrorTheChoiceAndEnterReportsItOnceAfterClosing) {
  auto box = make(Point{10, 10});
  box->set_selected(0);
  owner.journal.clear();
  in_loop({[&] {
             box->set_focus();
             driver.key(pw::vk::enter);
           },
           [&] {
             ASSERT_TRUE(box->dropdown_open());
             driver.key(pw::vk::down);
             driver.key(pw::vk::down);
           },
           [&] {
             EXPECT_EQ(box->list()->get_selected(), 2);
             EXPECT_EQ(box->get_selected(), 2);  // mirrored at once, without an event
             EXPECT_EQ(owner.journal, Journal{});
             driver.key(pw::vk::enter);
           },
           [&] {
             EXPECT_FALSE(box->dropdown_open());
             EXPECT_EQ(owner.journal, (Journal{L"popup-closed ", L"selection "}));
             EXPECT_EQ(box->value_frame().text(), L"19200");
             // Up past the first item stays there; Escape keeps the choice the keys made.
             driver.key(pw::vk::enter);
           },
           [&] {
             ASSERT_TRUE(box->dropdown_open());
             for (int i = 0; i < 3; ++i) driver.key(pw::vk::up);
             driver.back_key();
           }});
  EXPECT_FALSE(box->dropdown_open());
  EXPECT_EQ(box->get_selected(), 0);
  EXPECT_EQ(box->value_frame().text(), L"4800");
  EXPECT_EQ(owner.journal, (Journal{L"popup-closed ", L"selection ", L"popup-closed ", L"selection "}));
}

TEST_P(ComboTest, ATapOnAnItemReportsClickThenCloseThenSelection) {
  auto box = make(Point{10, 10});
  owner.journal.clear();
  box->open_dropdown();
  driver.run_until_idle();
  const Point origin = box->dropdown_form()->window_position();
  driver.tap(origin + Point{30, 25});  // row 1
  driver.run_until_idle();
  EXPECT_EQ(owner.journal, (Journal{L"item 1 ", L"popup-closed ", L"selection "}));
  EXPECT_FALSE(box->dropdown_open());
  EXPECT_EQ(box->value_frame().text(), L"9600");
}

TEST_P(ComboTest, ATapOutsideOrTheButtonAgainCloses) {
  auto box = make(Point{10, 10});
  box->open_dropdown();
  driver.run_until_idle();
  driver.tap(pw::client_to_screen(form->window(), Point{200, 230}));
  driver.run_until_idle();
  EXPECT_FALSE(box->dropdown_open());

  box->open_dropdown();
  driver.run_until_idle();
  box->drop_button().click_at_centre();
  driver.run_until_idle();
  EXPECT_FALSE(box->dropdown_open());
  EXPECT_EQ(owner.journal, (Journal{L"popup-closed ", L"popup-closed "}));
}

TEST_P(ComboTest, ABoxDestroyedWithItsDropDownOpenClosesItFirst) {
  auto box = make(Point{10, 10});
  box->open_dropdown();
  driver.run_until_idle();
  ASSERT_TRUE(box->dropdown_open());
  const pw::Hwnd popup = box->dropdown_form()->window();
  owner.journal.clear();
  box.reset();  // closing re-activates the form, which lays its children out again
  driver.run_until_idle();
  EXPECT_FALSE(pw::is_window(popup));
  EXPECT_EQ(owner.journal, Journal{});  // a box that goes tells nobody
  auto again = make(Point{10, 10});
  again->open_dropdown();
  driver.run_until_idle();
  EXPECT_TRUE(again->dropdown_open());
}

INSTANTIATE_TEST_SUITE_P(Devices, ComboTest, both_device_kinds(), device_kind_name);

}  // namespace
}  // namespace montaro::testing
