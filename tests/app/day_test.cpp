// A user's day with the program, on every device kind: the first start with the log on, the
// receiver found by a search, a new trip, an hour of the generated day recorded as the receiver
// sends it (one second of its log for every second of the program's clock), every page looked at
// with its numbers checked against the trip's own values, a label placed and found again, the
// position sent by SMS every minute, exit, and a new start with the trip, its values and the label
// back. Then the faults a running program meets: the receiver unplugged and plugged back, the
// storage card of a recording trip taken out, the registry file edited by hand (and broken).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/StatisticGrid.h"
#include "app/StatsAltitude.h"
#include "app/StatsList.h"
#include "app/StatsValues.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "document/ValueText.h"
#include "gps/Track.h"
#include "maps/LabelDialogs.h"
#include "platform/messaging/MessageStore.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DayReceiver.h"
#include "tests/app/Outbox.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "ui/widgets/Edit.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
namespace pm = platform::messaging;

// The speed in knots of the RMC sentence of one second ("" when it has none).
std::string rmc_knots(const std::string& second) {
  const std::size_t rmc = second.find("$GPRMC");
  if (rmc == std::string::npos) return "";
  std::size_t field = rmc;
  for (int i = 0; i < 7 && field != std::string::npos; ++i) field = second.find(',', field + 1);
  if (field == std::string::npos) return "";
  return second.substr(field + 1, second.find(',', field + 1) - field - 1);
}

class DayTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  DayTest() : app(GetParam().config) {}
  ~DayTest() override {
    if (app.running()) {
      app.command(L"menuExit");
      app.wait_exit();
    }
  }

  fs::path trips_folder() const { return app.folder().path() / "documents" / "My Montaro"; }
  static Statistic& trip() { return *Document::instance()->statistics().at(0); }
  std::int32_t stored() {
    return app.ui([] { return Document::instance()->statistics().empty() ? -1 : trip().record_count(); });
  }
  // Starts the program to the main form and records a new trip "noname" in the main memory.
  void start_recording() {
    app.start_to_main_form();
    app.command(L"menuNew");
    ASSERT_TRUE(app.wait_form(L"FileLocation"));
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));
    app.command(L"menuTogglePause");
    ASSERT_FALSE(app.ui([] { return trip().is_paused(); }));
  }
  GPSState driver_state() {
    return app.ui([&] {
      gps::Driver* d = app.main_form() ? app.main_form()->driver() : nullptr;
      return d ? d->state() : NO_GPS;
    });
  }
  static std::wstring translated(const wchar_t* key) { return Document::instance()->translator().translate_text(key); }
  void play_until(DayReceiver& receiver, std::size_t second) { play_day_until(app, receiver, second); }
  // The trip list's row of the first trip.
  std::vector<std::wstring> row() {
    return app.ui([] {
      auto& list = *AppDriver::find_as<app::ControlStatisticGrid>(L"Main", L"lstStats");
      return std::vector<std::wstring>{app::ControlStatisticGrid::first_line(trip(), list.get_properties()),
                                       app::ControlStatisticGrid::second_line(trip())};
    });
  }
  // Every row of the values page: name, value with its units, the moment it was reached.
  std::vector<std::wstring> values_page() {
    return app.ui([] {
      std::vector<std::wstring> out;
      auto* page = AppDriver::find_as<app::StatsValues>(L"Main", L"panStatsValues");
      if (!page) return out;
      const app::ControlValuesGrid& grid = page->values();
      for (std::int32_t r = 0; r < grid.row_count(); ++r)
        out.push_back(grid.cell_text(0, r) + L"|" + grid.cell_text(1, r) + L"|" + grid.cell_text(2, r));
      return out;
    });
  }
  std::vector<pm::Message> outbox() const { return sent_messages(); }

  AppDriver app;
};

TEST_P(DayTest, AnHourOfTheDayRecordedEveryPageAgreesWithTheTripAndEverythingIsBackAfterARestart) {
  const std::vector<std::string> day = day_seconds(60);
  ASSERT_EQ(day.size(), 3600u);

  // First start with the log on and no saved receiver: the receiver form; a search finds the
  // receiver at its rate and OK saves it.
  app.write_registry(L"", 0, true);
  DayReceiver receiver(day_port, day);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  const std::wstring log = app.log_text();
  std::size_t at = 0;
  for (const wchar_t* line : {L" WinMain: 1\n", L" WinMain: 2.55\n", L"owner.name=", L" WinMain: 13\n", L" WinMain: 14\n"}) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::wstring::npos) << platform::text::to_utf8(line) << " in order";
    at = found;
  }
  ASSERT_TRUE(app.scan());
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), day_port);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_NE(app.registry_text().find("\"port\"=\"COM0:\""), std::string::npos) << app.registry_text();
  char saved_rate[32];
  std::snprintf(saved_rate, sizeof saved_rate, "\"baudrate\"=dword:%08x", day_baud);
  EXPECT_NE(app.registry_text().find(saved_rate), std::string::npos) << app.registry_text();
  const std::vector<std::wstring> view = app.menu_entries(L"menuView");
  EXPECT_NE(std::find(view.begin(), view.end(), L"menuRideView*"), view.end());

  // A new trip "Ride" under "My Montaro": its files, row 0, paused until played.
  app.command(L"menuNew");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  app.ui([] { AppDriver::find_as<skinner::ControlEdit>(L"FileLocation", L"edtName")->set_text(L"Ride"); });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  const fs::path stat = trips_folder() / "Ride.stat";
  ASSERT_TRUE(fs::is_regular_file(stat));
  for (int level = 0; level < gps::Track::levels; ++level) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%02d", level);
    EXPECT_TRUE(fs::exists(trips_folder() / ("Ride" + std::string(suffix)))) << suffix;
  }
  EXPECT_EQ(app.ui([&] { return app.main_form()->stats_list().trip_list().get_selected(); }), 0);
  app.command(L"menuTogglePause");
  ASSERT_FALSE(app.ui([] { return trip().is_paused(); }));
  const std::size_t first = receiver.next();

  // Half an hour of the day: the speed shown is the receiver's, the trip grows and is saved.
  const std::string saved = [&] {
    std::ifstream in(stat, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, 1800));
  const std::string knots = rmc_knots(day[receiver.next() - 1]);
  ASSERT_FALSE(knots.empty());
  EXPECT_EQ(app.text_of(L"Main", L"lcdBig"),
            app.ui([&] { return Document::instance()->format_speed(std::stod(knots) * 1852.0 / 3600.0, 1); }));
  EXPECT_GT(stored(), 1000);
  {
    std::ifstream in(stat, std::ios::binary);
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), saved)
        << "autosaved while recording";
  }

  // The position by SMS every minute to one number, from now on.
  app.ui([] {
    Document::instance()->settings()[L"SMS"][L"Address"].set(L"+41791234567" + std::wstring(liba::address_separator));
  });
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  ASSERT_TRUE(app.select_item(L"SendSMS", L"cmbPeriod", app.ui([] { return translated(L"SEND_PERIOD_1_MIN"); })));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  const std::size_t sending_from = receiver.next();

  // The rest of the hour.
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, day.size()));
  ASSERT_TRUE(receiver.done());
  const std::size_t sending_seconds = receiver.next() - sending_from;
  const std::size_t sent = outbox().size();
  EXPECT_GE(sent, 1u);
  EXPECT_LE(sent, sending_seconds / 60 + 1) << "never more often than the period";
  for (const pm::Message& m : outbox()) EXPECT_EQ(m.recipient, L"+41791234567");
  // The receiver is silent now: the position stays the same, nothing more goes out.
  app.advance(125000);
  EXPECT_EQ(outbox().size(), sent) << "the same position is not sent again";
  app.command(L"menuCancelSendPosition");
  EXPECT_EQ(app.ui([] { return Document::instance()->settings()[L"SMS"][L"Period"].value(); }), L"0");

  // Every stored second of the recording is in the trip (the filter may keep the last back).
  EXPECT_GE(stored(), static_cast<std::int32_t>((day.size() - first) / 2));
  // The trip list: the trip's distance in its row.
  const std::vector<std::wstring> kept = row();
  const std::wstring distance = app.ui([] {
    const Document& d = *Document::instance();
    return d.format_distance(trip().get(L"ValueTotalDistance").number(), 1);
  });
  EXPECT_NE(kept[0].find(L"Ride (" + distance), std::wstring::npos) << platform::text::to_utf8(kept[0]);
  EXPECT_NE(kept[0], L"Ride (0.0 km)");

  // The values page: every row is the trip's value in the chosen units.
  app.command(L"menuStatisticView");
  const std::vector<std::wstring> values = values_page();
  ASSERT_FALSE(values.empty());
  app.ui([&] {
    const Document& d = *Document::instance();
    const std::vector<std::wstring>& keys = *d.current_value_keys();
    auto* page = AppDriver::find_as<app::StatsValues>(L"Main", L"panStatsValues");
    ASSERT_EQ(keys.size(), values.size());
    for (std::size_t r = 0; r < keys.size(); ++r) {
      const Statistic::Value& value = trip().get(keys[r]);
      EXPECT_EQ(page->values().cell_text(1, static_cast<std::int32_t>(r)),
                document::value_line(value, d, page->get_properties()))
          << platform::text::to_utf8(keys[r]);
    }
  });
  EXPECT_TRUE(app.visible(L"Main", L"panStatsValues"));

  // The map page: the track is drawn; a label at the current point, found again in the list.
  app.command(L"menuTrackView");
  EXPECT_TRUE(app.visible(L"Main", L"panStatsTrack"));
  app.command(L"menuSetPushpin");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  app.ui([] { AppDriver::find_as<skinner::ControlEdit>(L"AddLabelDialog", L"edit_name")->set_text(L"Lunch"); });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(fs::exists(app.folder() / "labels.lbl"));
  app.command(L"menuPushpins");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  EXPECT_EQ(app.ui([] {
    auto* dialog = dynamic_cast<skinner::DialogLabels*>(skinner::Form::current_modal());
    return dialog ? dialog->row_count() : -1;
  }),
            1);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));

  // Both profiles: the axis numbers are the graph's bounds, which hold the trip's last point.
  for (const wchar_t* view : {L"menuAltitudeView", L"menuSpeedView"}) {
    SCOPED_TRACE(platform::text::to_utf8(view));
    app.command(view);
    app.ui([&] {
      auto* page = dynamic_cast<app::StatsAltitude*>(app.main_form()->current_page());
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(page->is_visible());
      EXPECT_EQ(page->speed_mode(), std::wstring(view) == L"menuSpeedView");
      const Document& d = *Document::instance();
      const double lower = page->graph().lower_bound();
      const double upper = page->graph().upper_bound();
      GPSPoint last;
      ASSERT_TRUE(trip().track().read_point(trip().record_count() - 1, last));
      const double v = page->speed_mode() ? last.speed : last.height;
      EXPECT_LE(lower, v);
      EXPECT_GE(upper, v);
      const auto shown = [&](double x) { return page->speed_mode() ? d.format_speed(x, 1) : d.format_short_distance(x, 1); };
      auto* max = dynamic_cast<skinner::ControlFrame*>(AppDriver::find_in(page->inner(), L"frmScaleMax"));
      auto* min = dynamic_cast<skinner::ControlFrame*>(AppDriver::find_in(page->inner(), L"frmScaleMin"));
      ASSERT_TRUE(max && min);
      EXPECT_EQ(max->text(), shown(upper));
      EXPECT_EQ(min->text(), shown(lower));
    });
  }

  // Exit: the last start-up line, the start position kept, the trip saved.
  app.command(L"menuExit");
  ASSERT_EQ(app.wait_exit(), 0);
  EXPECT_NE(app.log_text().find(L" WinMain: 15 (before destructors)"), std::wstring::npos);

  // A new start: the trip with its row and values, the label.
  receiver.unplug();
  app.start_to_main_form();
  EXPECT_EQ(row(), kept);
  app.command(L"menuStatisticView");
  EXPECT_EQ(values_page(), values);
  EXPECT_EQ(app.ui([] {
    const Labels& labels = Document::instance()->labels();
    return labels.size() == 1 ? labels[0].name : std::wstring();
  }),
            L"Lunch");
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(DayTest, AnUnpluggedReceiverShowsAsNoneLosesNothingAndIsFoundAgainThroughTheReceiverForm) {
  // From the middle of the day, where the skier moves.
  const std::vector<std::string> day = day_seconds(60);
  app.write_registry(day_port, day_baud);
  auto receiver = std::make_unique<DayReceiver>(day_port, day, 1800);
  ASSERT_NO_FATAL_FAILURE(start_recording());
  ASSERT_NO_FATAL_FAILURE(play_until(*receiver, 2100));
  ASSERT_EQ(driver_state(), POSITION);
  const std::int32_t before = stored();
  ASSERT_GT(before, 20);
  const fs::path level0 = trips_folder() / "noname.00";

  // Unplugged: the line hangs up; the page shows no receiver, every stored point stays.
  const std::size_t resume_at = receiver->next();
  receiver.reset();
  ASSERT_TRUE(app.wait_advancing([&] { return driver_state() == NO_GPS; }, 100, std::chrono::seconds(20)))
      << "a receiver that is gone is shown as none";
  app.advance(5000);
  EXPECT_GE(stored(), before);
  const std::int32_t kept = stored();
  ASSERT_TRUE(app.ui([] { return trip().track().flush(); }));
  EXPECT_GE(fs::file_size(level0), static_cast<std::uintmax_t>(kept) * 1u) << "the stored points are on disk";

  // Plugged back (a new line under the same port name): nothing happens by itself...
  receiver = std::make_unique<DayReceiver>(day_port, day, resume_at);
  app.advance(5000);
  EXPECT_EQ(driver_state(), NO_GPS) << "the program never reopens a port by itself";
  EXPECT_EQ(stored(), kept);
  // ...until the receiver form opens it again.
  app.command(L"menuGPS");
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  ASSERT_NO_FATAL_FAILURE(play_until(*receiver, resume_at + 300));
  EXPECT_EQ(driver_state(), POSITION);
  EXPECT_GT(stored(), kept);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(DayTest, ACardTakenOutUnderARecordingTripIsReportedAndTheOtherTripRecordsOn) {
  const fs::path card = app.folder().path() / "card";
  fs::create_directories(card);
  ScopedEnv cards("MONTARO_STORAGE_CARDS", card.string());
  const std::vector<std::string> day = day_seconds(60);
  app.write_registry(day_port, day_baud);
  DayReceiver receiver(day_port, day, 1800);
  app.start_to_main_form();
  const std::wstring main_memory = app.ui([] { return translated(L"MainMemory"); });
  for (const auto& [name, place] : {std::pair{L"Away", std::wstring(L"card")}, std::pair{L"Home", main_memory}})
    ASSERT_TRUE(app.new_trip(name, place));
  const auto points = [&](const fs::path& file) {
    return app.ui([file] {
      for (const auto& t : Document::instance()->statistics())
        if (t->file_name() == ProgramFolder::wide(file)) return t->record_count();
      return -1;
    });
  };
  const fs::path away = card / "My Montaro" / "Away.stat";
  const fs::path home = trips_folder() / "Home.stat";
  app.ui([] {
    for (const auto& t : Document::instance()->statistics()) t->resume();
  });
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, 1950));
  ASSERT_GT(points(away), 0);
  ASSERT_GT(points(home), 0);

  // The card goes: the next autosave reports the trip on it, once.
  fs::remove_all(card);
  ASSERT_TRUE(app.wait_advancing([&] { return app.top_form() == L"MessageOk"; }, 100, std::chrono::seconds(30)))
      << "the lost trip is reported";
  EXPECT_NE(app.ui([] {
    auto* text = AppDriver::find_as<skinner::ControlFrame>(L"MessageOk", L"frmText");
    return text ? text->text() : std::wstring();
  }).find(L"Away.stat"), std::wstring::npos);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));

  // The trip in the main memory records and is saved as before; the program goes on.
  const std::int32_t home_points = points(home);
  const auto home_text = [&] {
    std::ifstream in(home, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string home_saved = home_text();
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, receiver.next() + 210));
  EXPECT_EQ(app.top_form(), L"Main") << "reported once";
  EXPECT_GT(points(home), home_points);
  EXPECT_NE(home_text(), home_saved);
  EXPECT_FALSE(fs::exists(card));
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
  app.start_to_main_form();
  EXPECT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 1u) << "the card's trip is gone with it";
  EXPECT_GT(points(home), home_points);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(DayTest, ARegistryFileEditedByHandWhileRecordingIsTakenUpOrReportedWhenBroken) {
  const std::vector<std::string> day = day_seconds(60);
  app.write_registry(day_port, day_baud);
  DayReceiver receiver(day_port, day, 1800);
  ASSERT_NO_FATAL_FAILURE(start_recording());
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, 1860));
  const auto log_size = [&] { return fs::file_size(app.log_file()); };

  // The log switched off by hand: nothing more is logged; on again: it is.
  app.write_registry(day_port, day_baud, false);
  app.advance(1000);
  const std::uintmax_t off = log_size();
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, receiver.next() + 10));
  EXPECT_EQ(log_size(), off) << "the log is off";
  app.write_registry(day_port, day_baud, true);
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, receiver.next() + 10));
  const std::uintmax_t on = log_size();  // a log switched on starts its file anew
  EXPECT_GT(on, 0u);
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, receiver.next() + 10));
  EXPECT_GT(log_size(), on) << "the log is on again";

  // A broken file: reported in the log; recording goes on.
  const std::int32_t before = stored();
  std::ofstream(app.registry_file(), std::ios::binary | std::ios::trunc) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Soft";
  ASSERT_NO_FATAL_FAILURE(play_until(receiver, receiver.next() + 30));
  EXPECT_NE(app.log_text().find(L"registry file "), std::wstring::npos) << "the broken file is reported";
  EXPECT_GT(stored(), before) << "recording goes on";
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, DayTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
