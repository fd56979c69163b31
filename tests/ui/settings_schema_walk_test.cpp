// The program's own settings in the settings tree of the program's dialog skin, driven as a user
// drives it: every visible setting has its row, and every leaf is tapped, edited with the keys,
// committed with Enter and checked for its stored, normalised value; Escape then leaves it alone.
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/Path.h"
#include "base/Text.h"
#include "tests/document/ProgramFolder.h"
#include "tests/ui/SettingsTesting.h"
#include "ui/widgets/UniversalSettings.h"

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

std::string text(const std::wstring& w) { return platform::text::to_utf8(w); }

struct Device {
  const char* name;
  pw::Config config;
};

// On both device kinds: their keys reach the forms by different routes.
class SchemaWalkTest : public FormTest, public ::testing::WithParamInterface<Device> {
 protected:
  SchemaWalkTest() : FormTest(GetParam().config) {
    std::filesystem::copy_file(program / "English.lng", program / "Deutsch.lng");
    for (const char* skin : {"main", "night"}) {
      std::filesystem::create_directories(program / "skins" / skin);
      const auto image = compile_skin(R"(<skin name="Montaro"><form name="Main"/></skin>)");
      std::ofstream(program / "skins" / skin / (std::string(skin) + ".skin"), std::ios::binary)
          .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    settings = std::make_unique<Settings>(L"%app_path%/settings", std::make_unique<IOControlFactory>());
    branch = settings.get();
    skinner::register_skin_control_type(L"SettingsTree", [this](skinner::Container& owner, const std::wstring& name) {
      return std::make_unique<ControlUniversalSettings>(*branch, factory, owner, name, skinner::Control::from_skin);
    });
  }
  ~SchemaWalkTest() override {
    form.reset();
    skinner::register_skin_control_type(L"SettingsTree", {});
  }

  void open_page() {
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create(host, L"%app_path%/skins/settings/settings.skin", host.screen);
    ASSERT_TRUE(properties && properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"PageGeneral", &owner);
    form->load();
    tree = dynamic_cast<ControlUniversalSettings*>(form->find_control(L"SettingsTree"));
    ASSERT_NE(tree, nullptr);
  }
  // Runs the steps in the page's modal run, each once the loop has handled what came before.
  void run(const std::vector<std::function<void()>>& steps) {
    for (const auto& s : steps) driver.step(s);
    driver.step([this] { form->close(); });
    form->show_modal();
  }

  static void expand_all(skinner::TreeNode& node) {
    for (const auto& child : node.children()) {
      child->set_expanded(true);
      expand_all(*child);
    }
  }
  std::int32_t row_of(const std::wstring& path) {
    for (std::int32_t r = 0; r < tree->row_count(); ++r)
      if (path_of(*tree->settings_node_at_row(r)->setting()) == path) return r;
    ADD_FAILURE() << "no row for " << text(path);
    return 0;
  }
  std::wstring path_of(const SettingNode& node) {
    std::function<bool(const SettingNode&, const std::wstring&, std::wstring&)> find =
        [&](const SettingNode& at, const std::wstring& prefix, std::wstring& out) {
          for (const SettingNode& child : at.children()) {
            const std::wstring p = prefix.empty() ? child.name() : prefix + L"/" + child.name();
            if (&child == &node) return out = p, true;
            if (find(child, p, out)) return true;
          }
          return false;
        };
    std::wstring out;
    find(*branch, L"", out);
    return out;
  }
  SettingNode& at(const std::wstring& path) {
    SettingNode* node = branch;
    std::wstring head, rest = path;
    while (liba::split_at(rest, L"/", head, rest)) node = &(*node)[head];
    return (*node)[rest];
  }
  // Scrolls the row into view and taps its value cell.
  void tap_value(std::int32_t row) {
    tree->set_top_row(row);
    const auto& offsets = tree->column_offsets();
    const std::int32_t h = tree->row_height(row);
    const Point p = tree->painter().position() +
                    Point{(offsets[1] + offsets[2]) / 2, (row - tree->get_top_row()) * h + h / 2};
    driver.tap(pw::client_to_screen(form->window(), p));
  }
  std::wstring expanded(const std::wstring& stored) { return liba::expand_path(stored); }

  ProgramFolder program;
  std::unique_ptr<Settings> settings;
  SettingNode* branch = nullptr;
  IOControlFactory factory;
  OwnerRecorder owner;
  std::unique_ptr<skinner::Form> form;
  ControlUniversalSettings* tree = nullptr;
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
      const std::string what = text(leaf.path);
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
          << what << ": " << text(editor->get_value());
      for (int i = 0; i < std::abs(leaf.moves); ++i) driver.key(leaf.moves > 0 ? pw::vk::down : pw::vk::up);
      driver.key(pw::vk::enter);
    });
    steps.push_back([this, &leaf] {
      const std::string what = text(leaf.path);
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
      const std::string what = text(leaf.path);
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
      EXPECT_EQ(at(L"Name").value(), c.stored) << text(c.typed);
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
