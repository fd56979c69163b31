// The read-only combo box of the found skins: the value frame follows the selection with the
// skin's name, and the drop-down cells show the names within the list's cell borders.
#include "ui/widgets/ComboBoxSkins.h"

#include "tests/support/Surfaces.h"
#include "tests/ui/ComboTesting.h"
#include "ui/Canvas.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::SkinFinder;
using skinner::TabElementSettingsSkin::ControlComboBoxSkins;
namespace key = skinner::key;

class SkinComboTest : public ComboFormTest {
 protected:
  void SetUp() override {
    ComboFormTest::SetUp();
    box = std::make_unique<ControlComboBoxSkins>(*form, L"Combo", Control::with_kind_path);
    box->items = {SkinFinder::SkinDesc{L"Alpha", L"/skins/Alpha.skin", L"Outdoor"},
                  SkinFinder::SkinDesc{L"Beta", L"/other/Beta.skin", L"Outdoor"}};
    box->load();
    box->set_bounds(Point{10, 10}, Point{100, 20});
  }
  void TearDown() override { box.reset(); }

  std::unique_ptr<ControlComboBoxSkins> box;
};

TEST_F(SkinComboTest, TheValueFrameShowsTheSelectedSkinsName) {
  struct Case {
    std::int32_t index;
    // -1 and 2 lie outside the two items and give an empty frame; the last entry shows that a
    // valid index brings the name back.
    std::wstring text;
  } cases[] = {{1, L"Beta"}, {0, L"Alpha"}, {-1, L""}, {2, L""}, {0, L"Alpha"}};
  for (const Case& c : cases) {
    box->set_selected(c.index);
    EXPECT_EQ(box->value_frame().text(), c.text) << c.index;
  }
  // One report for each of the five calls, also for the step from -1 to 2, where the text stays
  // empty.
  EXPECT_EQ(owner.journal, Journal(5, L"selection "));
}

TEST_F(SkinComboTest, AChoiceInTheDropDownReachesTheOwnerOnceItCloses) {
  box->set_selected(0);
  owner.journal.clear();
  box->open_dropdown();
  driver.run_until_idle();
  ASSERT_TRUE(box->dropdown_open());
  EXPECT_TRUE(box->dropdown_form()->on_key_down(key::down));
  EXPECT_EQ(box->get_selected(), 1);
  EXPECT_EQ(owner.journal, Journal{});  // the list's own change stays in the box
  EXPECT_TRUE(box->dropdown_form()->on_key_down(key::enter));
  driver.run_until_idle();
  // The new selection is reported after the closing, though get_selected() gave 1 as soon as the
  // key was pressed.
  EXPECT_EQ(owner.journal, (Journal{L"popup-closed ", L"selection "}));
  EXPECT_EQ(box->value_frame().text(), L"Beta");
}

TEST_F(SkinComboTest, TheBoxMayGoWhileItsDropDownIsOpen) {
  box->open_dropdown();
  driver.run_until_idle();
  ASSERT_TRUE(box->dropdown_open());
  owner.journal.clear();
  // The box goes with its list still open; the run afterwards lets late messages arrive, which
  // must not lead to a report and must leave the form in front.
  box.reset();
  driver.run_until_idle();
  EXPECT_EQ(owner.journal, Journal{});  // a box that goes reports nothing
  EXPECT_EQ(pw::get_foreground_window(), form->window());
}

TEST_F(SkinComboTest, ACellShowsTheNameWithinTheBordersWithoutIndent) {
  box->open_dropdown();
  driver.run_until_idle();
  ASSERT_NE(box->list(), nullptr);
  // The place of item 1 in a list with cells 20 pixels high; the 100 x 60 surface leaves free
  // space above and below it, so drawing outside the cell shows up as a difference.
  const Point at{0, 20}, size{100, 20};
  const auto painted = [&](auto paint) {
    platform::gfx::Surface surface(100, 60, 0xFFFFFFFFu);
    skinner::CanvasImpl impl(surface, Point{0, 0}, Point{100, 60});
    skinner::Canvas canvas(impl);
    paint(canvas);
    return surface;
  };
  const platform::gfx::Surface blank = painted([](skinner::Canvas&) {});
  for (bool selected : {false, true}) {
    const skinner::Look& look = box->item_look(selected, false);
    const platform::gfx::Surface cell = painted([&](skinner::Canvas& c) { box->paint_item(1, c, at, size, selected, false); });
    const platform::gfx::Surface expected = painted([&](skinner::Canvas& c) {
      look.picture.draw(c, at, size);
      // The cell runs from y = 20 to 40. The text starts 4 pixels in and 3 down, at (4, 23), and
      // 90 x 12 leaves 6 on the right (100 - 4 - 90) and 5 below (20 - 3 - 12).
      look.font.draw_text(c, look.colour, L"Beta", Point{4, 23}, Point{90, 12}, skinner::HAlignment::LEFT,
                          skinner::VAlignment::VCENTER);
    });
    // Without this check the comparison below would also pass if both surfaces stayed white.
    EXPECT_NE(surface_difference(cell, blank), "") << "nothing drawn";
    EXPECT_EQ(surface_difference(cell, expected), "") << selected;
  }
  // No item at the index: the cell's look only.
  const platform::gfx::Surface none = painted([&](skinner::Canvas& c) { box->paint_item(5, c, at, size, false, false); });
  EXPECT_EQ(surface_difference(none, blank), "");
}

}  // namespace
}  // namespace montaro::testing
