// The program in-process on every device kind: the first start shows the receiver form, the main
// form follows with its menus, "menuExit" and a close from outside (as a signal asks for it) end
// with everything saved and the start-up and shut-down lines in order; damaged input files never
// end the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "document/Document.h"
#include "tests/app/AppDriver.h"
#include "base/Path.h"
#include "tests/support/SkinFakes.h"
#include "ui/FormMessage.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  ProgramTest() : app(GetParam().config) {}

  // Positions of `lines` in the log, each searched after the one before; -1 where one is missing.
  std::vector<long> positions(const std::vector<std::wstring>& lines) {
    const std::wstring log = app.log_text();
    std::vector<long> out;
    std::size_t from = 0;
    for (const std::wstring& line : lines) {
      const std::size_t at = log.find(line, from);
      out.push_back(at == std::wstring::npos ? -1 : static_cast<long>(at));
      if (at != std::wstring::npos) from = at + line.size();
    }
    return out;
  }

  // Starts the program, confirms the receiver form as it is and waits for the main form.
  void start_to_main_form() {
    app.write_registry();
    app.start_to_main_form();
  }

  AppDriver app;
};

const std::vector<std::wstring> startup_lines = {
    L" WinMain: 1\n", L" WinMain: 2 sizeof(os::Application)=", L" WinMain: 2.5\n", L" WinMain: 2.55\n",
    L"owner.name=", L"owner.telephone=", L"owner.email=", L"owner.company=", L"owner.address=",
    L"===========================================================\n", L" WinMain: 3\n",
    L" WinMain: 4 sizeof(IconsCollection)=", L" WinMain: 5\n", L" WinMain: 8\n", L" WinMain: Document::Document() 1\n",
    L" WinMain: 9 sizeof(Document)=", L" WinMain: 10 sizeof(skinner::Properties)=", L" WinMain: 11\n",
    L" WinMain: 12 sizeof(MainForm)=", L" WinMain: 13\n", L" WinMain: 13.5\n", L" WinMain: 14\n"};

TEST_P(ProgramTest, TheFirstStartShowsTheReceiverFormThenTheMainFormAndMenuExitSavesEverything) {
  app.write_registry();
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  // Nothing saved: neither box has a selection, the list has no line yet.
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"");
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbBaudRate"), L"");
  EXPECT_TRUE(app.visible(L"GPSSettings", L"btnScan"));
  EXPECT_FALSE(app.visible(L"GPSSettings", L"btnStop"));
  // The start-up is done up to the receiver form, the shut-down line not yet written.
  for (const long at : positions(startup_lines)) EXPECT_GE(at, 0);
  EXPECT_EQ(app.log_text().find(L" WinMain: 15"), std::wstring::npos);

  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.visible(L"Main", L"panStatsList"));
  // The title bar names the program, not the window's "Loading..." of its creation.
  EXPECT_EQ(app.ui([&] { return pw::get_window_text(app.main_form()->window()); }), L"Montaro");
  EXPECT_EQ(app.menu_entries(L"menuView"),
            (std::vector<std::wstring>{L"menuRideView*", L"menuStatisticView", L"menuTrackView", L"menuAltitudeView", L"menuSpeedView", L"-"}));
  EXPECT_EQ(app.menu_entries(L"menuMenu"),
            (std::vector<std::wstring>{L"menuNew", L"-", L"menuSendPosition", L"menuGPS", L"menuSettings", L"menuHelp",
                                       L"menuExit"}));

  fs::remove(app.folder() / "settings.ini");
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
  std::vector<std::wstring> all = startup_lines;
  all.push_back(L" WinMain: 15 (before destructors)\n");
  for (const long at : positions(all)) EXPECT_GE(at, 0);
  EXPECT_TRUE(fs::exists(app.folder() / "settings.ini")) << "the settings are saved at shut-down";
}

TEST_P(ProgramTest, TheSettingsDialogReloadsTheMainSkinOnlyWhenSkinOrLanguageChanged) {
  app.write_registry();
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  // The skin file on disk is damaged now: any reload of the main skin is refused and says so.
  std::ofstream(app.folder() / "skins" / "main" / "main.skin", std::ios::binary | std::ios::trunc) << "damaged";
  const std::wstring refused = L"Error: skin [";
  // Nothing changed: the dialog opens and closes, the main skin is not loaded again.
  app.command(L"menuSettings");
  ASSERT_TRUE(app.wait_form(L"SettingsForm"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(app.log_text().find(refused), std::wstring::npos);
  // Another language chosen: skin and language are applied again.
  app.ui([] { Document::instance()->settings()[L"Language"].set(std::wstring(L"%app_path%/Other.lng")); });
  app.command(L"menuSettings");
  ASSERT_TRUE(app.wait_form(L"SettingsForm"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_NE(app.log_text().find(refused), std::wstring::npos);
  EXPECT_TRUE(app.visible(L"Main", L"panStatsList")) << "the skin in use stays";
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ProgramTest, TheOwnerRecordIsLoggedAsSetOrEmptyOnly) {
  app.write_registry();
  // A whole owner record of 640 octets with a name at its start.
  std::string record(640, '\0');
  const std::string name = "J\0o\0r\0g\0";
  record.replace(0, name.size(), name);
  std::string hex;
  for (const unsigned char c : record) {
    char h[4];
    std::snprintf(h, sizeof h, "%02x,", c);
    hex += h;
  }
  hex.pop_back();
  std::ofstream(app.registry_file(), std::ios::app)
      << "\n[HKEY_CURRENT_USER\\ControlPanel\\Owner]\n\"Owner\"=hex:" << hex << "\n";
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  const std::wstring log = app.log_text();
  EXPECT_NE(log.find(L"owner.name=<set>\n"), std::wstring::npos);
  EXPECT_NE(log.find(L"owner.telephone=<empty>\n"), std::wstring::npos);
  EXPECT_EQ(log.find(L"Jorg"), std::wstring::npos) << "the owner's name is not written to the log";
  app.request_close();
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ProgramTest, ACloseFromOutsideWhileTheReceiverFormRunsClosesItFirstAndSaves) {
  app.write_registry();
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  fs::remove(app.folder() / "settings.ini");
  app.request_close();
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_NE(app.log_text().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);
  EXPECT_TRUE(fs::exists(app.folder() / "settings.ini"));
}

TEST_P(ProgramTest, ACloseFromOutsideWhileAMessageRunsOverTheMainFormEndsTheProgram) {
  start_to_main_form();
  app.ui([&] {
    skinner::FormMessage message(app.main_form(), Document::instance()->translator(), L"caption", L"text",
                                 L"MessageOk");
    message.do_modal();
  });
  ASSERT_TRUE(app.wait_form(L"MessageOk"));
  app.request_close();
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ProgramTest, TheWindowsCloseWhileTheReceiverFormRunsEndsTheProgram) {
  app.write_registry();
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  fs::remove(app.folder() / "settings.ini");
  app.ui([&] { app.driver().window_manager_close(); });
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_NE(app.log_text().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);
  EXPECT_TRUE(fs::exists(app.folder() / "settings.ini"));
}

TEST_P(ProgramTest, TheWindowsCloseEndsTheProgram) {
  start_to_main_form();
  app.ui([&] { app.driver().window_manager_close(); });
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_NE(app.log_text().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);
}

// Damaged files beside the program: each is reported or kept aside, and the program starts.
TEST_P(ProgramTest, ADamagedSkinSettingsOrRegistryFileNeverEndsTheProgram) {
  std::ofstream(app.registry_file(), std::ios::binary) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Soft\x01\xff\n\"=dword:zz";
  std::ofstream(app.folder() / "settings.ini", std::ios::binary) << "<Settings><View><Skin>%app_path%/skins/bad.skin";
  fs::create_directories(app.folder() / "skins");
  std::ofstream(app.folder() / "skins" / "bad.skin", std::ios::binary) << "not a skin at all";
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ProgramTest, ASkinOfTheSettingsThatFailsFallsBackToTheDefaultSkin) {
  // A skin file whose header is whole and whose body is cut off.
  fs::create_directories(app.folder() / "skins" / "broken");
  {
    std::ifstream in(app.folder() / "skins" / "main" / "main.skin", std::ios::binary);
    std::string octets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(app.folder() / "skins" / "broken" / "broken.skin", std::ios::binary) << octets.substr(0, 300);
  }
  start_to_main_form();
  app.ui([&] {
    Document::instance()->settings()[L"View"][L"Skin"].set(
        ProgramFolder::wide(app.folder() / "skins" / "broken" / "broken.skin"));
    FakeSkinHost host;
    skinner::Properties fresh(host);
    app::apply_skin_settings(fresh);
    EXPECT_TRUE(fresh.has_skin());
    EXPECT_TRUE(liba::is_same_path(fresh.skin_path(), liba::expand_path(L"%app_path%/skins/main/main.skin")))
        << platform::text::to_utf8(fresh.skin_path());
  });
  EXPECT_NE(app.log_text().find(L"the default skin is used"), std::wstring::npos);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

// A command nobody handles is dropped (no endless forwarding between the form and its page).
TEST_P(ProgramTest, ACommandNobodyHandlesIsIgnored) {
  start_to_main_form();
  app.command(L"menuNobodyKnowsThis");
  app.ui([&] {
    skinner::MenuItem other(L"menuOther", L"menuOther");
    app.main_form()->on_menu_popup(&other, 0);
    EXPECT_TRUE(other.children.empty());
  });
  EXPECT_EQ(app.top_form(), L"Main");
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
