// The two device kinds: the menu manager each gets, the work area, the design size without soft
// buttons, and how key presses and typed characters reach the same form on each.
#include "tests/ui/FormTesting.h"

namespace montaro::testing {
namespace {

using skinner::Form;

const char* const keys_skin = R"(
<skin name="Keys">
  <resolution width="240" height="320"/>
  <resolution width="176" height="220"/>
  <form name="Keys">
    <int key="StartPosition">3</int>
    <pair key="Size" x="176" y="180"/>
    <pair key="SizeNoButtons" x="176" y="150"/>
    <control name="first" type="Probe"><pair key="Size" x="50" y="20"/></control>
    <control name="second" type="Probe"><pair key="Position" x="0" y="30"/><pair key="Size" x="50" y="20"/></control>
  </form>
</skin>)";

struct DeviceCase {
  const char* what;
  pw::Config config;
  skinner::MenuStyle style;
  bool smartphone;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.what; }

// The form runs modally, as forms do, so that its loop merges key presses on Pocket PC; each test
// scripts what happens while it runs and closes it at the end.
class DeviceTest : public FormTest, public ::testing::WithParamInterface<DeviceCase> {
 protected:
  DeviceTest() : FormTest(GetParam().config) {}
  void SetUp() override {
    use_skin(keys_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"Keys", nullptr);
  }
  // Each action runs once the loop has handled everything before it.
  void run(std::vector<std::function<void()>> actions) {
    driver.step([this] { take(); });
    for (auto& a : actions) driver.step(std::move(a));
    driver.step([this] { form->close(); });
    form->show_modal();
  }
  std::unique_ptr<Form> form;
};

TEST_P(DeviceTest, MenuManagerChoiceAndDesignSizeFollowTheDevice) {
  run({});
  EXPECT_EQ(skinner::is_smartphone(), GetParam().smartphone);
  EXPECT_EQ(form->impl().menu_style(), GetParam().style);
  EXPECT_EQ(skinner::choose_menu_style(), GetParam().style);
  EXPECT_EQ(skinner::uses_toolbar_menu(), GetParam().style == skinner::MenuStyle::pocket_toolbar);
  EXPECT_EQ(form->design_size(), GetParam().smartphone ? (Point{176, 150}) : (Point{176, 180}));
  EXPECT_EQ((pw::get_style(form->window()) & pw::WS_SYSMENU) != 0, !GetParam().smartphone);
}

TEST_P(DeviceTest, AKeyPressWithItsCharacter) {
  Journal seen;
  run({[&] {
         probe(*form, L"first").accept_chars = true;
         driver.key('A', L"a");
       },
       [&] { seen = take(L"first:"); }});
  if (GetParam().smartphone)
    // Key down and character arrive apart; the key up follows.
    EXPECT_EQ(seen, (Journal{L"first:key 20", L"first:char a", L"first:keyup 20"}));
  else
    // One merged press: the control took the character, so no key down follows.
    EXPECT_EQ(seen, (Journal{L"first:char a", L"first:keyup 20"}));
}

TEST_P(DeviceTest, EnterAndTabGiveOneKeyDownEach) {
  Journal seen;
  std::wstring focused;
  run({[&] { driver.key(pw::vk::enter); },
       [&] {
         seen = take(L"first:key ");
         driver.key(pw::vk::tab);
       },
       [&] { focused = form->focused() ? form->focused()->name() : L"-"; }});
  EXPECT_EQ(seen, (Journal{L"first:key 9"}));
  EXPECT_EQ(focused, L"second");
}

TEST_P(DeviceTest, TypedPunctuationThatNoControlTakesMovesNothing) {
  Journal seen;
  std::wstring focused;
  run({[&] {
         driver.type(L"(");
         driver.type(std::wstring(1, L'\b'));
       },
       [&] {
         seen = take(L"first:");
         focused = form->focused()->name();
       }});
  EXPECT_EQ(focused, L"first");
  if (GetParam().smartphone)
    EXPECT_EQ(seen, (Journal{L"first:char ("}));  // a character below 32 is not typed text there
  else
    // '(' shares its number with the Down key: it arrives as no key. Backspace from the input
    // panel is a character only and still arrives as the Backspace key.
    EXPECT_EQ(seen, (Journal{L"first:char (", L"first:key 0", L"first:key 11"}));
}

const DeviceCase device_cases[] = {
    {"pocketpc", pw::Config::pocket_pc(5), skinner::MenuStyle::pocket_soft_keys, false},
    {"pocketpc_toolbar", pw::Config::pocket_pc(4), skinner::MenuStyle::pocket_toolbar, false},
    {"smartphone", pw::Config::smartphone(), skinner::MenuStyle::smartphone, true},
};
INSTANTIATE_TEST_SUITE_P(Devices, DeviceTest, ::testing::ValuesIn(device_cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(WorkArea, BarHeightsByScreenWidthWithAndWithoutPanelInformation) {
  struct Case {
    pw::Config config;
    Point origin, size;
  };
  const Case cases[] = {
      // Smartphones answer no input-panel information: the table by width.
      {pw::Config::smartphone().with_screen(176, 220), {0, 20}, {176, 180}},
      {pw::Config::smartphone().with_screen(240, 320), {0, 27}, {240, 266}},
      {pw::Config::smartphone().with_screen(352, 416), {0, 40}, {352, 336}},
      {pw::Config::smartphone().with_screen(480, 640), {0, 54}, {480, 532}},
      {pw::Config::smartphone().with_screen(320, 240), {0, 0}, {320, 240}},
      // A Pocket PC has it: 52 at 480 and 640 wide, else 26.
      {pw::Config::pocket_pc().with_screen(240, 320), {0, 26}, {240, 268}},
      {pw::Config::pocket_pc().with_screen(480, 640), {0, 52}, {480, 536}},
      {pw::Config::pocket_pc().with_screen(640, 480), {0, 52}, {640, 376}},
  };
  for (const auto& c : cases) {
    pw::TestDriver driver(c.config);
    const auto area = skinner::get_work_area(true);
    EXPECT_EQ(area.origin, c.origin) << c.config.screen.width;
    EXPECT_EQ(area.size, c.size) << c.config.screen.width;
  }
}

TEST(WorkArea, TheRaisedInputPanelShortensItOnlyWhenAskedTo) {
  pw::TestDriver driver(pw::Config::pocket_pc());
  pw::register_class(pw::ClassInfo{L"Plain", 0, {}});
  pw::CreateParams p;
  p.class_name = L"Plain";
  p.style = pw::WS_VISIBLE;
  const pw::Hwnd hwnd = pw::create_window(p);
  ASSERT_TRUE(pw::set_input_panel(hwnd, true));
  const auto info = pw::input_panel_info();
  ASSERT_TRUE(info && info->up);
  EXPECT_EQ(skinner::get_work_area(true).size, (Point{info->visible_desktop.right, info->visible_desktop.bottom - 26}));
  EXPECT_EQ(skinner::get_work_area(false).size, (Point{240, 268}));
}

}  // namespace
}  // namespace montaro::testing
