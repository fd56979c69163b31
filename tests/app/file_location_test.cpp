// The trip commands through the file-location form, in the running program on every device kind:
// a new trip under the documents folder's "My Montaro" or on a storage card, names that would
// leave the chosen folder refused, names whose files exist (loaded or only on disk) refused without
// a change, a folder that cannot be made reported, rename and move to a card, delete only on
// "btnYes", a damaged track repaired at the start or when its levels first open, the levels of
// stored trips opened only when they are needed, and the trip back after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FormFileLocation.h"
#include "app/StatsList.h"
#include "app/TripCommands.h"
#include "base/Path.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "document/TripSettings.h"
#include "gps/Track.h"
#include "platform/text/Text.h"
#include "tests/app/AppDriver.h"
#include "ui/widgets/Edit.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

struct StillSettings final : document::TripSettings {
  double min_speed() const override { return 0; }
  double min_angle() const override { return 0; }
  double weight() const override { return 70; }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The level files of a trip, then its "*.stat".
std::vector<fs::path> trip_files(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> out;
  for (int level = 0; level < gps::Track::levels; ++level) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%02d", level);
    out.push_back(folder / (name + suffix));
  }
  out.push_back(folder / (name + ".stat"));
  return out;
}

class FileLocationTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  FileLocationTest() : app(GetParam().config) {}
  ~FileLocationTest() override {
    if (app.running()) {
      app.command(L"menuExit");
      app.wait_exit();
    }
  }

  fs::path documents_trips() const { return app.folder().path() / "documents" / "My Montaro"; }
  fs::path card() const { return app.folder().path() / "card"; }
  fs::path card_trips() const { return card() / "My Montaro"; }

  void start_to_main_form() {
    app.write_registry();
    app.start_to_main_form();
  }
  void exit_program() {
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }

  // The files of the loaded trips, in list order.
  std::vector<std::wstring> trips() {
    return app.ui([] {
      std::vector<std::wstring> out;
      for (const auto& trip : Document::instance()->statistics()) out.push_back(trip->file_name());
      return out;
    });
  }
  static std::wstring wide(const fs::path& p) { return ProgramFolder::wide(p); }

  // The open file-location form (UI thread).
  static app::FormFileLocation* location() {
    return dynamic_cast<app::FormFileLocation*>(AppDriver::form_named(L"FileLocation"));
  }
  std::vector<std::wstring> places() {
    return app.ui([] { return location() ? location()->places() : std::vector<std::wstring>(); });
  }
  skinner::ControlEdit* name_edit() { return AppDriver::find_as<skinner::ControlEdit>(L"FileLocation", L"edtName"); }
  void set_name(const std::wstring& name) {
    app.ui([&] {
      if (skinner::ControlEdit* edit = name_edit()) edit->set_text(name);
    });
  }
  // Runs a command that opens the file-location form, then names the trip and its place and
  // confirms.
  void choose(const std::wstring& command, const std::wstring& name, const std::wstring& place) {
    app.command(command);
    ASSERT_TRUE(app.wait_form(L"FileLocation"));
    set_name(name);
    ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", place));
    app.click(L"btnOk");
  }
  std::wstring main_memory() {
    return app.ui([] { return Document::instance()->translator().translate_text(L"MainMemory"); });
  }
  std::wstring translated(const wchar_t* key) {
    return app.ui([key] { return app_texts().translate_text(key); });
  }
  static skinner::Properties& app_texts() { return AppDriver::form_named(L"Main")->properties(); }
  // The caption the top message shows.
  std::wstring message_caption() {
    return app.ui([]() -> std::wstring {
      skinner::Form* f = skinner::Form::current_modal();
      auto* caption = f ? dynamic_cast<skinner::ControlButton*>(AppDriver::find_in(*f, L"btnCaption")) : nullptr;
      return caption ? caption->text() : std::wstring();
    });
  }
  // Selects row i of the trip list, the trip the commands act on.
  void select_trip(int i) {
    app.ui([this, i] { app.main_form()->stats_list().trip_list().set_selected(i); });
  }

  AppDriver app;
};

TEST_P(FileLocationTest, NewTripMakesItsFilesInTheChosenPlaceStartsPausedAndIsBackAfterARestart) {
  struct Place {
    bool on_card;
  };
  for (const Place place : {Place{false}, Place{true}}) {
    SCOPED_TRACE(place.on_card ? "on the card" : "in the main memory");
    fs::create_directories(card());
    start_to_main_form();
    app.command(L"menuNew");
    ASSERT_TRUE(app.wait_form(L"FileLocation"));
    // The places: the main memory first, then the card; the main memory chosen; "noname" chosen
    // whole, so that typing replaces it.
    EXPECT_EQ(places(), (std::vector<std::wstring>{main_memory(), L"card"}));
    EXPECT_EQ(app.selected_item(L"FileLocation", L"cmbDrives"), main_memory());
    EXPECT_EQ(app.text_of(L"FileLocation", L"frmHeader"), translated(L"NEW_TRIP_HEADER"));
    EXPECT_TRUE(app.ui([&] {
      skinner::ControlEdit* edit = name_edit();
      return edit && edit->get_text() == L"noname" && edit->anchor() == 0 && edit->caret() == 6;
    }));
    app.ui([&] { app.driver().type(L"Ride"); });
    app.ui([] {});
    EXPECT_EQ(app.ui([&] { return name_edit() ? name_edit()->get_text() : std::wstring(); }), L"Ride");
    if (place.on_card) {
      ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", L"card"));
    }
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));

    const fs::path folder = place.on_card ? card_trips() : documents_trips();
    for (const fs::path& file : trip_files(folder, "Ride")) EXPECT_TRUE(fs::is_regular_file(file)) << file;
    ASSERT_EQ(trips(), (std::vector<std::wstring>{wide(folder / "Ride.stat")}));
    EXPECT_TRUE(app.ui([] { return Document::instance()->statistics()[0]->is_paused(); }));
    exit_program();

    ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
    EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(folder / "Ride.stat")}));
    app.ui([] { (void)Document::instance()->delete_statistic(0); });
    exit_program();
  }
}

TEST_P(FileLocationTest, ThePlacesAreTheMainMemoryUnlessItIsACardThenTheCardsWithTheirFreeSpace) {
  // The storage cards: none; one; the documents folder itself.
  struct Case {
    const char* cards;  // below the program folder, ':'-separated
    std::vector<std::wstring> places;  // "" stands for the translated main memory
    std::wstring chosen_folder;        // the folder of the place chosen first, below the program folder
  };
  const Case cases[] = {{"", {L""}, L"documents"},
                        {"card", {L"", L"card"}, L"documents"},
                        {"documents:card", {L"documents", L"card"}, L"documents"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    std::string cards;
    for (std::string rest = c.cards; !rest.empty();) {
      const std::size_t colon = rest.find(':');
      const std::string card_name = rest.substr(0, colon);
      fs::create_directories(app.folder().path() / card_name);
      cards += (cards.empty() ? "" : ":") + (app.folder().path() / card_name).string();
      rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    ScopedEnv variable("MONTARO_STORAGE_CARDS", cards);
    start_to_main_form();
    app.command(L"menuNew");
    ASSERT_TRUE(app.wait_form(L"FileLocation"));
    std::vector<std::wstring> wanted = c.places;
    for (std::wstring& place : wanted)
      if (place.empty()) place = main_memory();
    EXPECT_EQ(places(), wanted);
    EXPECT_EQ(app.selected_item(L"FileLocation", L"cmbDrives"), wanted[0]);
    const fs::path folder = app.folder().path() / c.chosen_folder;
    EXPECT_EQ(app.ui([] { return location() ? location()->path() : std::wstring(); }),
              wide(folder / "My Montaro" / "noname"));
    // The free space of the place in megabytes with six decimals: the trips folder does not exist
    // yet, the place's own folder tells.
    const std::wstring free = app.text_of(L"FileLocation", L"frmFreeSpace");
    const std::size_t dot = free.find(L'.');
    ASSERT_NE(dot, std::wstring::npos) << platform::text::to_utf8(free);
    EXPECT_EQ(free.size() - dot - 1, 6u) << platform::text::to_utf8(free);
    const double shown = std::stod(platform::text::to_utf8(free));
    const double megabytes = static_cast<double>(fs::space(folder).available) / 1048576.0;
    EXPECT_GT(shown, 0.0);
    EXPECT_NEAR(shown, megabytes, megabytes * 0.05 + 1.0);
    app.click(L"btnCancel");
    ASSERT_TRUE(app.wait_form(L"Main"));
    exit_program();
  }
}

TEST_P(FileLocationTest, ATripOutsideTheTripsFoldersMovesIntoOneAndIsFoundAfterARestart) {
  // A trip beside the program (the last trips folder searched): renamed, it goes to the main
  // memory's "My Montaro", where the next start finds it, not to a folder named after the
  // program's.
  {
    StillSettings settings;
    Statistic trip(wide(app.folder().path() / "Old.stat"), settings);
    ASSERT_TRUE(trip.save());
  }
  start_to_main_form();
  ASSERT_EQ(trips(), (std::vector<std::wstring>{wide(app.folder().path() / "Old.stat")}));
  select_trip(0);
  app.command(L"menuRename");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  EXPECT_EQ(app.selected_item(L"FileLocation", L"cmbDrives"), main_memory());
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(documents_trips() / "Old.stat")}));
  EXPECT_FALSE(fs::exists(app.folder().path() / "Old.stat"));
  exit_program();
  app.start_to_main_form();
  EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(documents_trips() / "Old.stat")}));
  exit_program();
}

TEST_P(FileLocationTest, NamesThatWouldLeaveTheChosenFolderAreRefusedAndTheFormStaysOpen) {
  start_to_main_form();
  app.command(L"menuNew");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  const std::wstring refused[] = {L"", L"   ", L".", L"..", L"../Ride", L"a/b", L"/etc/x", L"a\\b", L"..\\..\\x",
                                  L"tab\tname", L"line\nbreak", std::wstring(L"nul\0x", 5), L"bell\x07", L"c1\x85"};
  for (const std::wstring& name : refused) {
    SCOPED_TRACE(platform::text::to_utf8(name));
    set_name(name);
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"MessageOk"));
    EXPECT_EQ(message_caption(), app.ui([] {
      return Document::instance()->translator().translate_text(L"INVALID_TRIP_NAME_CAPTION");
    }));
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"FileLocation"));
  }
  // The buttons' names as commands (soft-key or menu entries) act as their clicks.
  set_name(L"..");
  app.command(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"MessageOk"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  app.command(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(trips().empty());
  EXPECT_FALSE(fs::exists(documents_trips()));
  EXPECT_FALSE(fs::exists(app.folder().path() / "documents" / "Ride.stat"));
  exit_program();
}

TEST_P(FileLocationTest, OkOnACardTakenOutWhileTheFormIsOpenSaysSoAndAnotherPlaceStillWorks) {
  fs::create_directories(card());
  ScopedEnv variable("MONTARO_STORAGE_CARDS", card().string());
  start_to_main_form();
  app.command(L"menuNew");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  set_name(L"Ride");
  ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", L"card"));
  fs::remove_all(card());
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"MessageOk")) << "OK on a place that is gone must say so";
  EXPECT_EQ(message_caption(), translated(L"PLACE_NOT_FOUND_CAPTION"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"FileLocation")) << "the form stays open for another place";
  EXPECT_TRUE(trips().empty());
  EXPECT_FALSE(fs::exists(card()));
  ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", main_memory()));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(documents_trips() / "Ride.stat")}));
  EXPECT_TRUE(fs::exists(documents_trips() / "Ride.stat"));
  exit_program();
}

TEST(TripName, AcceptedNamesAreOnePlainFileName) {
  struct Case {
    std::wstring name;
    bool accepted;
  };
  const Case cases[] = {{L"Ride", true},       {L"Ride 2.5", true},  {L".hidden", true}, {L"...", true},
                        {L"Tour ü", true},     {L"", false},         {L" ", false},      {L".", false},
                        {L"..", false},        {L"a/b", false},      {L"a\\b", false},   {L"x\x1f", false},
                        {L"x\x7f", false},     {L"x\x9f", false}};
  for (const Case& c : cases)
    EXPECT_EQ(app::is_acceptable_trip_name(c.name), c.accepted) << platform::text::to_utf8(c.name);
}

TEST_P(FileLocationTest, ANameWhoseFilesExistChangesNothing) {
  // The loaded trip "Ride"; "Crashed" left only a level file by a crash; "Late" got its trip file
  // after the trips were searched.
  start_to_main_form();
  choose(L"menuNew", L"Ride", main_memory());
  ASSERT_TRUE(app.wait_form(L"Main"));
  std::ofstream(documents_trips() / "Crashed.07", std::ios::binary) << "sixteen octets!!";
  std::ofstream(documents_trips() / "Late.stat", std::ios::binary) << "<Statistic Pause=\"true\"/>";
  const std::vector<std::wstring> before = trips();
  ASSERT_EQ(before.size(), 1u);
  const std::string ride_level = read_all(documents_trips() / "Ride.00");

  // A new trip onto each, and the loaded trip renamed onto the two that are not loaded.
  struct Case {
    const wchar_t* command;
    const wchar_t* name;
  };
  const Case cases[] = {{L"menuNew", L"Ride"},       {L"menuNew", L"Crashed"},    {L"menuNew", L"Late"},
                        {L"menuRename", L"Crashed"}, {L"menuRename", L"Late"}};
  select_trip(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(std::wstring(c.command) + L" " + c.name));
    choose(c.command, c.name, main_memory());
    ASSERT_TRUE(app.wait_form(L"MessageOk"));
    EXPECT_EQ(message_caption(), app.ui([] { return app_texts().translate_text(L"TRIP_EXISTS_CAPTION"); }));
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));
  }
  EXPECT_EQ(trips(), before);
  EXPECT_EQ(read_all(documents_trips() / "Crashed.07"), "sixteen octets!!");
  EXPECT_FALSE(fs::exists(documents_trips() / "Crashed.stat"));
  EXPECT_FALSE(fs::exists(documents_trips() / "Crashed.00"));
  EXPECT_EQ(read_all(documents_trips() / "Late.stat"), "<Statistic Pause=\"true\"/>");
  EXPECT_FALSE(fs::exists(documents_trips() / "Late.00"));
  EXPECT_EQ(read_all(documents_trips() / "Ride.00"), ride_level);
  EXPECT_TRUE(fs::exists(documents_trips() / "Ride.stat"));
  exit_program();
}

TEST_P(FileLocationTest, AFolderThatCannotBeMadeIsReportedAndNothingIsListedOrMovedThere) {
  // A file where the card's trips folder would be: a new trip there is not made, and a trip of the
  // main memory moved there stays where it was, whole.
  fs::create_directories(card());
  std::ofstream(card_trips(), std::ios::binary) << "not a folder";
  start_to_main_form();
  choose(L"menuNew", L"Ride", main_memory());
  ASSERT_TRUE(app.wait_form(L"Main"));
  const std::vector<std::wstring> before = trips();
  ASSERT_EQ(before.size(), 1u);
  struct Case {
    const wchar_t* command;
    const wchar_t* caption;
  };
  const Case cases[] = {{L"menuNew", L"TRIP_CREATE_FAILED_CAPTION"}, {L"menuRename", L"TRIP_MOVE_FAILED_CAPTION"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(c.command));
    select_trip(0);
    choose(c.command, L"Card ride", L"card");
    ASSERT_TRUE(app.wait_form(L"MessageOk"));
    EXPECT_EQ(message_caption(), app.ui([&] { return app_texts().translate_text(c.caption); }));
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));
    EXPECT_EQ(trips(), before);
    EXPECT_EQ(read_all(card_trips()), "not a folder");
    for (const fs::path& file : trip_files(documents_trips(), "Ride")) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  exit_program();
}

TEST_P(FileLocationTest, RenameMovesTheTripAndItsTrackToTheCardAndBack) {
  fs::create_directories(card());
  start_to_main_form();
  choose(L"menuNew", L"Ride", main_memory());
  ASSERT_TRUE(app.wait_form(L"Main"));
  select_trip(0);

  app.command(L"menuRename");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  EXPECT_EQ(app.text_of(L"FileLocation", L"frmHeader"), translated(L"RENAME_MOVE_TRIP_HEADER"));
  EXPECT_EQ(app.selected_item(L"FileLocation", L"cmbDrives"), main_memory());
  EXPECT_TRUE(app.ui([&] {
    skinner::ControlEdit* edit = name_edit();
    return edit && edit->get_text() == L"Ride" && edit->anchor() == 0 && edit->caret() == 4;
  }));
  set_name(L"Ride2");
  ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", L"card"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(card_trips() / "Ride2.stat")}));
  for (const fs::path& file : trip_files(card_trips(), "Ride2")) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  for (const fs::path& file : trip_files(documents_trips(), "Ride")) EXPECT_FALSE(fs::exists(file)) << file;

  // Renamed again, the card is chosen for it; back to the main memory under its first name.
  app.command(L"menuRename");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  EXPECT_EQ(app.selected_item(L"FileLocation", L"cmbDrives"), L"card");
  set_name(L"Ride");
  ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", main_memory()));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(documents_trips() / "Ride.stat")}));
  for (const fs::path& file : trip_files(documents_trips(), "Ride")) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  for (const fs::path& file : trip_files(card_trips(), "Ride2")) EXPECT_FALSE(fs::exists(file)) << file;

  // Cancelled, nothing moves.
  app.command(L"menuRename");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  set_name(L"Other");
  app.click(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips(), (std::vector<std::wstring>{wide(documents_trips() / "Ride.stat")}));
  exit_program();
}

TEST_P(FileLocationTest, DeleteAsksAndDeletesOnlyOnYes) {
  struct Answer {
    const wchar_t* button;
    bool deleted;
  };
  start_to_main_form();
  choose(L"menuNew", L"Ride", main_memory());
  ASSERT_TRUE(app.wait_form(L"Main"));
  for (const Answer answer : {Answer{L"btnNo", false}, Answer{L"btnYes", true}}) {
    SCOPED_TRACE(platform::text::to_utf8(answer.button));
    select_trip(0);
    app.command(L"menuDelete");
    ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
    app.click(answer.button);
    ASSERT_TRUE(app.wait_form(L"Main"));
    EXPECT_EQ(trips().empty(), answer.deleted);
    for (const fs::path& file : trip_files(documents_trips(), "Ride"))
      EXPECT_EQ(fs::exists(file), !answer.deleted) << file;
  }
  // Without a trip nothing is asked.
  app.command(L"menuDelete");
  EXPECT_EQ(app.top_form(), L"Main");
  exit_program();
}

TEST_P(FileLocationTest, ADamagedTrackIsReportedAtTheStartAndRebuiltWithEveryPoint) {
  // Trips of 40 points 30 m apart. "Damaged" lost its coarse levels 5 to 19 (a crash before their
  // buffers reached the disk): its levels disagree with level 0. "Torn" ends in part of a record
  // (a crash in the middle of a write), which opening cuts off: its levels then agree. "Whole" is
  // as written. Each was recording when its file was last written, as a crash leaves a trip: their
  // levels are opened and checked at the start. Only "Damaged" is reported.
  struct Case {
    const char* name;
    bool reported;
  };
  const Case cases[] = {{"Damaged", true}, {"Torn", false}, {"Whole", false}};
  fs::create_directories(documents_trips());
  StillSettings settings;
  for (const Case& c : cases) {
    Statistic trip(wide(documents_trips() / (std::string(c.name) + ".stat")), settings);
    trip.resume();
    for (int i = 0; i < 40; ++i) {
      GPSPoint p;
      p.latitude = 46.5 + i * 30.0 / 111195.0;  // 30 m a step
      p.longitude = 8.0;
      (void)p.date.set_date(2026, 3, 14);
      (void)p.date.set_time(9, 0, i);
      trip.process_point(POSITION, p, p.date);
    }
    ASSERT_EQ(trip.record_count(), 40);
    ASSERT_TRUE(trip.save());
  }
  for (int level = 5; level < gps::Track::levels; ++level) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%02d", level);
    fs::resize_file(documents_trips() / (std::string("Damaged") + suffix), 0);
  }
  const std::string points = read_all(documents_trips() / "Damaged.00");
  std::ofstream(documents_trips() / "Torn.00", std::ios::binary | std::ios::app) << "0123456789";

  app.write_registry();
  app.start();
  for (const Case& c : cases) {
    if (!c.reported) continue;
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(app.wait_form(L"MessageOk"));
    EXPECT_EQ(message_caption(), app.ui([] { return app_texts().translate_text(L"INVALID_TRACK_CAPTION"); }));
    const std::wstring text = app.text_of(L"MessageOk", L"frmText");
    EXPECT_NE(text.find(platform::text::from_utf8(c.name)), std::wstring::npos) << platform::text::to_utf8(text);
    app.click(L"btnOk");
  }
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips().size(), std::size(cases));
  EXPECT_TRUE(app.ui([] {
    for (const auto& trip : Document::instance()->statistics())
      if (!trip->track().check_consistency() || trip->track().level_count(0) != 40) return false;
    return true;
  }));
  exit_program();
  EXPECT_EQ(read_all(documents_trips() / "Damaged.00"), points);
  EXPECT_EQ(fs::file_size(documents_trips() / "Torn.00"), 40 * gps::Track::point_record_size);
  // The rebuilt levels reached the disk. (No track is opened here: its log line would reach the
  // log of this program folder, which the next test's program must not share.)
  for (const Case& c : cases)
    EXPECT_GE(fs::file_size(documents_trips() / (std::string(c.name) + ".05")), 16u) << c.name;
}

// A stored trip of 40 points 30 m apart, as the program leaves one it recorded and paused (its file
// saved paused, its levels whole); `cut_from` > 0 empties its levels from that one up (a damage
// made outside the program).
void store_paused_trip(const fs::path& folder, const std::string& name, int cut_from = 0) {
  fs::create_directories(folder);
  StillSettings settings;
  {
    Statistic trip(ProgramFolder::wide(folder / (name + ".stat")), settings);
    trip.resume();
    for (int i = 0; i < 40; ++i) {
      GPSPoint p;
      p.latitude = 46.5 + i * 30.0 / 111195.0;
      p.longitude = 8.0;
      (void)p.date.set_date(2026, 3, 14);
      (void)p.date.set_time(9, 0, i);
      trip.process_point(POSITION, p, p.date);
    }
    ASSERT_EQ(trip.record_count(), 40);
    trip.pause();
    ASSERT_TRUE(trip.save());
  }
  for (int level = cut_from; cut_from > 0 && level < gps::Track::levels; ++level)
    fs::resize_file(trip_files(folder, name)[static_cast<std::size_t>(level)], 0);
}

// Which loaded trips have their levels open, by base name.
std::vector<std::string> trips_with_open_levels(AppDriver& app) {
  return app.ui([] {
    std::vector<std::string> out;
    for (const auto& trip : Document::instance()->statistics())
      if (trip->track().is_loaded()) out.push_back(platform::text::to_utf8(liba::get_base_name(trip->file_name())));
    return out;
  });
}

// A start opens no level file of a paused trip; its levels open when the trip is first drawn,
// recorded into, moved or deleted, and only its own.
TEST_P(FileLocationTest, StoredTripsOpenTheirLevelsOnlyWhenDrawnRecordedMovedOrDeleted) {
  for (const char* name : {"A", "B", "C", "D"}) ASSERT_NO_FATAL_FAILURE(store_paused_trip(documents_trips(), name));
  start_to_main_form();
  ASSERT_EQ(trips().size(), 4u);
  EXPECT_EQ(trips_with_open_levels(app), std::vector<std::string>{});

  // Drawn: "B" on the map page.
  select_trip(1);
  app.command(L"menuTrackView");
  EXPECT_EQ(trips_with_open_levels(app), std::vector<std::string>{"B"});
  EXPECT_EQ(app.ui([] { return Document::instance()->statistics()[1]->record_count(); }), 40);
  app.command(L"menuRideView");

  // Recorded into: "C" resumed, its levels open before a point arrives; paused again.
  select_trip(2);
  app.command(L"menuTogglePause");
  EXPECT_FALSE(app.ui([] { return Document::instance()->statistics()[2]->is_paused(); }));
  EXPECT_EQ(trips_with_open_levels(app), (std::vector<std::string>{"B", "C"}));
  app.command(L"menuTogglePause");
  EXPECT_TRUE(app.ui([] { return Document::instance()->statistics()[2]->is_paused(); }));

  // Moved: "D" to "E", every level along with it.
  std::vector<std::string> levels_of_d;
  for (const fs::path& file : trip_files(documents_trips(), "D")) levels_of_d.push_back(read_all(file));
  select_trip(3);
  ASSERT_NO_FATAL_FAILURE(choose(L"menuRename", L"E", main_memory()));
  ASSERT_TRUE(app.wait_form(L"Main"));
  const std::vector<fs::path> moved = trip_files(documents_trips(), "E");
  for (std::size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(read_all(moved[i]), levels_of_d[i]) << moved[i];
    EXPECT_FALSE(fs::exists(trip_files(documents_trips(), "D")[i])) << i;
  }
  EXPECT_EQ(trips_with_open_levels(app), (std::vector<std::string>{"B", "C", "E"}));

  // Deleted: "A", every file of it.
  select_trip(0);
  app.command(L"menuDelete");
  ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
  app.click(L"btnYes");
  ASSERT_TRUE(app.wait_form(L"Main"));
  for (const fs::path& file : trip_files(documents_trips(), "A")) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_EQ(trips_with_open_levels(app), (std::vector<std::string>{"B", "C", "E"}));
  exit_program();
}

// A paused trip damaged outside the program is not opened at the start; the first use that opens
// its levels (drawing it, recording into it, moving it) reports it and rebuilds it with every
// point, and a whole trip beside it is never reported.
TEST_P(FileLocationTest, ADamagedTripIsReportedAndRebuiltWhenItsLevelsFirstOpen) {
  struct Case {
    const char* use;
    std::string name_after;  // the trip's name once used
  };
  const Case cases[] = {{"draw", "Damaged"}, {"record", "Damaged"}, {"move", "Moved"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    fs::remove_all(documents_trips());
    ASSERT_NO_FATAL_FAILURE(store_paused_trip(documents_trips(), "Damaged", 5));
    ASSERT_NO_FATAL_FAILURE(store_paused_trip(documents_trips(), "Whole"));
    const std::string points = read_all(documents_trips() / "Damaged.00");
    start_to_main_form();  // no message at the start
    EXPECT_EQ(trips_with_open_levels(app), std::vector<std::string>{});
    EXPECT_EQ(fs::file_size(documents_trips() / "Damaged.05"), 0u);

    // "Whole" drawn: nothing reported.
    select_trip(1);
    app.command(L"menuTrackView");
    EXPECT_EQ(app.top_form(), L"Main");
    app.command(L"menuRideView");

    select_trip(0);
    if (std::string(c.use) == "draw") {
      app.command(L"menuTrackView");
    } else if (std::string(c.use) == "record") {
      app.command(L"menuTogglePause");
    } else {
      ASSERT_NO_FATAL_FAILURE(choose(L"menuRename", L"Moved", main_memory()));
    }
    ASSERT_TRUE(app.wait_form(L"MessageOk"));
    EXPECT_EQ(message_caption(), translated(L"INVALID_TRACK_CAPTION"));
    const std::wstring text = app.text_of(L"MessageOk", L"frmText");
    EXPECT_NE(text.find(platform::text::from_utf8(c.name_after)), std::wstring::npos) << platform::text::to_utf8(text);
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));
    EXPECT_TRUE(app.ui([] {
      Statistic& trip = *Document::instance()->statistics()[0];
      return trip.track().check_consistency() && trip.record_count() == 40;
    }));
    exit_program();
    EXPECT_EQ(read_all(documents_trips() / (c.name_after + ".00")), points);
    EXPECT_GE(fs::file_size(documents_trips() / (c.name_after + ".05")), 16u);
  }
}

// A paused trip on a storage card taken out before its levels were opened: drawing it shows no
// point and reports nothing, nothing is made where the card was, and deleting it takes it off the
// list; the trip in the main memory is untouched.
TEST_P(FileLocationTest, ATripOnACardTakenOutBeforeItsLevelsOpenedIsDrawnEmptyAndCanBeDeleted) {
  ASSERT_NO_FATAL_FAILURE(store_paused_trip(documents_trips(), "Home"));
  ASSERT_NO_FATAL_FAILURE(store_paused_trip(card_trips(), "Away"));
  const std::vector<std::wstring> listed{wide(documents_trips() / "Home.stat"), wide(card_trips() / "Away.stat")};
  start_to_main_form();
  ASSERT_EQ(trips(), listed);
  EXPECT_EQ(trips_with_open_levels(app), std::vector<std::string>{});
  fs::remove_all(card());

  select_trip(1);
  app.command(L"menuTrackView");
  EXPECT_EQ(app.top_form(), L"Main");
  EXPECT_EQ(app.ui([] { return Document::instance()->statistics()[1]->record_count(); }), 0);
  EXPECT_FALSE(fs::exists(card()));
  app.command(L"menuRideView");

  select_trip(1);
  app.command(L"menuDelete");
  ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
  app.click(L"btnYes");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(trips(), std::vector<std::wstring>{listed[0]});
  EXPECT_FALSE(fs::exists(card()));
  exit_program();
  for (const fs::path& file : trip_files(documents_trips(), "Home")) EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

INSTANTIATE_TEST_SUITE_P(Devices, FileLocationTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
