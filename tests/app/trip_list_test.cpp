// The first page's trip list and its commands in the running program, on every device kind: the
// two text lines of a row, the row's icon area that pauses and resumes, the selection of row 0,
// the trip entries of "menuMenu" and of the tap-and-hold menu with their captions, the view
// commands making the selected row's trip current, a trip's whole
// road (new, recording from a pseudo-terminal receiver, pause and resume, rename and move to the
// card, a restart, delete), and the page's tables: the display-mode rotation and the
// speedometer's scale labels and full scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/StatisticGrid.h"
#include "app/StatsList.h"
#include "base/Path.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "maps/GPSWidgets.h"
#include "platform/window/Overlays.h"
#include "platform/window/Types.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/ButtonMultistate.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

// A point on the meridian 8 E, dated on 2026-03-14 at 10:00 plus `second`.
GPSPoint point_at(double latitude, int second) {
  GPSPoint p;
  p.latitude = latitude;
  p.longitude = 8.0;
  p.height = 500;
  p.speed = 3;
  p.satellites = 7;
  p.date = liba::DateTime(liba::SystemTime{2026, 3, 6, 14, 10, static_cast<std::uint16_t>(second / 60), static_cast<std::uint16_t>(second % 60), 0});
  return p;
}

class TripListTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  TripListTest() : app(GetParam().config) {}

  void start() {
    app.write_registry(L"COM0:", 9600);
    app.start_to_main_form();
  }
  fs::path trips_folder() const { return app.folder() / "documents" / "My Montaro"; }
  // A new trip (paused, as new trips are) at the end of the list; `points` fixes fed while it
  // records, then paused again unless `recording`.
  Statistic* add_trip(const std::string& name, int points = 0, bool recording = false) {
    return app.ui([&] {
      fs::create_directories(trips_folder());
      Document& document = *Document::instance();
      document.statistics().push_back(
          std::make_unique<Statistic>(ProgramFolder::wide(trips_folder() / (name + ".stat")), document.trip_settings()));
      Statistic* trip = document.statistics().back().get();
      trip->resume();
      // 0.009 degrees of latitude a point: about 1 km.
      for (int i = 0; i < points; ++i)
        {
        const GPSPoint p = point_at(47.0 + 0.009 * i, 60 * i);
        trip->process_point(POSITION, p, p.date);
      }
      if (!recording) trip->pause();
      document.update(Hint{false, true});
      return trip;
    });
  }
  static Statistic& trip(std::size_t i) { return *Document::instance()->statistics()[i]; }
  bool paused(std::size_t i) {
    return app.ui([i] { return trip(i).is_paused(); });
  }
  static app::ControlStatisticGrid& list() { return app_list(); }
  static app::ControlStatisticGrid& app_list() {
    return *AppDriver::find_as<app::ControlStatisticGrid>(L"Main", L"lstStats");
  }
  std::int32_t selected() {
    return app.ui([] { return list().get_selected(); });
  }
  // The screen point at `offset` in row `row` of the list (rows counted from the top one shown).
  platform::gfx::Point row_point(std::int32_t row, skinner::Point offset) {
    return app.ui([&] {
      app::ControlStatisticGrid& grid = list();
      // Controls stand in form coordinates, the painter's cells from its top left.
      const skinner::Point at =
          grid.painter().position() + skinner::Point{offset.x, row * grid.row_height(0) + offset.y};
      return pw::client_to_screen(grid.get_form().window(), platform::gfx::Point{at.x, at.y});
    });
  }
  void tap(platform::gfx::Point p) {
    app.ui([&] { app.driver().tap(p); });
    app.ui([] {});
  }
  // Tap-and-hold on a row as the grid's painter receives it (form coordinates): the pop-up menu
  // opens and waits.
  void hold(std::int32_t row) {
    const skinner::Point p = app.ui([&] {
      app::ControlStatisticGrid& grid = list();
      return grid.painter().position() + skinner::Point{40, row * grid.row_height(0) + 4};
    });
    app.ui([&, p] {
      list().painter().on_context_down(p, false);
      list().painter().on_context_up(p, false);
    });
  }
  // The texts of the open pop-up menu's entries, "-" for separators; empty when none is open.
  std::vector<std::wstring> open_menu_texts() {
    return app.ui([&] {
      std::vector<std::wstring> out;
      pw::MenuOverlay* menu = app.driver().open_menu();
      if (!menu) return out;
      for (int i = 0;; ++i) {
        const std::optional<pw::MenuItemInfo> item = pw::menu_item(menu->root(), i);
        if (!item) break;
        out.push_back(item->flags & pw::MF_SEPARATOR ? L"-" : item->text);
      }
      return out;
    });
  }
  void choose(const std::wstring& text) {
    app.ui([&] {
      pw::MenuOverlay* menu = app.driver().open_menu();
      ASSERT_NE(menu, nullptr);
      EXPECT_TRUE(menu->choose_text(text)) << platform::text::to_utf8(text);
    });
    app.ui([] {});
  }
  static std::wstring translated(const wchar_t* key) { return Document::instance()->translator().translate_text(key); }
  void finish() {
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }

  AppDriver app;
};

TEST_P(TripListTest, ARowShowsNameAndDistanceThenStartAndStopOnlyOnceAPointIsStored) {
  start();
  add_trip("Ride");
  add_trip("Climb", 3);  // two steps of about 1 km, a minute apart
  struct Case {
    std::size_t trip;
    const wchar_t* units;  // Navigation/Units: 0 metric, 1 nautical
    const wchar_t* first;
  };
  const Case cases[] = {
      {0, L"0", L"Ride (0.0 km)"},
      {1, L"0", L"Climb (2.0 km)"},
      {1, L"1", L"Climb (1.1 nmi)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(c.first));
    const std::wstring first = app.ui([&] {
      Document::instance()->settings()[L"Navigation"][L"Units"].set(c.units);
      return app::ControlStatisticGrid::first_line(trip(c.trip), list().get_properties());
    });
    EXPECT_EQ(first, c.first);
  }
  // The second line: start and stop without seconds; none before the first point.
  EXPECT_EQ(app.ui([] { return app::ControlStatisticGrid::second_line(trip(0)); }), L"");
  const std::wstring second = app.ui([] { return app::ControlStatisticGrid::second_line(trip(1)); });
  const std::wstring want = app.ui([] {
    liba::DateTime start(liba::SystemTime{2026, 3, 6, 14, 10, 0, 0, 0});
    liba::DateTime stop(liba::SystemTime{2026, 3, 6, 14, 10, 2, 0, 0});
    return start.format_short_date() + L" " + start.format_time() + L" - " + stop.format_short_date() + L" " +
           stop.format_time();
  });
  EXPECT_EQ(second, want);
  EXPECT_NE(second.find(L"10:02"), std::wstring::npos) << platform::text::to_utf8(second);
  EXPECT_EQ(second.find(L"10:02:00"), std::wstring::npos) << "no seconds";
  finish();
}

TEST_P(TripListTest, TheFirstTripIsSelectedATapOnARowsIconTogglesThatTripAndUpAndDownMoveTheSelection) {
  start();
  EXPECT_EQ(selected(), -1) << "no trips, no row";
  add_trip("One");
  add_trip("Two");
  EXPECT_EQ(selected(), 0) << "with trips, the first row is selected";
  const std::int32_t icon = app.ui([] { return list().icon_size(); });
  ASSERT_GT(icon, 4);
  struct Tap {
    const char* what;
    std::int32_t row;
    std::int32_t x;
    bool one_paused, two_paused;  // after the tap
    std::int32_t selected;
  };
  const Tap taps[] = {
      {"the first icon pixel of row 0", 0, 0, false, true, 0},
      {"the last icon pixel of row 0", 0, icon - 1, true, true, 0},
      {"the icon of row 1 selects and resumes it", 1, icon / 2, true, false, 1},
      {"the text right of the icon selects only", 0, icon, true, false, 0},
      {"far right in row 1", 1, icon * 3, true, false, 1},
  };
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.what);
    tap(row_point(t.row, skinner::Point{t.x, 6}));
    EXPECT_EQ(paused(0), t.one_paused);
    EXPECT_EQ(paused(1), t.two_paused);
    EXPECT_EQ(selected(), t.selected);
  }
  // Below the last row: nothing changes.
  tap(row_point(2, skinner::Point{icon / 2, 6}));
  EXPECT_TRUE(paused(0));
  EXPECT_FALSE(paused(1));
  // Up and Down reach the list through the page and move its selection, toggling nothing.
  ASSERT_EQ(selected(), 1);
  app.key(pw::vk::up);
  EXPECT_EQ(selected(), 0);
  app.key(pw::vk::down);
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(paused(0));
  EXPECT_FALSE(paused(1));
  finish();
}

TEST_P(TripListTest, TheViewCommandsAndEnterMakeTheSelectedRowsTripCurrentAndTheRideViewKeepsIt) {
  start();
  add_trip("One");
  add_trip("Two");
  EXPECT_EQ(app.ui([] { return Document::instance()->current_statistic_index(); }), -1) << "none before a view";
  struct Step {
    std::int32_t row;  // selected before the command
    const wchar_t* command;
    std::int32_t current;
  };
  const Step steps[] = {
      {1, L"menuStatisticView", 1}, {0, L"menuRideView", 1}, {0, L"menuAltitudeView", 0},
      {1, L"menuSpeedView", 1},     {0, L"menuRideView", 1}, {0, L"menuStatisticView", 0},
      {1, L"menuTrackView", 1},     {0, L"menuRideView", 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(platform::text::to_utf8(s.command));
    app.ui([&] { list().set_selected(s.row); });
    app.command(s.command);
    EXPECT_EQ(app.ui([] { return Document::instance()->current_statistic_index(); }), s.current);
  }
  // Enter on the first page shows the selected row's trip on the map.
  ASSERT_TRUE(app.visible(L"Main", L"panStatsList"));
  app.key(pw::vk::enter);
  EXPECT_EQ(app.ui([] { return Document::instance()->current_statistic_index(); }), 0);
  EXPECT_TRUE(app.visible(L"Main", L"panStatsTrack"));
  EXPECT_FALSE(app.visible(L"Main", L"panStatsList"));
  finish();
}

TEST_P(TripListTest, MenuMenuAndTheTapAndHoldMenuCarryTheSelectedTripsEntries) {
  start();
  // No trips: "menuNew" and then only the main form's entries; tap-and-hold shows nothing.
  const std::vector<std::wstring> empty = app.menu_entries(L"menuMenu");
  ASSERT_GE(empty.size(), 3u);
  EXPECT_EQ(empty[0], L"menuNew");
  EXPECT_EQ(empty[1], L"-");
  EXPECT_EQ(std::count(empty.begin(), empty.end(), L"menuTogglePause"), 0);
  const std::size_t shown = app.ui([&] { return app.driver().menus_shown().size(); });
  hold(0);
  EXPECT_EQ(app.ui([&] { return app.driver().menus_shown().size(); }), shown);

  add_trip("Ride", 0, true);
  std::vector<std::wstring> with_trip = app.menu_entries(L"menuMenu");
  const std::vector<std::wstring> head{L"menuNew", L"-", L"menuTogglePause", L"menuRename", L"menuDelete", L"-"};
  ASSERT_GE(with_trip.size(), head.size());
  EXPECT_EQ(std::vector<std::wstring>(with_trip.begin(), with_trip.begin() + 6), head);
  EXPECT_EQ(std::vector<std::wstring>(with_trip.begin() + 6, with_trip.end()),
            std::vector<std::wstring>(empty.begin() + 2, empty.end()))
      << "the main form's entries follow";

  // The caption says what the entry does to the trip: pause a recording one, resume a paused one.
  struct Step {
    const wchar_t* caption;
    bool paused_after;
  };
  const Step steps[] = {{L"menuPause", true}, {L"menuResume", false}};
  for (const Step& s : steps) {
    hold(0);
    const std::wstring caption = app.ui([&] { return translated(s.caption); });
    std::vector<std::wstring> want{caption, translated(L"menuRename"), translated(L"menuDelete"), L"-"};
    for (const wchar_t* view : {L"menuStatisticView", L"menuTrackView", L"menuAltitudeView", L"menuSpeedView"})
      want.push_back(translated(view));
    EXPECT_EQ(open_menu_texts(), want);
    choose(caption);
    EXPECT_EQ(paused(0), s.paused_after);
    EXPECT_EQ(app.top_form(), L"Main");
  }
  // The main menu's entry does the same.
  app.command(L"menuTogglePause");
  EXPECT_TRUE(paused(0));
  app.command(L"menuTogglePause");
  EXPECT_FALSE(paused(0));
  // A dismissed menu changes nothing.
  hold(0);
  ASSERT_FALSE(open_menu_texts().empty());
  app.ui([&] { app.driver().open_menu()->dismiss(); });
  app.ui([] {});
  EXPECT_FALSE(paused(0));
  finish();
}

TEST_P(TripListTest, LeftAndRightRotateTheDisplaysAndTheIconShowsTheMode) {
  start();
  struct Step {
    unsigned key;
    int mode;
    const wchar_t* big;  // the name of the first display
  };
  const Step steps[] = {{pw::vk::right, 1, L"Acceleration"}, {pw::vk::right, 2, L"Height"},
                        {pw::vk::right, 0, L"Speed"},        {pw::vk::left, 2, L"Height"},
                        {pw::vk::left, 1, L"Acceleration"},  {pw::vk::left, 0, L"Speed"}};
  for (const Step& s : steps) {
    app.key(s.key);
    EXPECT_EQ(app.ui([&] { return app.main_form()->stats_list().display_mode(); }), s.mode);
    EXPECT_EQ(app.ui([] { return AppDriver::find_as<skinner::ControlButtonMultistate>(L"Main", L"Icon")->get_state(); }),
              s.mode);
    const std::wstring name = app.ui([&] { return translated(s.big); });
    EXPECT_EQ(app.text_of(L"Main", L"frmBigName").rfind(name + L": ", 0), 0u)
        << platform::text::to_utf8(app.text_of(L"Main", L"frmBigName"));
  }
  finish();
}

TEST_P(TripListTest, TheScaleLabelsAndTheFullScaleFollowTheSettingInEitherUnits) {
  start();
  struct Case {
    const wchar_t* scale;
    const wchar_t* units;
    std::vector<std::wstring> labels;
    double full_scale;  // metres per second
  };
  const Case cases[] = {
      {L"100", L"0", {L"0", L"20", L"40", L"60", L"80"}, 100 / 3.6},
      {L"50", L"1", {L"0", L"10", L"20", L"30", L"40"}, 50 * 1852.0 / 3600},
      {L"35", L"0", {L"0", L"7", L"14", L"21", L"28"}, 35 / 3.6},
      {L"0", L"0", {L"0", L"0", L"0", L"0", L"0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(c.scale));
    app.ui([&] {
      Settings& settings = Document::instance()->settings();
      settings[L"Navigation"][L"SpeedometerScale"].set(c.scale);
      settings[L"Navigation"][L"Units"].set(c.units);
      Document::instance()->update(Hint{});
    });
    std::vector<std::wstring> labels;
    for (const wchar_t* name : {L"spd0", L"spd1", L"spd2", L"spd3", L"spd4"}) labels.push_back(app.text_of(L"Main", name));
    EXPECT_EQ(labels, c.labels);
    const double full = app.ui(
        [] { return AppDriver::find_as<skinner::ControlSpeedometer>(L"Main", L"Speedometer")->max_speed(); });
    EXPECT_NEAR(full, c.full_scale, 1e-9);
  }
  finish();
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The user's road with one trip: a new trip, play, pause and resume from the row and the menus,
// rename and move to the card and back through the tap-and-hold menu, a restart, then delete.
TEST_P(TripListTest, ATripIsMadeRecordedPausedMovedKeptOverARestartAndDeletedOnlyOnYes) {
  const fs::path card = app.folder().path() / "card";
  fs::create_directories(card);
  app.write_registry(L"COM0:", 9600);
  FakeReceiver receiver(L"COM0:", 9600);
  receiver.set_stride(100);  // about 18.5 m a second
  receiver.set_speed_knots(36);
  app.start_to_main_form();
  const auto row = [&] {
    return app.ui([] {
      auto& trips = Document::instance()->statistics();
      return trips.empty() ? std::vector<std::wstring>{}
                           : std::vector<std::wstring>{
                                 app::ControlStatisticGrid::first_line(*trips[0], list().get_properties()),
                                 app::ControlStatisticGrid::second_line(*trips[0])};
    });
  };
  const auto points = [&] { return app.ui([] { return trip(0).record_count(); }); };
  const auto rename_to = [&](const std::wstring& name, const std::wstring& place) {
    ASSERT_TRUE(app.wait_form(L"FileLocation"));
    app.ui([&] {
      if (auto* edit = AppDriver::find_as<skinner::ControlEdit>(L"FileLocation", L"edtName")) edit->set_text(name);
    });
    ASSERT_TRUE(app.select_item(L"FileLocation", L"cmbDrives", place));
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));
  };
  const std::wstring main_memory = app.ui([] { return Document::instance()->translator().translate_text(L"MainMemory"); });

  // New: "Ride" under "My Montaro", paused, its row without times; the device may sleep.
  app.command(L"menuNew");
  rename_to(L"Ride", main_memory);
  const fs::path stat = trips_folder() / "Ride.stat";
  ASSERT_TRUE(fs::is_regular_file(stat));
  EXPECT_TRUE(paused(0));
  EXPECT_EQ(row(), (std::vector<std::wstring>{L"Ride (0.0 km)", L""}));
  const int asleep = app.ui([&] { return app.driver().idle_resets(); });
  app.advance(3000);
  EXPECT_EQ(app.ui([&] { return app.driver().idle_resets(); }), asleep);
  const std::string created = file_text(stat);

  // Play from the row's icon: the points, the distance and the times grow; the device stays awake.
  const std::int32_t icon = app.ui([] { return list().icon_size(); });
  tap(row_point(0, skinner::Point{icon / 2, 6}));
  ASSERT_FALSE(paused(0));
  ASSERT_TRUE(app.wait_advancing([&] { return points() >= 40; }));
  const std::vector<std::wstring> early = row();
  EXPECT_NE(early[0], L"Ride (0.0 km)");
  EXPECT_FALSE(early[1].empty());
  const int awake = app.ui([&] { return app.driver().idle_resets(); });
  if (GetParam().config.is_smartphone())
    EXPECT_EQ(awake, asleep) << "a Smartphone is never kept awake";
  else
    EXPECT_GT(awake, asleep);
  // From its first point on, the trip's file says that it records (a start after a crash opens and
  // checks the levels of such a trip).
  const std::string recording = file_text(stat);
  EXPECT_NE(recording, created);
  EXPECT_NE(recording.find("Pause=\"false\""), std::string::npos) << recording;
  // Within 100 s of recording the trip's file is written again, with what it recorded.
  ASSERT_TRUE(app.wait_advancing([&] { return file_text(stat) != recording; }, 100, std::chrono::seconds(60)));
  EXPECT_NE(file_text(stat).find("Pause=\"false\""), std::string::npos) << file_text(stat);
  // Meanwhile the distance grew; the stop time moves on, the start stays.
  EXPECT_NE(row()[0], early[0]);
  ASSERT_TRUE(app.wait_advancing([&] { return row()[1] != early[1]; }));
  const std::wstring later = row()[1];
  EXPECT_EQ(later.substr(0, later.find(L" - ")), early[1].substr(0, early[1].find(L" - "))) << "the same start";

  // Pause from the tap-and-hold menu: nothing more is stored.
  hold(0);
  choose(translated(L"menuPause"));
  ASSERT_TRUE(paused(0));
  const std::int32_t held = points();
  app.advance(5000);
  EXPECT_EQ(points(), held);
  // Resume from the main menu's entry, pause again from it.
  app.command(L"menuTogglePause");
  ASSERT_TRUE(app.wait_advancing([&] { return points() > held + 3; }));
  app.command(L"menuTogglePause");
  ASSERT_TRUE(paused(0));
  app.advance(1000);
  const int resets = app.ui([&] { return app.driver().idle_resets(); });
  app.advance(3000);
  EXPECT_EQ(app.ui([&] { return app.driver().idle_resets(); }), resets) << "paused, the device may sleep";

  // Rename and move to the card, and back, through the tap-and-hold menu: the row stays, its
  // texts follow the new name.
  const std::vector<std::wstring> kept = row();
  hold(0);
  choose(translated(L"menuRename"));
  rename_to(L"Ride2", L"card");
  EXPECT_EQ(app.ui([] { return trip(0).file_name(); }), ProgramFolder::wide(card / "My Montaro" / "Ride2.stat"));
  EXPECT_FALSE(fs::exists(stat));
  EXPECT_EQ(row()[1], kept[1]);
  EXPECT_EQ(row()[0].rfind(L"Ride2 (", 0), 0u);
  hold(0);
  choose(translated(L"menuRename"));
  rename_to(L"Ride", main_memory);
  EXPECT_EQ(row(), kept);

  // Exit and start again: the trip is back, paused, with the same distance and times.
  finish();
  app.start_to_main_form();
  EXPECT_EQ(row(), kept);
  EXPECT_TRUE(paused(0));
  EXPECT_EQ(selected(), 0);

  // Delete through the tap-and-hold menu: only "btnYes" deletes.
  for (const wchar_t* answer : {L"btnNo", L"btnYes"}) {
    hold(0);
    choose(translated(L"menuDelete"));
    ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
    app.click(answer);
    ASSERT_TRUE(app.wait_form(L"Main"));
  }
  EXPECT_TRUE(row().empty());
  EXPECT_FALSE(fs::exists(stat));
  EXPECT_FALSE(fs::exists(trips_folder() / "Ride.00"));
  finish();
}

TEST_P(TripListTest, AfterTheLastRowIsDeletedARowThatIsATripIsSelected) {
  start();
  add_trip("One");
  add_trip("Two");
  app.ui([] { list().set_selected(1); });
  app.command(L"menuDelete");
  ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
  app.click(L"btnYes");
  ASSERT_TRUE(app.wait_form(L"Main"));
  ASSERT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 1u);
  EXPECT_EQ(selected(), 0) << "the remaining trip is the one the commands act on";
  app.command(L"menuTogglePause");
  EXPECT_FALSE(paused(0));
  app.command(L"menuDelete");
  ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
  app.click(L"btnYes");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(selected(), -1) << "no trips, no row";
  finish();
}

INSTANTIATE_TEST_SUITE_P(Devices, TripListTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
