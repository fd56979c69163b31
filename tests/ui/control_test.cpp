// The control base: what load reads and keeps, hit tests, bounds and the repaints they ask for,
// visibility against the owner's, and the skin's word tables.
#include "tests/ui/FormTesting.h"
#include "ui/NameTable.h"

namespace montaro::testing {
namespace {

using skinner::AnchorMode;
using skinner::Form;

// The three controls cover three cases: "full" sets its own keys and takes Cursor and TooltipText
// from its kind, "bare" sets nothing and so shows the defaults, and "odd" has one word in the
// wrong case. Their order matters too, as the journal lists "bare" before "odd" when the form
// tells its controls of a change.
const char* const control_skin = R"(
<skin name="Controls">
  <resolution width="240" height="320"/>
  <kind name="Pointer">
    <string key="Cursor">HAND</string>
    <string key="TooltipText">from the kind</string>
  </kind>
  <form name="F">
    <pair key="Size" x="240" y="100"/>
    <control name="full" type="Probe" kind="Pointer">
      <pair key="Position" x="10" y="20"/><pair key="Size" x="30" y="40"/>
      <string key="AnchorX">BOTH_SIDE</string><string key="AnchorY">RATIO</string>
      <int key="TabOrder">4</int><int key="ZOrder">3</int><int key="Gestures">1</int>
      <int key="WantFocus">0</int><int key="Enabled">0</int>
    </control>
    <control name="bare" type="Probe"/>
    <control name="odd" type="Probe"><string key="Cursor">hand</string></control>
  </form>
</skin>)";

class ControlTest : public FormTest {
 protected:
  void SetUp() override {
    use_skin(control_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"F", nullptr);
    form->load();
    // Running until idle works off the repaints that loading asked for, so a test that looks at
    // the dirty area afterwards sees what its own calls added.
    driver.run_until_idle();
  }
  std::unique_ptr<Form> form;
};

TEST_F(ControlTest, LoadReadsEveryKeyThroughTheControlAndItsKind) {
  const Probe& full = probe(*form, L"full");
  EXPECT_EQ(full.kind_path(), L"Pointer");
  // "full" has no TooltipText or Cursor of its own, so both values prove the fall back to the
  // kind. The keys that follow stand on the control itself.
  EXPECT_EQ(full.get_tooltip_text(), L"from the kind");
  EXPECT_EQ(full.get_cursor(), skinner::cursor_from_name(L"HAND"));
  EXPECT_EQ(full.anchor_x(), AnchorMode::BOTH_SIDE);
  EXPECT_EQ(full.anchor_y(), AnchorMode::RATIO);
  EXPECT_EQ(full.design_position(), (Point{10, 20}));
  EXPECT_EQ(full.design_size(), (Point{30, 40}));
  EXPECT_EQ(full.preferred_size(), (Point{30, 40}));
  EXPECT_EQ(full.tab_order(), 4);
  EXPECT_EQ(full.z_order(), 3);
  EXPECT_TRUE(full.wants_gestures());
  EXPECT_FALSE(full.want_focus());
  EXPECT_FALSE(full.is_enabled());
  const Probe& bare = probe(*form, L"bare");
  EXPECT_TRUE(bare.get_cursor().is_none());
  EXPECT_TRUE(bare.focus_picture().empty());
  EXPECT_EQ(bare.anchor_x(), AnchorMode::MIN_SIDE);
  // A cursor word in the wrong case names no cursor.
  EXPECT_TRUE(probe(*form, L"odd").get_cursor().is_none());
}

// Loading again writes a value only where the skin has the key, except for those the name lists.
// "bare" has no keys, so its visibility, z order and focus wish survive, while its position and
// size go back to zero.
TEST_F(ControlTest, ASecondLoadKeepsWhatCodeSetExceptTabOrderPositionAndSize) {
  Probe& bare = probe(*form, L"bare");
  bare.set_visible(false);
  bare.set_z_order(9);
  bare.set_want_focus(false);
  bare.set_design(Point{1, 2}, Point{3, 4});
  form->load();
  EXPECT_FALSE(bare.own_visible());
  EXPECT_EQ(bare.z_order(), 9);
  EXPECT_FALSE(bare.want_focus());
  EXPECT_EQ(bare.design_position(), (Point{0, 0}));
  EXPECT_EQ(bare.design_size(), (Point{0, 0}));
  Probe& full = probe(*form, L"full");
  // The opposite case: the skin does hold Enabled for this control, so the 0 read there overrides
  // what code set.
  full.set_enabled(true);
  form->load();
  EXPECT_FALSE(full.own_enabled());  // the skin says so again
}

TEST_F(ControlTest, HitTestExcludesTheRightAndBottomEdges) {
  Probe& bare = probe(*form, L"bare");
  bare.set_bounds(Point{0, 0}, Point{10, 10});
  EXPECT_TRUE(bare.hit_test(Point{0, 0}));
  // A width of 10 from 0 covers 0 to 9. With the far edges left out, two controls that touch never
  // both claim the same point.
  EXPECT_TRUE(bare.hit_test(Point{9, 9}));
  EXPECT_FALSE(bare.hit_test(Point{10, 0}));
  EXPECT_FALSE(bare.hit_test(Point{0, 10}));
  EXPECT_FALSE(bare.hit_test(Point{-1, 5}));
}

TEST_F(ControlTest, SetBoundsRepaintsTheOldAndTheNewPlaceOnlyWhenSomethingChanged) {
  Probe& bare = probe(*form, L"bare");
  bare.set_design(Point{0, 0}, Point{10, 10});
  // set_design changes only the wished place; the actual bounds follow when the form is laid out.
  // Making the whole window dirty forces that paint, which also empties the dirty area the checks
  // below start from.
  form->invalidate_rect(Point{}, form->window_size());
  driver.run_until_idle();  // painting lays the form out
  EXPECT_EQ(bare.size(), (Point{10, 10}));
  // These are the bounds that layout has just given, so the call returns false and must leave the
  // dirty area empty.
  EXPECT_FALSE(bare.set_bounds(Point{0, 0}, Point{10, 10}));
  EXPECT_EQ(form->impl().dirty_size(), (Point{0, 0}));
  EXPECT_TRUE(bare.set_bounds(Point{50, 60}, Point{10, 10}));
  EXPECT_EQ(form->impl().dirty_origin(), (Point{0, 0}));
  // One rectangle spans both places: the old one ends at (10, 10), the new one at (50 + 10, 60 +
  // 10), so from (0, 0) it measures 60 by 70.
  EXPECT_EQ(form->impl().dirty_size(), (Point{60, 70}));
}

TEST_F(ControlTest, VisibilityIsTheOwnFlagAndTheOwnersAndChangesAreReported) {
  Probe& bare = probe(*form, L"bare");
  bare.set_design(Point{5, 5}, Point{10, 10});
  form->invalidate_rect(Point{}, form->window_size());
  driver.run_until_idle();
  // Drops what the journal gathered during loading and painting, so that later checks see only the
  // changes made here.
  take();
  // The qualified name runs the Container version even if Form has one of its own, so only the
  // flag and the passing on to the controls are under test.
  form->Container::set_visible(false);
  EXPECT_EQ(take(L"bare:"), (Journal{L"bare:visible 0"}));
  EXPECT_FALSE(bare.is_visible());
  bare.set_visible(false);
  EXPECT_EQ(take(L"bare:"), Journal{});  // it was hidden already
  bare.set_visible(true);
  // The flag differs from the effective visibility it had, so it is told (still hidden) and its
  // place is repainted.
  EXPECT_EQ(take(L"bare:"), (Journal{L"bare:visible 0"}));
  // The area is just the control's 10 by 10 place, so hiding the form earlier left nothing larger
  // waiting to be repainted.
  EXPECT_EQ(form->impl().dirty_size(), (Point{10, 10}));
  form->Container::set_visible(true);
  EXPECT_EQ(take(L"bare:"), (Journal{L"bare:visible 1"}));
}

TEST_F(ControlTest, EnabledStateFollowsTheOwner) {
  Probe& bare = probe(*form, L"bare");
  Probe& full = probe(*form, L"full");
  take();
  form->Container::set_enabled(false);
  // Only a control whose own flag is set hears of it.
  EXPECT_EQ(take(), (Journal{L"bare:enabled 0", L"odd:enabled 0"}));
  EXPECT_FALSE(bare.is_enabled());
  form->Container::set_enabled(true);
  EXPECT_TRUE(bare.is_enabled());
  // Enabling the owner does not lift the control's own flag, which the skin set to 0: both must be
  // set for is_enabled to hold.
  EXPECT_FALSE(full.is_enabled());
}

TEST_F(ControlTest, FocusPictureIsDrawnOnlyWhileFocused) {
  const std::string skin = R"(
<skin name="Focus"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="100"/>
    <control name="bare" type="Probe">
      <image key="Focus">0 0 4 4 12 12 16 16 s button</image>
      <pair key="Position" x="0" y="0"/><pair key="Size" x="20" y="20"/>
    </control>
  </form>
</skin>)";
  // Beside the test skin, where its pictures are.
  auto skinned = skinner::Properties::create_from_image(host, compile_skin(skin),
                                                        (test_skins_dir() / "focus.skin").wstring(), host.screen);
  Form focus_form(nullptr, *skinned, L"F", nullptr);
  focus_form.load();
  // This form is never shown, so it gets its bounds by hand before it paints straight onto a
  // surface.
  focus_form.Container::set_bounds(Point{}, Point{240, 100});
  Probe& bare = probe(focus_form, L"bare");
  ASSERT_FALSE(bare.focus_picture().empty());
  // Counts the pixels in the control's 20 by 20 place that are not plain red (200, 0, 0). Without
  // focus the count is 0, so any other pixel after focusing comes from the focus picture.
  const auto painted_other_than_red = [&] {
    platform::gfx::Surface surface(240, 100);
    skinner::CanvasImpl impl(surface, Point{}, Point{240, 100});
    skinner::Canvas canvas(impl);
    focus_form.paint(canvas, Point{}, Point{240, 100});
    int other = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) other += surface.at(x, y) != platform::gfx::make_pixel(200, 0, 0);
    return other;
  };
  EXPECT_EQ(painted_other_than_red(), 0);
  // Activating the form gives the focus to its only control, with no window messages needed.
  focus_form.set_active(true);
  ASSERT_TRUE(bare.has_focus());
  EXPECT_GT(painted_other_than_red(), 0);
}

TEST_F(ControlTest, AFocusPictureThatFailsIsReportedToTheForm) {
  const std::string skin = R"(
<skin name="Focus"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="100"/>
    <control name="bare" type="Probe"><image key="Focus">0 0 0 0 1 1 1 1 s nowhere</image></control>
  </form>
</skin>)";
  // Replaces the skin inside the properties that the fixture's form already uses, so loading that
  // form again reads the new focus key into the existing control.
  ASSERT_TRUE(properties->load_skin_image(compile_skin(skin), L"focus.skin", host.screen));
  // The answer has to be queued first, because the message box opens while load is still running.
  driver.press_message_box_ok();  // the picture does not exist: the top form reports it
  form->load();
  // A picture that cannot be found still leaves a reference that is not empty: empty() tells
  // whether the skin named a picture, not whether it could be loaded.
  EXPECT_FALSE(probe(*form, L"bare").focus_picture().empty());
  ASSERT_EQ(driver.message_boxes().size(), 1u);
  EXPECT_EQ(driver.message_boxes()[0].text, L"name=nowhere\nscale=1\nbase_path=focus.skin");
}

TEST_F(ControlTest, SkinReadsScaleSizesButNotRawIntegersAndTranslateTexts) {
  host.default_language[L"greeting"] = L"Hallo";
  const std::string skin = R"(
<skin name="Scaled"><resolution width="240" height="320"/>
  <kind name="Look"><color key="Normal" r="1" g="2" b="3"/><font key="Normal">10 1 0 0 DejaVu Sans</font></kind>
  <form name="F"><pair key="Size" x="240" y="100"/>
    <control name="bare" type="Probe" kind="Look">
      <int key="Height">15</int><pair key="Position" x="3" y="5"/><pair key="Size" x="7" y="-9"/>
    </control>
  </form>
</skin>)";
  host.screen = {480, 640};
  host.work_area = {480, 586};
  // The screen is twice the skin's 240 by 320, so the scale is 480 / 240 = 2.
  auto doubled = skinner::Properties::create_from_image(host, compile_skin(skin), L"scaled.skin", {480, 640});
  ASSERT_TRUE(doubled->has_skin());
  ASSERT_EQ(doubled->scale(), 2.0);
  Form scaled(nullptr, *doubled, L"F", nullptr);
  scaled.load();
  const Probe& bare = probe(scaled, L"bare");
  EXPECT_EQ(bare.get_int(L"Height", 0), 15);
  // The same key gives 15 raw and 15 * 2 = 30 scaled, so the caller picks by which method it uses.
  // Pairs for position and size are scaled on loading, and a negative size keeps its sign: -9
  // becomes -18.
  EXPECT_EQ(bare.get_scaled_int(L"Height", 0), 30);
  EXPECT_EQ(bare.get_scaled_int(L"Missing", 7), 7);  // a default is never scaled
  EXPECT_EQ(bare.design_position(), (Point{6, 10}));
  EXPECT_EQ(bare.design_size(), (Point{14, -18}));
  // The skin gives no alpha, which then reads as 255. A default colour, below, comes back
  // unchanged with its own alpha.
  EXPECT_EQ(bare.get_color(L"Normal", {}), (skinner::Color{1, 2, 3, 255}));
  EXPECT_EQ(bare.get_color(L"Other", {4, 5, 6, 7}), (skinner::Color{4, 5, 6, 7}));
  const skinner::FontRef font = bare.get_font(L"Normal", L"");
  ASSERT_FALSE(font.empty());
  EXPECT_EQ(font.scale(), 2.0);
  EXPECT_FALSE(bare.get_font(L"Missing", L"12 0 0 0 DejaVu Sans").empty());  // the default text
  EXPECT_EQ(bare.get_string(L"Missing", L"dflt"), L"dflt");
  // The first argument is looked up in the language table; the second is the text used when it has
  // no entry, as for "farewell".
  EXPECT_EQ(bare.translate(L"greeting", L"Hello"), L"Hallo");
  EXPECT_EQ(bare.translate(L"farewell", L"Bye"), L"Bye");
  EXPECT_EQ(bare.get_form().name(), L"F");
  EXPECT_EQ(&bare.get_properties(), doubled.get());
}

TEST(NameTable, FirstExactMatchWinsAndWideNamesTakePrecedence) {
  const skinner::NameEntry table[] = {
      {1, "LEFT", nullptr}, {2, "LEFT", nullptr}, {3, "WIDE", L"Breit"}, {4, "BOTTOM", nullptr}, {0, nullptr, nullptr},
  };
  struct Case {
    const wchar_t* text;
    std::optional<std::uint32_t> value;
  };
  // A row with a wide name answers to that name only: "Breit" finds 3 and "WIDE" finds nothing. Of
  // the two LEFT rows the first wins, and the empty text does not match even the last row, which
  // has no names.
  const Case cases[] = {
      {L"LEFT", 1}, {L"left", std::nullopt}, {L"Breit", 3}, {L"WIDE", std::nullopt},
      {L"BOTTOM", 4}, {L"BOTTOMS", std::nullopt}, {L"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(skinner::find_name(table, c.text), c.value) << c.text;
  EXPECT_EQ(skinner::anchor_from_name(L"RATIO"), AnchorMode::RATIO);
  EXPECT_EQ(skinner::anchor_from_name(L"MAX_SIDE"), AnchorMode::MAX_SIDE);
  // An unknown word, or a known one in the wrong case, gives MIN_SIDE instead of an error, the
  // same value as for a control without the key.
  EXPECT_EQ(skinner::anchor_from_name(L"CENTER"), AnchorMode::MIN_SIDE);
  EXPECT_EQ(skinner::anchor_from_name(L"both_side"), AnchorMode::MIN_SIDE);
}

TEST(Keys, VirtualKeysAndTypedCharacters) {
  namespace vk = pw::vk;
  struct Case {
    unsigned virtual_key;
    skinner::KeyCode code;
  };
  // Letters run on from 20, so 'Z' is 20 + 25 = 45, and digits from 46, so '9' is 55. Virtual keys
  // use the capital's number, hence 'a' is not the A key and gives 0, the code for no key.
  const Case keys[] = {
      {vk::shift, 1}, {vk::control, 2}, {vk::alt, 3}, {vk::left, 4}, {vk::right, 5}, {vk::up, 6},
      {vk::down, 7}, {vk::escape, 8}, {vk::enter, 9}, {vk::space, 10}, {vk::backspace, 11}, {vk::del, 12},
      {vk::insert, 13}, {vk::home, 14}, {vk::end, 15}, {vk::page_down, 16}, {vk::page_up, 17}, {vk::tab, 18},
      {vk::apps, 19}, {'A', 20}, {'Z', 45}, {'0', 46}, {'9', 55}, {vk::f1, 0}, {'a', 0}, {0, 0},
  };
  for (const auto& k : keys) EXPECT_EQ(skinner::translate_key(k.virtual_key), k.code) << k.virtual_key;
  struct Typed {
    wchar_t c;
    skinner::KeyCode code;
  };
  // Unlike virtual keys, typed letters count in either case: 'a' gives 20, just as the A key does.
  // The digit '7' gives 46 + 7 = 53.
  const Typed typed[] = {
      {8, 11}, {9, 18}, {13, 9}, {27, 8}, {L' ', 10}, {L'a', 20}, {L'Z', 45}, {L'7', 53},
      // Punctuation shares numbers with cursor and edit keys; it must never become one.
      {L'(', 0}, {L'&', 0}, {L'%', 0}, {L'\'', 0}, {L'.', 0}, {L'-', 0}, {L'!', 0},
  };
  for (const auto& t : typed) EXPECT_EQ(skinner::translate_typed_char(t.c), t.code) << int(t.c);
  EXPECT_EQ(skinner::key_enter(), 9);
  EXPECT_FALSE(skinner::is_modifier_down(0));
  EXPECT_FALSE(skinner::is_modifier_down(4));
}

}  // namespace
}  // namespace montaro::testing
