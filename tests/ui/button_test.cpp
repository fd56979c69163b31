// Skinned buttons: looks and their defaults, borders, alignments and actions read from the skin,
// clicking by pointer, Enter and command (never while disabled), painting and hit testing by look,
// and the behaviour each action gets on each kind of device.
#include <typeinfo>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/ui/LogRecorder.h"
#include "tests/ui/MenuTesting.h"

namespace montaro::testing {
namespace {

using skinner::ControlButton;
using skinner::HAlignment;
using skinner::VAlignment;

// Tests skinned buttons through real forms on simulated devices: a skin is compiled and loaded,
// then buttons are driven by pointer, keys or commands, and the results are read from the owner's
// journal, the buttons' looks and the window. Input sent through the driver has to be run until
// idle before its effect is checked. The parameterised part turns each button's behaviour object
// into a short string and compares the list with one expected for the device. The Smartphone tests
// at the end follow buttons into the menu and the soft key bar.
class PocketButtonsTest : public ButtonsFormTest {
 protected:
  PocketButtonsTest() : ButtonsFormTest(pw::Config::pocket_pc(5)) {}
};

TEST_F(PocketButtonsTest, SkinValuesAreReadWithTheirDefaults) {
  open();
  struct Case {
    const wchar_t* name;
    Point border_min, border_max;
    skinner::HAlignment halign;
    skinner::VAlignment valign;
    skinner::ButtonAction action;
  };
  // "btnLower" is the row whose two borders differ, so it shows "BorderMax" being read instead of
  // filled in from "BorderMin".
  const Case cases[] = {
      // No "BorderMax": the insets of "BorderMin" on all four sides.
      {L"btnOk", {4, 2}, {4, 2}, HAlignment::CENTER, VAlignment::VCENTER, skinner::BUTTON_OK},
      {L"btnPlain", {4, 2}, {4, 2}, HAlignment::LEFT, VAlignment::BOTTOM, skinner::NOTHING},
      // A word in the wrong case is not in the table: the action stays as it was.
      {L"btnLower", {10, 4}, {2, 1}, HAlignment::CENTER, VAlignment::VCENTER, skinner::NOTHING},
      {L"btnEdge", {4, 2}, {4, 2}, HAlignment::CENTER, VAlignment::VCENTER, skinner::BORDER_LEFT},
  };
  for (const Case& c : cases) {
    const ControlButton& b = button(c.name);
    EXPECT_EQ(b.border_min(), c.border_min) << b.name();
    EXPECT_EQ(b.border_max(), c.border_max) << b.name();
    EXPECT_EQ(b.horizontal_alignment(), c.halign) << b.name();
    EXPECT_EQ(b.vertical_alignment(), c.valign) << b.name();
    EXPECT_EQ(b.action(), c.action) << b.name();
  }
  const auto& looks = button(L"btnPlain").get_looks();
  EXPECT_EQ(looks.normal.picture.get_key()->name, L"btn_normal");
  EXPECT_EQ(looks.pressed.picture.get_key()->name, L"btn_pressed");
  EXPECT_EQ(looks.highlighted.picture.get_key()->name, L"btn_hot");
  EXPECT_EQ(looks.disabled.picture.get_key()->name, L"btn_off");
  EXPECT_EQ(looks.disabled.colour, (skinner::Color{60, 60, 60, 255}));
  EXPECT_EQ(looks.pressed.colour, (skinner::Color{255, 255, 255, 255}));  // from Normal
}

// The kind "Bare" defines "Normal" entries alone, so the other states have nothing of their own to
// show. The button "none" has no kind at all, which leaves it without a picture, font or colour
// from the skin.
const char* const plain_skin = R"(
<skin name="Plain">
  <resolution width="240" height="320"/>
  <kind name="Bare">
    <image key="Normal">0 0 1 1 15 15 16 16 s plain</image>
    <font key="Normal">12 0 0 0 DejaVu Sans</font>
    <color key="Normal" r="1" g="2" b="3"/>
  </kind>
  <form name="F">
    <int key="StartPosition">3</int>
    <pair key="Size" x="100" y="100"/>
    <control name="b" type="Button" kind="Bare">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="40" y="20"/><string key="Text">Go</string>
    </control>
    <control name="none" type="Button">
      <pair key="Position" x="10" y="40"/><pair key="Size" x="40" y="20"/>
    </control>
  </form>
</skin>)";

TEST_F(PocketButtonsTest, MissingStatesShowTheNormalLookAndAButtonWithoutPictureIsHitAllOver) {
  use_skin(plain_skin);
  driver.press_message_box_ok();  // "plain" is no file: reported once
  skinner::Form f(nullptr, *properties, L"F", &owner);
  f.load();
  auto& b = dynamic_cast<ControlButton&>(*f.find_control(L"b"));
  const auto& looks = b.get_looks();
  for (const skinner::Look* look : {&looks.pressed, &looks.highlighted, &looks.disabled}) {
    // The key keeps the name given in the skin even though no such file could be loaded, so the
    // fallback can be checked by name.
    EXPECT_EQ(look->picture.get_key()->name, L"plain");
    EXPECT_EQ(look->colour, (skinner::Color{1, 2, 3, 255}));
    EXPECT_EQ(look->font.get_font(), looks.normal.font.get_font());
  }
  // With no loaded picture to add to it, the preferred size is just the extent of the caption.
  EXPECT_EQ(b.preferred_size(), looks.normal.font.text_extent(L"Go"));
  auto& none = dynamic_cast<ControlButton&>(*f.find_control(L"none"));
  EXPECT_TRUE(none.get_looks().normal.picture.empty());
  EXPECT_EQ(none.get_looks().normal.colour, skinner::Color{});  // black
  EXPECT_TRUE(none.hit_test(Point{10, 40}));
  // The button starts at (10, 40) and is 40 x 20, so (49, 59) is its last pixel; x = 50 is already
  // outside, as the right edge is exclusive.
  EXPECT_TRUE(none.hit_test(Point{49, 59}));
  EXPECT_FALSE(none.hit_test(Point{50, 59}));
}

TEST_F(PocketButtonsTest, ClicksComeFromPointerEnterAndCommandButNeverWhileDisabled) {
  open();
  struct Case {
    const char* what;
    std::function<void()> act;
    Journal events;
  };
  ControlButton& plain = button(L"btnPlain");
  ControlButton& off = button(L"btnOff");
  // This point only has to lie off btnPlain; it is given in screen coordinates, as the driver's
  // pointer calls expect.
  const gfx::Point outside = centre_of(button(L"btnLower")) + gfx::Point{0, 60};
  const std::vector<Case> cases = {
      {"a tap", [&] { driver.tap(centre_of(plain)); }, {L"click btnPlain"}},
      {"a tap that slides off and is released outside",
       [&] {
         driver.pointer_down(centre_of(plain));
         driver.pointer_move(outside);
         driver.pointer_up(outside);
       },
       {}},
      {"Enter on the focused button",
       [&] {
         // The key goes through the form, which hands it to the focused control, so the focus has
         // to be set first.
         plain.set_focus();
         form->on_key_down(skinner::key::enter);
         form->on_key_up(skinner::key::enter);
       },
       {L"click btnPlain"}},
      {"Enter released after the focus moved on",
       [&] {
         plain.set_focus();
         form->on_key_down(skinner::key::enter);
         // The press and the release now reach different buttons. Neither sees the pair, so
         // neither clicks: btnPlain misses the release and btnClose never had the press.
         button(L"btnClose").set_focus();
         form->on_key_up(skinner::key::enter);
       },
       {}},
      {"a command of its name", [&] { plain.on_command(L"btnPlain"); }, {L"click btnPlain"}},
      {"a command of another name: not passed on", [&] { plain.on_command(L"btnOther"); }, {}},
      {"a tap on a disabled button", [&] { driver.tap(centre_of(off)); }, {}},
      {"Enter on a disabled button",
       [&] {
         // The keys are sent straight to the button, not through the form, so the button's own
         // refusal is tested whatever has the focus.
         off.on_key_down(skinner::key::enter);
         off.on_key_up(skinner::key::enter);
       },
       {}},
      {"a command to a disabled button", [&] { off.on_command(L"btnOff"); }, {}},
  };
  for (const Case& c : cases) {
    c.act();
    driver.run_until_idle();
    // Each case is compared with its own events alone, which works because events() empties the
    // journal as it returns it. A click left over from one case would otherwise show up in the
    // next.
    EXPECT_EQ(events(), c.events) << c.what;
  }
}

TEST_F(PocketButtonsTest, TheLookFollowsTheStateAndTransparentCornersAreNotHit) {
  open();
  ControlButton& plain = button(L"btnPlain");
  const auto& looks = plain.get_looks();
  // Looks are compared by address, not by content: current_look() refers to one of the members of
  // get_looks(). Keep `looks` a reference, since a copy would have other addresses and every
  // comparison would fail.
  EXPECT_EQ(&plain.current_look(), &looks.normal);
  driver.pointer_move(centre_of(plain));
  driver.run_until_idle();
  EXPECT_EQ(&plain.current_look(), &looks.highlighted);
  driver.pointer_down(centre_of(plain));
  driver.run_until_idle();
  EXPECT_EQ(&plain.current_look(), &looks.pressed);
  // Disabling does not end the press. The button still counts as held by the pointer, and the
  // later release must produce no click.
  plain.set_enabled(false);  // disabled wins, even while pressed
  EXPECT_EQ(&plain.current_look(), &looks.disabled);
  EXPECT_TRUE(plain.pressed_by_pointer());
  driver.pointer_up(centre_of(plain));
  driver.run_until_idle();
  EXPECT_EQ(events(), Journal{});

  // The normal picture's mask leaves its 3 x 3 corners transparent (scaled to the button).
  plain.set_enabled(true);
  // Hit testing uses the current look, so the pointer is moved away to bring back the normal
  // picture, whose mask is the one examined below.
  driver.pointer_move(centre_of(button(L"btnLower")));  // no longer highlighted
  driver.run_until_idle();
  const Point p = plain.position(), s = plain.size();
  EXPECT_FALSE(plain.hit_test(p));
  // The last pixel inside the button, at its bottom right corner.
  EXPECT_FALSE(plain.hit_test(p + s - Point{1, 1}));
  EXPECT_TRUE(plain.hit_test(p + Point{s.x / 2, 0}));
  EXPECT_TRUE(plain.hit_test(p + Point{s.x / 2, s.y / 2}));
}

TEST_F(PocketButtonsTest, CaptionAndCloseActOnTheFormsWindow) {
  open();
  ControlButton& caption = button(L"capTitle");
  EXPECT_EQ(pw::get_window_text(form->window()), L"Buttons and menus");
  // The window text is changed behind the caption's back, so a later write by the caption would be
  // visible. Setting the same text must leave "elsewhere" in place; only a real change reaches the
  // window.
  pw::set_window_text(form->window(), L"elsewhere");
  caption.set_text(L"Buttons and menus");  // unchanged: the behaviour is not told
  EXPECT_EQ(pw::get_window_text(form->window()), L"elsewhere");
  caption.set_text(L"Renamed");
  EXPECT_EQ(pw::get_window_text(form->window()), L"Renamed");
  EXPECT_FALSE(caption.hit_test(caption.position() + Point{5, 5}));  // the caption is not painted

  // The recorder must exist before the tap, because it can only count messages logged during its
  // lifetime.
  LogRecorder log;
  driver.tap(centre_of(button(L"btnClose")));
  driver.run_until_idle();
  // The owner hears of the click even though the button also closes the form by itself.
  EXPECT_EQ(events(), (Journal{L"click btnClose"}));
  EXPECT_EQ(log.count(L"ControlButtonImplClosePocket WM_CLOSE sent\n"), 1);
  EXPECT_FALSE(pw::is_visible(form->window()));
}

// ---- Behaviours by action and device ----------------------------------------------------------

std::string behaviour_of(const ControlButton& b) {
  // Describes a behaviour as its name, then one digit each for shown and focusable, then the menu
  // placement in quotes if it has one. "Menu5Pocket 11 '#smartphone_menu#'" is a shown, focusable
  // button with a menu entry; "none" means that the button has no behaviour object.
  const skinner::ControlButtonImpl* impl = b.behaviour();
  if (!impl) return "none";
  std::string name;
  // A dynamic_cast also accepts subclasses, so a class has to be tried before any class it derives
  // from. The plain base is matched by exact type instead, since every behaviour would pass a cast
  // to it. A class not listed here yields "?", which makes the comparison fail visibly.
  if (dynamic_cast<const skinner::ControlButtonCloseSmartphone*>(impl)) name = "CloseSmartphone";
  else if (dynamic_cast<const skinner::ControlButtonImplMenuSmartphone*>(impl)) name = "MenuSmartphone";
  else if (dynamic_cast<const skinner::ControlButtonImplMenu5PocketOK*>(impl)) name = "Menu5PocketOK";
  else if (dynamic_cast<const skinner::ControlButtonImplMenu5Pocket*>(impl)) name = "Menu5Pocket";
  else if (dynamic_cast<const skinner::ControlButtonImplOKPocket*>(impl)) name = "OKPocket";
  else if (dynamic_cast<const skinner::ControlButtonImplClosePocket*>(impl)) name = "ClosePocket";
  else if (dynamic_cast<const skinner::ControlButtonImplCaptionSmartphone*>(impl)) name = "CaptionSmartphone";
  else if (dynamic_cast<const skinner::ControlButtonImplCaptionPocket*>(impl)) name = "CaptionPocket";
  else if (typeid(*impl) == typeid(skinner::ControlButtonImpl)) name = "Base";
  else name = "?";
  name += std::string(" ") + (impl->shown() ? "1" : "0") + (impl->focusable() ? "1" : "0");
  // The quotes depend on the object being a menu entry, not on the placement having text, so an
  // entry with an empty placement still ends in ''.
  if (const auto* entry = dynamic_cast<const skinner::ButtonMenuEntry*>(impl))
    name += " '" + platform::text::to_utf8(entry->placement()) + "'";
  return name;
}

// The order is part of the test: expected lists are matched by position, and BUTTON_OK is looked
// up as index 14. A word added or moved here needs the same change in the lists of all devices.
const char* const action_words[] = {"NOTHING", "CAPTION", "BORDER_LEFT", "BORDER_RIGHT", "BORDER_BOTTOM",
                                    "BORDER_TOP", "CORNER_BOTTOM_LEFT", "CORNER_BOTTOM_RIGHT", "CORNER_TOP_LEFT",
                                    "CORNER_TOP_RIGHT", "BUTTON_CLOSE", "BUTTON_MINIMIZE", "BUTTON_MAXIMIZE",
                                    "BUTTON_SYSMENU", "BUTTON_OK", "BUTTON_CANCEL"};

// One button per action word, and a plain one that does not want the focus.
std::string actions_skin() {
  std::string xml = "<skin name=\"Actions\"><resolution width=\"240\" height=\"320\"/><form name=\"F\">"
                    "<int key=\"StartPosition\">3</int><pair key=\"Size\" x=\"100\" y=\"100\"/>";
  // Each button is named after its action word, so the test can find it again by that word.
  for (const char* word : action_words)
    xml += std::string("<control name=\"") + word + "\" type=\"Button\"><string key=\"Action\">" + word +
           "</string><pair key=\"Size\" x=\"10\" y=\"10\"/></control>";
  xml += "<control name=\"unfocused\" type=\"Button\"><int key=\"WantFocus\">0</int></control>";
  xml += "<control name=\"MenuMain\" type=\"Custom\"/></form></skin>";
  return xml;
}

// One device with the strings that behaviour_of should give on it: 17 in all, 16 for the action
// words and one for "unfocused".
struct DeviceCase {
  const char* name;
  pw::Config config;
  // Expected behaviour for each action word in order, then for "unfocused".
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeviceCase. Without it a parameter would be printed as raw bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class ButtonBehaviourTest : public ButtonsFormTest, public ::testing::WithParamInterface<DeviceCase> {
 protected:
  // GetParam() is static, so it can already be used here, before the parameter base class has been
  // constructed.
  ButtonBehaviourTest() : ButtonsFormTest(GetParam().config) {}
};

TEST_P(ButtonBehaviourTest, EachActionGetsItsBehaviour) {
  // The host's flag has to agree with the simulated device before the form loads, since the
  // behaviours are chosen during loading.
  host.smartphone = GetParam().config.is_smartphone();
  use_skin(actions_skin());
  skinner::Form f(nullptr, *properties, L"F", &owner);
  // Made in code before the load, as the skin lists "MenuMain" with the type "Custom". Being
  // declared after the form, it is also destroyed before it.
  skinner::ControlMenuMain marker(f);
  f.load();
  driver.run_until_idle();
  std::vector<std::string> got;
  for (const char* word : action_words)
    got.push_back(behaviour_of(dynamic_cast<ControlButton&>(*f.find_control(platform::text::from_utf8(word)))));
  got.push_back(behaviour_of(dynamic_cast<ControlButton&>(*f.find_control(L"unfocused"))));
  // Whole lists are compared, so a missing or extra button fails as well as a wrong behaviour.
  EXPECT_EQ(got, GetParam().expected);
  // The OK behaviours of a Pocket PC show the done button; nothing else does.
  const bool done = GetParam().expected[14].find("PocketOK") != std::string::npos ||
                    GetParam().expected[14].find("OKPocket") != std::string::npos;
  // Both names are needed above: "Menu5PocketOK" contains "PocketOK", while "OKPocket" does not.
  // The Smartphone's "MenuSmartphone" contains neither, so no done button is expected there.
  EXPECT_EQ(!driver.done_button().empty(), done);
  // A focusable button wants the focus only while its behaviour lets it.
  auto& sys = dynamic_cast<ControlButton&>(*f.find_control(L"BUTTON_SYSMENU"));
  // BUTTON_SYSMENU is "none" on all three devices; without a behaviour the button neither takes
  // the focus nor is hit.
  EXPECT_FALSE(sys.want_focus());
  EXPECT_FALSE(sys.hit_test(Point{0, 0}));
}

// Repeats one string for the eight BORDER and CORNER words, which stand together at indexes 2 to
// 9.
const std::vector<std::string> frame_pieces(int n, const std::string& what) { return std::vector<std::string>(n, what); }

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each list is 2 + 8 + 7 = 17 strings. On a Pocket PC "unfocused" still reads "Base 11", because
// the last digit comes from the behaviour and not from "WantFocus". On the Smartphone "WantFocus"
// decides the behaviour itself: the NOTHING button becomes a menu entry, while "unfocused" stays
// an ordinary shown button. The lambda's result ends up in the test name, so the device names must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Devices, ButtonBehaviourTest,
    ::testing::Values(
        DeviceCase{"PocketSoftKeys", pw::Config::pocket_pc(5),
                   concat({{"Base 11", "CaptionPocket 00"}, frame_pieces(8, "Base 00"),
                           {"ClosePocket 11", "Base 11", "Base 11", "none", "Menu5PocketOK 00 '#smartphone_ok#'",
                            "Menu5Pocket 11 '#smartphone_menu#'", "Base 11"}})},
        DeviceCase{"PocketToolbar", pw::Config::pocket_pc(4),
                   concat({{"Base 11", "CaptionPocket 00"}, frame_pieces(8, "Base 00"),
                           {"ClosePocket 11", "Base 11", "Base 11", "none", "OKPocket 00", "Base 11", "Base 11"}})},
        DeviceCase{"Smartphone", pw::Config::smartphone().with_screen(240, 320),
                   concat({{"MenuSmartphone 00 ''", "CaptionSmartphone 00"}, frame_pieces(8, "Base 00"),
                           {"CloseSmartphone 00 ''", "Base 00", "Base 00", "none",
                            "MenuSmartphone 00 '#smartphone_ok#'", "MenuSmartphone 00 '#smartphone_menu#'",
                            "Base 10"}})}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

class SmartphoneButtonsTest : public ButtonsFormTest {
 protected:
  SmartphoneButtonsTest() : ButtonsFormTest(pw::Config::smartphone().with_screen(240, 320)) {}
  // Counts the menu items whose command is the given button name; the result of the comparison is
  // added as 0 or 1.
  int entries_named(const std::wstring& name) {
    int n = 0;
    for (auto* item : form->menu_manager().items()) n += item->describe().command == name;
    return n;
  }
};

TEST_F(SmartphoneButtonsTest, ALoadReplacesTheBehaviourAndItsMenuEntry) {
  open();
  ControlButton& cancel = button(L"btnCancel");
  EXPECT_EQ(entries_named(L"btnCancel"), 1);
  // A second load builds a new behaviour. If the old one left its entry behind, the count would be
  // 2.
  cancel.load();  // the old entry leaves before the new one joins
  EXPECT_EQ(entries_named(L"btnCancel"), 1);
  // Visibility governs the entry as well: hiding the button withdraws it from the menu, and
  // showing it adds exactly one again.
  cancel.set_visible(false);
  EXPECT_EQ(entries_named(L"btnCancel"), 0);
  cancel.set_visible(true);
  EXPECT_EQ(entries_named(L"btnCancel"), 1);
  // Button entries come after every menu control of an ordinary priority.
  EXPECT_EQ(form->menu_manager().items().back()->priority(), cancel.z_order() + skinner::button_entry_priority);
}

TEST_F(SmartphoneButtonsTest, ARenamedOkButtonRelabelsTheLeftKey) {
  open();
  button(L"btnOk").set_text(L"Done");
  // The bar is relabelled only once pending messages have been handled, so the check has to wait
  // for them.
  pump();
  EXPECT_EQ(pw::bar_button(bar(), 0)->text, L"Done");
  (void)events();
  button(L"btnOk").set_enabled(false);  // the key is still labelled, but clicks nothing
  // Soft keys are numbered from 1 and bar buttons from 0, so this is the key whose label was read
  // as bar button 0.
  driver.soft_key(1);
  driver.run_until_idle();
  EXPECT_EQ(events(), Journal{});
}

}  // namespace
}  // namespace montaro::testing
