// Combo boxes: where the drop-down opens, choosing by keys and by a tap, closing by Escape, Enter,
// the button or a tap outside, and the order of the events the owner hears.
#include "ui/widgets/ComboBox.h"

#include "tests/ui/ComboTesting.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::ControlComboBoxStringReadonly;
namespace key = skinner::key;

class ComboTest : public ComboFormTest {
 protected:

  std::unique_ptr<ControlComboBoxStringReadonly> make(Point at) {
    auto box = std::make_unique<ControlComboBoxStringReadonly>(*form, L"Combo", Control::with_kind_path);
    box->items = {L"4800", L"9600", L"19200", L"38400"};
    box->load();
    box->set_bounds(at, Point{100, 20});
    return box;
  }
};

TEST_F(ComboTest, SelectingInCodeSetsTheTextAndRaisesOnlyOnChange) {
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

TEST_F(ComboTest, TheDropDownOpensBelowOrAboveAsWideAsTheBox) {
  struct Case {
    Point at;
    Point expected;
  };
  for (const Case& c : {Case{{10, 10}, {10, 30}}, Case{{10, 200}, {10, 80}}}) {
    auto box = make(c.at);
    box->open_dropdown();
    driver.run_until_idle();
    ASSERT_TRUE(box->dropdown_open());
    EXPECT_EQ(box->dropdown_form()->window_size(), (Point{100, 120}));
    EXPECT_EQ(box->dropdown_form()->window_position(), pw::client_to_screen(form->window(), c.expected));
    box->dropdown_form()->close();
    driver.run_until_idle();
    EXPECT_FALSE(box->dropdown_open());
  }
}

TEST_F(ComboTest, OpeningAndClosingWithoutAChangeRaisesNoSelection) {
  auto box = make(Point{10, 10});
  box->set_selected(2);
  owner.journal.clear();
  EXPECT_TRUE(box->on_key_down(key::enter));  // opens
  driver.run_until_idle();
  ASSERT_TRUE(box->dropdown_open());
  EXPECT_EQ(box->list()->get_selected(), 2);
  EXPECT_TRUE(box->dropdown_form()->on_key_down(key::escape));
  driver.run_until_idle();
  EXPECT_FALSE(box->dropdown_open());
  EXPECT_EQ(box->list(), nullptr);
  EXPECT_EQ(owner.journal, (Journal{L"popup-closed "}));
}

TEST_F(ComboTest, KeysInTheDropDownMirrorTheChoiceAndEnterReportsItOnceAfterClosing) {
  auto box = make(Point{10, 10});
  box->set_selected(0);
  owner.journal.clear();
  box->drop_button().click_at_centre();
  driver.run_until_idle();
  ASSERT_TRUE(box->dropdown_open());
  EXPECT_TRUE(box->dropdown_form()->on_key_down(key::down));
  EXPECT_TRUE(box->dropdown_form()->on_key_down(key::down));
  EXPECT_EQ(box->get_selected(), 2);  // mirrored at once, without an event
  EXPECT_EQ(owner.journal, Journal{});
  EXPECT_TRUE(box->dropdown_form()->on_key_down(key::enter));
  driver.run_until_idle();
  EXPECT_EQ(owner.journal, (Journal{L"popup-closed ", L"selection "}));
  EXPECT_EQ(box->value_frame().text(), L"19200");
}

TEST_F(ComboTest, ATapOnAnItemReportsClickThenCloseThenSelection) {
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

TEST_F(ComboTest, ATapOutsideOrTheButtonAgainCloses) {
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

}  // namespace
}  // namespace montaro::testing
