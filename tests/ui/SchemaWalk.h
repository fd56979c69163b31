// The settings tree of the program's dialog skin ("PageGeneral") over the program's own settings,
// driven as a user drives it: rows found by their setting's path, value cells tapped, the page run
// modally step by step. The tree's editors come from the factory the test gives.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "base/Path.h"
#include "base/Text.h"
#include "tests/document/ProgramFolder.h"
#include "tests/ui/SettingsTesting.h"
#include "ui/widgets/UniversalSettings.h"

namespace montaro::testing {

inline std::string walk_text(const std::wstring& w) { return platform::text::to_utf8(w); }

// Scrolls the tree's row into view and taps its value cell.
inline void tap_value_cell(pw::TestDriver& driver, skinner::Form& form, skinner::ControlUniversalSettings& tree,
                           std::int32_t row) {
  tree.set_top_row(row);
  const auto& offsets = tree.column_offsets();
  const std::int32_t h = tree.row_height(row);
  const Point p = tree.painter().position() +
                  Point{(offsets[1] + offsets[2]) / 2, (row - tree.get_top_row()) * h + h / 2};
  driver.tap(pw::client_to_screen(form.window(), p));
}

// The program folder gets a second language file and two main skins, so that the language and the
// skin have something to choose from.
class SchemaWalkFixture : public FormTest {
 protected:
  using ControlUniversalSettings = skinner::ControlUniversalSettings;
  using IOControlFactory = skinner::IOControlFactory;
  SchemaWalkFixture(const pw::Config& config, std::unique_ptr<IOControlFactory> tree_factory)
      : FormTest(config), factory(std::move(tree_factory)) {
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
      return std::make_unique<ControlUniversalSettings>(*branch, *factory, owner, name, skinner::Control::from_skin);
    });
  }
  ~SchemaWalkFixture() override {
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
    ADD_FAILURE() << "no row for " << walk_text(path);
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
  void tap_value(std::int32_t row) { tap_value_cell(driver, *form, *tree, row); }
  std::wstring expanded(const std::wstring& stored) { return liba::expand_path(stored); }

  ProgramFolder program;
  std::unique_ptr<Settings> settings;
  SettingNode* branch = nullptr;
  std::unique_ptr<IOControlFactory> factory;  // the tree's editors
  OwnerRecorder owner;
  std::unique_ptr<skinner::Form> form;
  ControlUniversalSettings* tree = nullptr;
};

}  // namespace montaro::testing
