// Power management and help: the display goes off after the idle interval only while the form is
// in front and comes back at the next tap or key; a Smartphone never switches it; help requests
// open the topic's page in the program's help folder.
#include <gtest/gtest.h>

#include "platform/desktop/Opener.h"
#include "platform/fs/ModulePath.h"
#include "platform/text/Text.h"
#include "platform/window/Window.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WidgetTesting.h"
#include "ui/Power.h"

namespace montaro::testing {
namespace {

// Other is there to be brought to the front while the power manager watches F.
const char* const power_skin = R"(
<skin name="Power">
  <resolution width="240" height="320"/>
  <form name="F"><int key="StartPosition">3</int><pair key="Size" x="200" y="200"/></form>
  <form name="Other"><int key="StartPosition">3</int><pair key="Size" x="100" y="100"/></form>
</skin>)";

// Each test creates the power manager itself, since the moment of its creation and removal is part
// of what is tested.
class PowerTest : public WidgetFormTest {
 protected:
  explicit PowerTest(const pw::Config& config = pw::Config::pocket_pc(5)) : WidgetFormTest(config) {}
  void SetUp() override { open(power_skin, [](skinner::Form&) {}); }
  // The manager was built on the form and has to be released before it.
  void widgets_gone() override { power.reset(); }
  // Lets whole seconds pass, a timer tick at a time.
  void seconds(int n) {
    for (int i = 0; i < n; ++i) {
      driver.advance(1000);
      driver.run_until_idle();
    }
  }
  std::unique_ptr<skinner::PowerManager> power;
};

TEST_F(PowerTest, TheDisplayGoesOffAfterTheIdleIntervalAndOnAtTheNextTap) {
  power = std::make_unique<skinner::PowerManager>(*form);
  power->set_interval(60);
  // The display must be on at the start, or finding it off later would prove nothing.
  ASSERT_TRUE(pw::get_display_power());
  seconds(30);
  driver.key(pw::vk::down);  // a key press restarts the idle time
  driver.run_until_idle();
  // By now 89 seconds have passed in all, more than the interval of 60, but only 59 since the key.
  // Two more make 61 and switch the display off.
  seconds(59);
  EXPECT_TRUE(pw::get_display_power());
  seconds(2);
  EXPECT_FALSE(pw::get_display_power());
  // The manager's own record has to agree with the state of the platform.
  EXPECT_FALSE(power->impl().is_display_on());
  press(screen(Point{10, 10}));
  release(screen(Point{10, 10}));
  EXPECT_TRUE(pw::get_display_power());
}

TEST_F(PowerTest, NoIntervalOrAnotherWindowInFrontKeepsTheDisplayOn) {
  power = std::make_unique<skinner::PowerManager>(*form);
  // No interval has been set yet, and without one no idle time is long enough.
  seconds(120);  // interval 0
  EXPECT_TRUE(pw::get_display_power());
  power->set_interval(5);
  skinner::Form other(nullptr, *properties, L"Other", &owner);
  other.load();
  driver.run_until_idle();
  // Asserted, because the rest of the test means nothing if the other form did not come to the
  // front.
  ASSERT_TRUE(pw::set_foreground_window(other.window()));
  driver.run_until_idle();
  // Four times the interval, so the display would be off if the watched form were still in front.
  seconds(20);
  EXPECT_TRUE(pw::get_display_power());
}

TEST_F(PowerTest, AGoneManagerLeavesTheWindowAlone) {
  power = std::make_unique<skinner::PowerManager>(*form);
  power->set_interval(1);
  // Destruction has to end the watching: five idle seconds against an interval of one would
  // otherwise switch the display off.
  power.reset();
  seconds(5);
  EXPECT_TRUE(pw::get_display_power());
}

// The same fixture on a Smartphone configuration.
class SmartphonePowerTest : public PowerTest {
 protected:
  SmartphonePowerTest() : PowerTest(pw::Config::smartphone()) {}
};

TEST_F(SmartphonePowerTest, ASmartphoneNeverSwitchesTheDisplay) {
  power = std::make_unique<skinner::PowerManager>(*form);
  power->set_interval(1);
  seconds(5);
  EXPECT_TRUE(pw::get_display_power());
  EXPECT_TRUE(power->impl().is_display_on());
}

class HelpTest : public PowerTest {
 protected:
  TempDir dir;
  // Needs dir, which is therefore declared first. The variable names the program file inside the
  // temporary folder, so the help folder is looked for beside it.
  ScopedEnv module{platform::fs::module_path_variable, (dir.path() / "montaro").string()};
  // Records what would be opened. The tests never pass it to the help code; it only has to exist
  // while they run.
  platform::desktop::RecordingOpener opener;
  std::string page(const char* name) { return (dir.path() / "help" / name).string(); }
};

TEST_F(HelpTest, TheHelpKeyAndShowOpenTheFormsTopicInTheHelpFolder) {
  skinner::ControlHelp help(*form, L"Montaro_help.htm");
  driver.help_key();
  driver.run_until_idle();
  EXPECT_EQ(opener.targets(), (std::vector<std::string>{page("Montaro_help.htm")}));
  // A second request for the same topic opens the page again.
  help.show();
  EXPECT_EQ(opener.targets().size(), 2u);
}

// Both kinds of slash separate folders, and only the part after the last one counts. If that part
// is empty, nothing is opened and the answer is false.
TEST_F(HelpTest, TopicsWithFoldersAreReducedToTheirFileName) {
  struct Case {
    const wchar_t* topic;
    const char* page;  // null: nothing opened
  };
  const Case cases[] = {
      {L"\\Windows\\Settings_help.htm", "Settings_help.htm"},
      {L"sub/x.htm", "x.htm"},
      {L"", nullptr},
      {L"\\Windows\\", nullptr},
  };
  for (const Case& c : cases) {
    // The opener keeps its targets across the cases, so a case that opens nothing is recognised by
    // an unchanged count.
    const std::size_t before = opener.targets().size();
    const bool opened = skinner::open_help(c.topic);
    EXPECT_EQ(opened, c.page != nullptr) << platform::text::to_utf8(c.topic);
    if (c.page) {
      EXPECT_EQ(opener.targets().back(), page(c.page));
    } else {
      EXPECT_EQ(opener.targets().size(), before);
    }
  }
}

}  // namespace
}  // namespace montaro::testing
