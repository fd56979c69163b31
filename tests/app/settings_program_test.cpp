// The settings dialog of the running program on every device kind: "menuSettings" opens it, every
// visible setting of the schema is edited through its editor in the tree (drop-downs by their
// keys, check boxes by a tap, the weight typed in the chosen units), "btnOk" closes it, and the
// main form follows: units and speedometer scale on the first page, the activity's picture, the
// chosen skin and language loaded, the filter in use, the sending entry of the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/IOControlFactoryGPS.h"
#include "app/MainForm.h"
#include "app/SettingsForm.h"
#include "base/Path.h"
#include "document/Document.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"
#include "tests/support/FileContents.h"
#include "tests/ui/SchemaWalk.h"
#include "ui/widgets/Picture.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

enum class Editor { choice, skin, toggle, typed };

struct Leaf {
  const wchar_t* path;  // names joined by '/'
  Editor editor;
  int moves;             // Down presses in the drop-down (negative: Up)
  const wchar_t* typed;  // into the edit field, over its whole text; for a skin, the one to choose
  const wchar_t* stored;  // "%app_path%" stands for the program folder
};

// Every visible leaf of the schema, in the tree's order. The program folder gets a second language
// and a second main skin, so that both have something to choose from.
const Leaf leaves[] = {
    {L"Language", Editor::choice, -1, L"", L"%app_path%/Deutsch.lng"},
    // The skins are listed in the order the folder gives them: the keys go to "night" from where
    // the list stands.
    {L"View/Skin", Editor::skin, 0, L"night", L"%app_path%/skins/night/night.skin"},
    {L"View/ShowLabels", Editor::toggle, 0, L"", L"false"},
    {L"View/ShowLabelNames", Editor::toggle, 0, L"", L"false"},
    {L"View/ShowGrid", Editor::toggle, 0, L"", L"true"},
    {L"View/ShowScale", Editor::toggle, 0, L"", L"false"},
    {L"Navigation/Units", Editor::choice, 1, L"", L"1"},
    {L"Navigation/MinSpeed", Editor::choice, 1, L"", L"2.000000"},
    {L"Navigation/MinAngle", Editor::choice, 1, L"", L"0.052360"},
    {L"Navigation/Filter", Editor::choice, -1, L"", L"FILTER_SIMPLE"},
    {L"Navigation/SpeedometerScale", Editor::choice, 1, L"", L"150.000000"},
    {L"Statistic/Activity", Editor::choice, 1, L"", L"Snowboarding"},
    {L"Statistic/Weight", Editor::typed, 0, L"150", L"68.038856"},  // pounds: the units are nautical now
    {L"SMS/Period", Editor::choice, 1, L"", L"60"},
    {L"SMS/SMSReceive", Editor::choice, 2, L"", L"300"},
    {L"SMS/AcceptAll", Editor::toggle, 0, L"", L"true"},
    {L"Power/DisplayOff", Editor::choice, -1, L"", L"30"},
};

class SettingsProgramTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  SettingsProgramTest() : app(GetParam().config) {
    // A second language whose menu text differs, and a second main skin.
    const std::string english = read_file(app.folder() / "English.lng");
    std::wstring text = platform::text::from_utf16le(english.substr(2));
    const std::wstring line = L"\nmenuGPS ";
    const std::size_t at_line = text.find(line);
    EXPECT_NE(at_line, std::wstring::npos);
    if (at_line != std::wstring::npos) text.insert(at_line + line.size(), german_gps);
    write_file(app.folder() / "Deutsch.lng", english.substr(0, 2) + platform::text::to_utf16le(text));
    fs::create_directories(app.folder() / "skins" / "night");
    for (const auto& entry : fs::directory_iterator(app.folder() / "skins" / "main"))
      fs::copy(entry.path(), app.folder() / "skins" / "night" /
                                 (entry.path().filename() == "main.skin" ? fs::path("night.skin") : entry.path().filename()));
  }

  static constexpr const wchar_t* german_gps = L"GPS-Empfänger: ";

  static SettingNode& at(const std::wstring& path) {
    SettingNode* node = &Document::instance()->settings();
    std::wstring head, rest = path;
    while (liba::split_at(rest, L"/", head, rest)) node = &(*node)[head];
    return (*node)[rest];
  }
  static skinner::ControlUniversalSettings* tree() {
    return AppDriver::find_as<skinner::ControlUniversalSettings>(L"SettingsForm", L"SettingsTree");
  }
  static std::int32_t row_of(const std::wstring& path) {
    skinner::ControlUniversalSettings* t = tree();
    const SettingNode& node = at(path);
    for (std::int32_t r = 0; t && r < t->row_count(); ++r)
      if (t->settings_node_at_row(r)->setting() == &node) return r;
    ADD_FAILURE() << "no row for " << walk_text(path);
    return 0;
  }

  AppDriver app;
  std::unique_ptr<FakeReceiver> receiver;
};

TEST_P(SettingsProgramTest, EveryVisibleSettingIsEditedThroughItsEditorAndTheMainFormFollows) {
  app.write_registry(L"COM0:", 9600);
  receiver = std::make_unique<FakeReceiver>(L"COM0:", 9600);
  receiver->set_speed_knots(10);
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  const std::wstring kmh = app.ui([] { return Document::instance()->format_speed(10 * 1852.0 / 3600.0, 1); });
  ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == kmh; }));
  const std::wstring metric_units = app.text_of(L"Main", L"spdUnits");

  app.command(L"menuSettings");
  ASSERT_TRUE(app.wait_form(L"SettingsForm"));
  app.ui([] {
    for (const auto& branch : tree()->root().children()) branch->set_expanded(true);
    tree()->set_top_row(0);
  });
  for (const Leaf& leaf : leaves) {
    SCOPED_TRACE(walk_text(leaf.path));
    app.ui([&] {
      skinner::Form* form = AppDriver::form_named(L"SettingsForm");
      tap_value_cell(app.driver(), *form, *tree(), row_of(leaf.path));
    });
    app.ui([] {});
    switch (leaf.editor) {
      case Editor::toggle:
        EXPECT_EQ(app.ui([] { return tree()->current_editor() == nullptr; }), true);
        break;
      case Editor::choice:
      case Editor::skin: {
        int moves = leaf.moves;
        if (leaf.editor == Editor::skin) {
          moves = app.ui([&] {
            auto* skin = dynamic_cast<skinner::IOComboBoxSkin*>(tree()->current_editor());
            if (!skin || !skin->box().dropdown_open()) return 0;
            const auto& items = skin->box().items;
            for (std::size_t i = 0; i < items.size(); ++i)
              if (items[i].name == leaf.typed) return static_cast<int>(i) - skin->box().get_selected();
            return 0;
          });
        } else {
          ASSERT_TRUE(app.ui([] {
            auto* choice = dynamic_cast<skinner::IOComboBox*>(tree()->current_editor());
            return choice && choice->box().dropdown_open();
          }));
        }
        ASSERT_NE(moves, 0) << "another choice to go to";
        for (int i = 0; i < std::abs(moves); ++i) app.key(moves > 0 ? pw::vk::down : pw::vk::up);
        app.key(pw::vk::enter);
        break;
      }
      case Editor::typed:
        ASSERT_TRUE(app.ui([] {
          auto* weight = dynamic_cast<IOControlWeightEdit*>(tree()->current_editor());
          if (weight) weight->edit().select_all();
          return weight != nullptr;
        }));
        app.ui([&] { app.driver().type(leaf.typed); });
        app.key(pw::vk::enter);
        break;
    }
    EXPECT_EQ(app.ui([&] { return at(leaf.path).value(); }), liba::expand_path(leaf.stored));
  }
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));

  // Skin and language as chosen are loaded.
  app.ui([] {
    auto* main = dynamic_cast<app::MainForm*>(AppDriver::form_named(L"Main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(liba::is_same_path(main->properties().skin_path(), L"%app_path%/skins/night/night.skin"));
    EXPECT_EQ(main->properties().translate_text(L"menuGPS").rfind(german_gps, 0), 0u);
    EXPECT_EQ(Document::instance()->translator().translate_text(L"menuGPS").rfind(german_gps, 0), 0u);
  });
  // Units and scale on the first page; the activity's picture from the chosen skin.
  const std::wstring knots = app.ui([] { return Document::instance()->format_speed(10 * 1852.0 / 3600.0, 1); });
  EXPECT_NE(knots, kmh);
  EXPECT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == knots; }))
      << "fixes go on through the chosen filter, shown in knots";
  EXPECT_NE(app.text_of(L"Main", L"spdUnits"), metric_units);
  EXPECT_EQ(app.text_of(L"Main", L"spd4"), L"120");
  app.ui([] {
    auto* people = AppDriver::find_as<skinner::ControlPicture>(L"Main", L"People");
    ASSERT_NE(people, nullptr);
    ASSERT_NE(people->picture().get_key(), nullptr);
    EXPECT_EQ(people->picture().get_key()->name, L"activity_snowboarding");
    EXPECT_NE(people->picture().get_key()->skin_path.find(L"night"), std::wstring::npos);
  });
  // Sending every minute: the menu offers to stop it.
  const std::vector<std::wstring> menu = app.menu_entries(L"menuMenu");
  EXPECT_NE(std::find(menu.begin(), menu.end(), L"menuCancelSendPosition"), menu.end());
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsProgramTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
