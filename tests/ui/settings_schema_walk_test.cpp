// The program's own settings in the settings tree of the program's dialog skin, driven as a user
// drives it: every visible setting has its row, and every leaf is tapped, edited with the keys,
// committed with Enter and checked for its stored, normalised value; Escape then leaves it alone.
#include "tests/ui/SchemaWalk.h"

namespace montaro::testing {
namespace {

using skinner::ControlUniversalSettings;
using skinner::IOControlFactory;

enum class Editor { choice, language, skin, toggle, none };

struct Leaf {
  std::wstring path;  // names joined by '/'
  Editor editor;
  int moves;  // Down presses in the drop-down (negative: Up)
  std::wstring stored;  // after Enter; "%app_path%" stands for the program folder
};

// Every visible leaf of assets/settings.tree. The program folder gets a second language file and
// two main skins, so that the language and the skin have something to choose from.
const Leaf leaves[] = {
    {L"Language", Editor::language, -1, L"%app_path%/Deutsch.lng"},
    {L"View/Skin", Editor::skin, 1, L"%app_path%/skins/night/night.skin"},
    {L"View/ShowLabels", Editor::toggle, 0, L"false"},
    {L"View/ShowLabelNames", Editor::toggle, 0, L"false"},
    {L"View/ShowGrid", Editor::toggle, 0, L"true"},
    {L"View/ShowScale", Editor::toggle, 0, L"false"},
    {L"Navigation/Units", Editor::choice, 1, L"1"},
    {L"Navigation/MinSpeed", Editor::choice, 1, L"2.000000"},
    {L"Navigation/MinAngle", Editor::choice, 1, L"0.052360"},
    {L"Navigation/Filter", Editor::choice, -1, L"FILTER_SIMPLE"},
    {L"Navigation/SpeedometerScale", Editor::choice, 1, L"150.000000"},
    {L"Statistic/Activity", Editor::choice, 1, L"Snowboarding"},
    {L"Statistic/Weight", Editor::none, 0, L"70.000000"},  // the program's own factory edits it
    {L"SMS/Period", Editor::choice, 1, L"60"},
    {L"SMS/SMSReceive", Editor::choice, 2, L"300"},
    {L"SMS/AcceptAll", Editor::toggle, 0, L"true"},
    {L"Power/DisplayOff", Editor::choice, -1, L"30"},
};

const std::vector<std::wstring> all_rows = {
    L"Language", L"View",      L"Skin",     L"ShowLabels", L"ShowLabelNames",   L"ShowGrid",  L"ShowScale",
    L"Navigation", L"Units",   L"MinSpeed", L"MinAngle",   L"Filter",           L"SpeedometerScale",
    L"Statistic", L"Activity", L"Weight",   L"SMS",        L"Period",           L"SMSReceive", L"AcceptAll",
    L"Power",     L"DisplayOff"};

struct Device {
  const char* name;
  pw::Config config;
};

// On both device kinds: their keys reach the forms by different routes.
class SchemaWalkTest : public SchemaWalkFixture, public ::testing::WithParamInterface<Device> {
 protected:
  SchemaWalkTest() : SchemaWalkFixture(GetParam().config, std::make_unique<IOControlFactory>()) {}
};

TEST_P(SchemaWalkTest, TheTableNamesEveryVisibleLeaf) {
  std::vector<std::wstring> visible;
  std::function<void(const SettingNode&, const std::wstring&)> walk = [&](const SettingNode& n, const std::wstring& prefix) {
    for (const SettingNode& child : n.children()) {
      if (!child.is_visible()) continue;
      const std::wstring p = prefix.empty() ? child.name() : prefix + L"/" + child.name();
      if (child.children().empty()) visible.push_back(p);
      walk(child, p);
    }
  };
  walk(*settings, L"");
  std::vector<std::wstring> listed;
  for (const Leaf& leaf : leaves) listed.push_back(leaf.path);
  EXPECT_EQ(listed, visible);
}

TEST_P(SchemaWalkTest, EveryVisibleSettingHasARowAndEveryLeafIsEditedInPlace) {
  open_page();
  expand_all(tree->root());
  std::vector<std::wstring> rows;
  for (std::int32_t r = 0; r < tree->row_count(); ++r) rows.push_back(tree->settings_node_at_row(r)->setting()->name());
  EXPECT_EQ(rows, all_rows);

  std::vector<std::function<void()>> steps;
  for (const Leaf& leaf : leaves) {
    auto before = std::make_shared<std::wstring>();
    steps.push_back([this, &leaf, before] {
      *before = at(leaf.path).value();
      tap_value(row_of(leaf.path));
    });
    steps.push_back([this, &leaf, before] {
      const std::string what = walk_text(leaf.path);
      skinner::IOControl* editor = tree->current_editor();
      auto* choice = dynamic_cast<skinner::IOComboBox*>(editor);
      auto* skin = dynamic_cast<skinner::IOComboBoxSkin*>(editor);
      switch (leaf.editor) {
        case Editor::toggle:
        case Editor::none:
          EXPECT_EQ(editor, nullptr) << what;
          EXPECT_EQ(tree->editor(), nullptr) << what;
          EXPECT_EQ(at(leaf.path).value(), leaf.stored) << what;
          return;
        case Editor::choice:
        case Editor::language:
          ASSERT_NE(choice, nullptr) << what;
          EXPECT_EQ(dynamic_cast<skinner::IOComboBoxLanguage*>(editor) != nullptr, leaf.editor == Editor::language)
              << what;
          EXPECT_TRUE(choice->box().dropdown_open()) << what;
          break;
        case Editor::skin:
          ASSERT_NE(skin, nullptr) << what;
          EXPECT_TRUE(skin->box().dropdown_open()) << what;
          break;
      }
      // The drop-down opened on the current value.
      EXPECT_TRUE(liba::is_same_path(editor->get_value(), *before) || editor->get_value() == *before)
          << what << ": " << walk_text(editor->get_value());
      for (int i = 0; i < std::abs(leaf.moves); ++i) driver.key(leaf.moves > 0 ? pw::vk::down : pw::vk::up);
      driver.key(pw::vk::enter);
    });
    steps.push_back([this, &leaf] {
      const std::string what = walk_text(leaf.path);
      EXPECT_EQ(tree->editor(), nullptr) << what;
      EXPECT_EQ(at(leaf.path).value(), expanded(leaf.stored)) << what;
      if (leaf.editor == Editor::toggle || leaf.editor == Editor::none) return;
      // Opened again and left with Escape: nothing changes.
      tap_value(row_of(leaf.path));
    });
    steps.push_back([this, &leaf] {
      if (leaf.editor == Editor::toggle || leaf.editor == Editor::none) return;
      driver.key(pw::vk::escape);
    });
    steps.push_back([this, &leaf] {
      if (leaf.editor == Editor::toggle || leaf.editor == Editor::none) return;
      const std::string what = walk_text(leaf.path);
      EXPECT_EQ(tree->editor(), nullptr) << what;
      EXPECT_EQ(at(leaf.path).value(), expanded(leaf.stored)) << what << " after Escape";
    });
  }
  run(steps);
}

TEST_P(SchemaWalkTest, AnEditSettingIsTypedIntoAndCommittedOrCancelledByKeys) {
  auto own = settings_of(LR"(<Tree><Node name="Name" type="Edit" default="Rider"/></Tree>)", L"",
                         std::make_unique<IOControlFactory>());
  branch = own.get();
  open_page();
  struct Case {
    std::wstring typed;  // after clearing the field
    unsigned end;
    std::wstring stored;
  };
  const Case cases[] = {
      {L"Ann", pw::vk::enter, L"Ann"},
      {L"Bob", pw::vk::escape, L"Ann"},
      {L"", pw::vk::enter, L"Rider"},  // empty: the default
  };
  std::vector<std::function<void()>> steps;
  for (const Case& c : cases) {
    steps.push_back([this] { tap_value(0); });
    steps.push_back([this, &c] {
      auto* edit = dynamic_cast<skinner::IOEdit*>(tree->current_editor());
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->edit().get_text(), at(L"Name").value());
      edit->edit().set_text(L"");
      if (!c.typed.empty()) driver.type(c.typed);
    });
    steps.push_back([this, &c] { driver.key(c.end); });
    steps.push_back([this, &c] {
      EXPECT_EQ(tree->editor(), nullptr);
      EXPECT_EQ(at(L"Name").value(), c.stored) << walk_text(c.typed);
    });
  }
  run(steps);
}

INSTANTIATE_TEST_SUITE_P(Devices, SchemaWalkTest,
                         ::testing::Values(Device{"PocketPC", pw::Config::pocket_pc()},
                                           Device{"Smartphone", pw::Config::smartphone()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace montaro::testing
