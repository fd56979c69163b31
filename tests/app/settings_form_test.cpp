// The settings dialog over the program folder's own dialog skin, language and settings, run
// modally on each device kind: the General page edits a setting in place through the program's
// editors, the About page shows the product's name and version, a click on another button leaves
// the dialog open and "btnOk" closes it; the settings change only in memory. Both pages are
// compared with goldens.
#include "app/SettingsForm.h"

#include <filesystem>
#include <functional>

#include "document/Document.h"
#include "tests/app/DialogTesting.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/FileContents.h"
#include "tests/support/Golden.h"
#include "tests/support/SkinPainting.h"
#include "tests/ui/SchemaWalk.h"
#include "ui/LanguageTranslator.h"
#include "ui/MenuBars.h"
#include "ui/Power.h"
#include "ui/WindowSkinHost.h"

namespace montaro::testing {
namespace {

class SettingsFormTest : public FormTest, public ::testing::WithParamInterface<Device> {
 protected:
  SettingsFormTest() : FormTest(GetParam().config) {
    register_every_widget_type();
    skinner::install_menu_managers();
    document = std::make_unique<Document>(skin_host, std::make_unique<IOControlFactoryGPS>());
  }
  ~SettingsFormTest() override {
    form.reset();
    document.reset();
  }

  SettingNode& weight() { return document->settings()[L"Statistic"][L"Weight"]; }
  std::int32_t row_of(const SettingNode& setting) {
    skinner::ControlUniversalSettings& tree = form->general().tree();
    for (std::int32_t r = 0; r < tree.row_count(); ++r)
      if (tree.settings_node_at_row(r)->setting() == &setting) return r;
    ADD_FAILURE() << "no row for the setting";
    return 0;
  }
  void tap_value(std::int32_t row) { tap_value_cell(driver, *form, form->general().tree(), row); }
  platform::gfx::Surface shown() { return shown_screen(driver); }
  std::string golden(const char* page) const {
    return std::string("tests/app/golden/settings-") + page + "-" + GetParam().name + ".png";
  }

  ProgramFolder program;
  LanguageSkinHost skin_host;
  std::unique_ptr<Document> document;
  std::unique_ptr<app::SettingsForm> form;
};

TEST_P(SettingsFormTest, TheGeneralPageEditsTheAboutPageTellsAndOkCloses) {
  const std::filesystem::path values = program / "settings.ini";
  const bool had_values = std::filesystem::exists(values);
  const std::string values_before = had_values ? read_file(values) : std::string();
  document->settings()[L"Navigation"][L"Units"].set(L"1");  // pounds

  form = std::make_unique<app::SettingsForm>(nullptr, document->translator());
  form->load();
  bool closed_early = false;
  driver.step([&] {
    // The General page is shown first, its tree over the whole settings store.
    EXPECT_TRUE(form->general().is_visible());
    EXPECT_FALSE(form->about().is_visible());
    for (const auto& child : form->general().tree().root().children()) child->set_expanded(true);
    form->general().tree().set_top_row(0);
  });
  driver.step([&] {
    driver.run_until_idle();
    EXPECT_TRUE(matches_golden(shown(), golden("general")));
    tap_value(row_of(weight()));
  });
  driver.step([&] {
    auto* editor = dynamic_cast<IOControlWeightEdit*>(form->general().tree().current_editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->edit().get_text(), L"154.3");  // the default 70 kg
    editor->edit().set_text(L"");
    driver.type(L"150");
  });
  driver.step([&] { driver.key(pw::vk::enter); });
  driver.step([&] {
    EXPECT_EQ(weight().value(), L"68.038856");
    form->tab().on_command(L"tabAbout");
  });
  driver.step([&] {
    driver.run_until_idle();
    EXPECT_TRUE(form->about().is_visible());
    EXPECT_FALSE(form->general().is_visible());
    EXPECT_EQ(form->about().product().text(), L"Montaro GPS track logger");
    EXPECT_EQ(form->about().version().text(), document->version());
    EXPECT_TRUE(matches_golden(shown(), golden("about")));
    // Another button's click leaves the dialog open.
    form->on_click(&form->tab().scroll_left(), skinner::ClickInfo{});
  });
  driver.step([&] {
    closed_early = !form->is_modal();
    auto* ok = dynamic_cast<skinner::ControlButton*>(form->find_control(L"btnOk"));
    ASSERT_NE(ok, nullptr);
    ok->click_at_centre();
  });
  form->show_modal();
  EXPECT_FALSE(closed_early);
  EXPECT_FALSE(form->is_modal());
  // Only in memory: the values file is as it was.
  EXPECT_EQ(weight().value(), L"68.038856");
  EXPECT_EQ(std::filesystem::exists(values), had_values);
  // The help page the dialog asks for is installed.
  EXPECT_TRUE(std::filesystem::is_regular_file(
      platform::text::to_utf8(skinner::help_page_path(app::SettingsForm::help_topic))));
  if (had_values) {
    EXPECT_EQ(read_file(values), values_before);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsFormTest,
                         ::testing::Values(Device{"pocketpc", pw::Config::pocket_pc()},
                                           Device{"smartphone", pw::Config::smartphone()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace montaro::testing
