// The disk under a recording trip fills up while the program records from a pseudo-terminal
// receiver: the main memory's folder is a small disk of its own (a tmpfs in a mount namespace of
// the test's own) holding the recording trip "Full" and a stored trip "Kept"; a second trip "Away"
// records on the storage card, another disk. The filling is reported, the program goes on, "Away"
// and "Kept" are untouched by it, room made again lets "Full" record on, and after an exit on the
// full disk and a new start the track holds the points the program had taken that found room, each
// one a position the receiver sent, in order, every file whole. On the full disk a new trip is
// refused and a trip moved there from the card stays whole where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/StatsList.h"
#include "app/StatsValues.h"
#include "base/Xml.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "gps/GPSPoint.h"
#include "gps/Track.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DayReceiver.h"
#include "tests/app/SkiDay.h"
#include "tests/support/FileContents.h"
#include "tests/support/SmallDisk.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t disk_octets = 1 << 20;

// A position the receiver sent, as the track stores it.
struct Position {
  std::int32_t longitude = 0;
  std::int32_t latitude = 0;
};

// "ddmm.mmmm" (or "dddmm.mmmm") and its hemisphere as degrees.
double nmea_degrees(const std::string& field, const std::string& hemisphere, int degree_digits) {
  const double degrees = std::stod(field.substr(0, degree_digits)) + std::stod(field.substr(degree_digits)) / 60;
  return hemisphere == "S" || hemisphere == "W" ? -degrees : degrees;
}

// The GGA position of every second of the day that has one.
std::vector<Position> sent_positions(const std::vector<std::string>& day) {
  std::vector<Position> out;
  for (const std::string& second : day) {
    const std::size_t gga = second.find("$GPGGA");
    if (gga == std::string::npos) continue;
    std::vector<std::string> fields;
    std::size_t at = gga;
    for (int i = 0; i < 7; ++i) {
      const std::size_t comma = second.find(',', at);
      if (comma == std::string::npos) break;
      const std::size_t next = second.find_first_of(",*", comma + 1);
      fields.push_back(second.substr(comma + 1, next - comma - 1));
      at = comma + 1;
    }
    if (fields.size() < 6 || fields[1].empty() || fields[3].empty() || fields[5] == "0") continue;
    out.push_back(Position{gps::to_angle_units(nmea_degrees(fields[3], fields[4], 3)),
                           gps::to_angle_units(nmea_degrees(fields[1], fields[2], 2))});
  }
  return out;
}

// The files of one trip ("<name>.stat", "<name>.00" ...) in a folder, by name, with their octets.
std::map<std::string, std::string> trip_files(const fs::path& folder, const std::string& name) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(name + ".", 0) == 0)
      files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

class DiskFullTest : public ::testing::Test {
 protected:
  ~DiskFullTest() override {
    if (app.running()) {
      while (app.top_form() == L"MessageOk") app.click(L"btnOk");
      app.command(L"menuExit");
      app.wait_exit();
    }
  }

  static Statistic* trip(const fs::path& file) {
    for (const auto& t : Document::instance()->statistics())
      if (t->file_name() == ProgramFolder::wide(file)) return t.get();
    return nullptr;
  }
  std::int32_t points(const fs::path& file) {
    return app.ui([file] {
      Statistic* t = trip(file);
      return t ? t->record_count() : -1;
    });
  }
  double distance(const fs::path& file) {
    return app.ui([file] {
      Statistic* t = trip(file);
      return t ? t->get(L"ValueTotalDistance").number() : -1.0;
    });
  }
  // Every point the program's track of the trip holds, buffered ones included.
  std::vector<Position> held(const fs::path& file) {
    return app.ui([file] {
      std::vector<Position> out;
      Statistic* t = trip(file);
      GPSPoint p;
      for (std::int32_t i = 0; t && t->track().read_point(i, p); ++i)
        out.push_back(Position{gps::to_angle_units(p.longitude), gps::to_angle_units(p.latitude)});
      return out;
    });
  }
  std::wstring message_text() {
    return app.ui([] {
      auto* text = AppDriver::find_as<skinner::ControlFrame>(L"MessageOk", L"frmText");
      return text ? text->text() : std::wstring();
    });
  }
  // One second of the day: the clock moves a second in single timer steps, so that a message the
  // program opens on one leaves none of the second's steps waiting under it, and the receiver sends.
  bool play_second(DayReceiver& receiver) {
    const std::size_t before = receiver.next();
    for (int step = 0; step < 10; ++step) app.advance(100);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (receiver.next() == before && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_GT(receiver.next(), before) << "the receiver stopped sending";
    return receiver.next() > before;
  }
  void play(DayReceiver& receiver, int seconds) {
    for (int second = 0; second < seconds; ++second)
      if (!play_second(receiver)) return;
    app.advance(300);  // the last second read and handled
  }
  // Plays the day until `done` holds (false after `limit` seconds).
  bool play_while_not(DayReceiver& receiver, const std::function<bool()>& done, int limit) {
    for (int second = 0; second < limit; ++second) {
      if (done()) return true;
      if (!play_second(receiver)) return false;
    }
    return done();
  }
  // A condition for play_while_not: for the last 20 s the trip's track has taken no point while
  // that of `other`, fed the same fixes, took some (a skier standing still adds none to either).
  std::function<bool()> refusing(const fs::path& file, const fs::path& other) {
    return [this, file, other, seen = std::vector<std::pair<std::int32_t, std::int32_t>>()]() mutable {
      seen.emplace_back(points(file), points(other));
      if (seen.size() <= 20) return false;
      const auto& [file_then, other_then] = seen[seen.size() - 21];
      return seen.back().first == file_then && seen.back().second > other_then + 10;
    };
  }

  AppDriver app;
};

TEST_F(DiskFullTest, AFullDiskIsReportedTheTrackKeepsAWholePrefixAndRoomAgainLetsTheTripRecordOn) {
  const fs::path documents = app.folder().path() / "documents";
  SmallDisk disk(documents, disk_octets);
  if (!disk.mounted()) GTEST_SKIP() << "no small disk of the test's own: " << disk.why();
  const fs::path trips = documents / "My Montaro";
  const fs::path card = app.folder().path() / "card";
  fs::create_directories(card);
  // A stored trip on the small disk that never records: it comes through byte for byte.
  ASSERT_TRUE(write_ski_day(trips, "Kept", 20));
  const std::map<std::string, std::string> kept = trip_files(trips, "Kept");
  ASSERT_EQ(kept.size(), 1u + gps::Track::levels);

  const std::vector<std::string> day = day_seconds(60);
  const std::vector<Position> sent = sent_positions(day);
  ASSERT_GT(sent.size(), 3000u);
  app.write_registry(day_port, day_baud);
  DayReceiver receiver(day_port, day, 1800);
  app.start_to_main_form();
  // Every fix is stored as sent, so that the track can be compared with the receiver's positions.
  app.ui([] { Document::instance()->settings()[L"Navigation"][L"Filter"].set(L"FILTER_NONE"); });
  const std::wstring main_memory = app.ui([] { return Document::instance()->translator().translate_text(L"MainMemory"); });
  ASSERT_TRUE(app.new_trip(L"Full", main_memory));
  ASSERT_TRUE(app.new_trip(L"Away", L"card"));
  const fs::path full = trips / "Full.stat";
  const fs::path away = card / "My Montaro" / "Away.stat";
  ASSERT_TRUE(app.ui([&] {
    Statistic* k = trip(trips / "Kept.stat");
    if (!k || !k->is_paused() || !trip(full) || !trip(away)) return false;
    trip(full)->resume();
    trip(away)->resume();
    return true;
  }));
  ASSERT_NO_FATAL_FAILURE(play_day_until(app, receiver, 1920));
  ASSERT_GT(points(full), 60);
  ASSERT_GT(points(away), 60);
  ASSERT_FALSE(liba::xml_load_file(ProgramFolder::wide(full)).empty()) << "autosaved";

  // The disk fills up, the recording taking its last blocks: first the trip's file has no room to
  // be replaced, and the next autosave reports the trip; then its track has none either.
  ASSERT_TRUE(disk.fill("filler", 24 * 1024));
  const std::wstring failed = app.ui([] { return Document::instance()->translator().translate_text(L"AUTOSAVE_FAILED"); });
  ASSERT_TRUE(play_while_not(receiver, [&] { return app.top_form() == L"MessageOk"; }, 600))
      << "a full disk under a recording trip is reported; " << disk.free_octets() << " octets free";
  EXPECT_NE(message_text().find(failed), std::wstring::npos) << platform::text::to_utf8(message_text());
  EXPECT_NE(message_text().find(L"Full.stat"), std::wstring::npos) << platform::text::to_utf8(message_text());
  // While the message waits, the program goes on: the card's trip records, the full one until its
  // track has no room left.
  const std::int32_t away_points = points(away);
  ASSERT_TRUE(play_while_not(receiver, refusing(full, away), 600)) << "the recording fills the disk";
  EXPECT_GT(points(away), away_points);
  EXPECT_NE(app.log_text().find(L"the track refuses points"), std::wstring::npos);
  const std::int32_t full_points = points(full);
  const double full_distance = distance(full);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  // The pages answer; the full trip counts none of the points its track refuses.
  app.command(L"menuStatisticView");
  EXPECT_TRUE(app.ui([&] { return app.main_form()->current_page() == &app.main_form()->stats_values(); }));
  app.command(L"menuRideView");
  EXPECT_TRUE(app.ui([&] { return app.main_form()->current_page() == &app.main_form()->stats_list(); }));
  play(receiver, 30);
  EXPECT_EQ(points(full), full_points);
  EXPECT_EQ(distance(full), full_distance);
  EXPECT_EQ(app.top_form(), L"Main") << "reported once";

  // Room again: the trip records on by itself and its autosave succeeds.
  fs::remove(documents / "filler");
  play(receiver, 30);
  EXPECT_GT(points(full), full_points) << "recording goes on once there is room";
  EXPECT_GT(distance(full), full_distance);
  const std::string saved = read_file(full);
  play(receiver, 110);
  EXPECT_NE(read_file(full), saved) << "autosaved again";
  EXPECT_EQ(app.top_form(), L"Main");

  // Full again, at once, from outside, while the trip's newest points wait in its buffer for a
  // block that the disk then no longer has. Saved in between, the trip is reported anew.
  const fs::path level0 = trips / "Full.00";
  const auto blocks = [block = disk.block_octets()](std::uintmax_t octets) { return (octets + block - 1) / block; };
  ASSERT_TRUE(play_while_not(
      receiver,
      [&] { return blocks(points(full) * gps::Track::point_record_size) > blocks(fs::file_size(level0)); }, 600))
      << "the newest points wait for a new block";
  const std::uintmax_t on_disk = fs::file_size(level0);
  ASSERT_TRUE(disk.fill("filler", 0));
  ASSERT_TRUE(play_while_not(receiver, refusing(full, away), 600)) << "the full disk refuses the trip's points";
  ASSERT_TRUE(play_while_not(receiver, [&] { return app.top_form() == L"MessageOk"; }, 120))
      << "a trip saved since it was reported is reported when its saving fails again";
  EXPECT_NE(message_text().find(L"Full.stat"), std::wstring::npos) << platform::text::to_utf8(message_text());
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  const std::vector<Position> taken = held(full);
  const std::int32_t away_taken = points(away);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);

  // What reached the disk is whole records; the points that found no room are lost, no others.
  const std::uintmax_t kept_points = fs::file_size(level0) / gps::Track::point_record_size;
  EXPECT_EQ(fs::file_size(level0) % gps::Track::point_record_size, 0u);
  EXPECT_GE(kept_points * gps::Track::point_record_size, on_disk);
  EXPECT_LT(kept_points, taken.size());
  EXPECT_NE(app.log_text().find(L"could not be written out and are lost"), std::wstring::npos);
  for (int level = 1; level < gps::Track::levels; ++level) {
    char name[16];
    std::snprintf(name, sizeof name, "Full.%02d", level);
    EXPECT_EQ(fs::file_size(trips / name) % gps::Track::index_record_size, 0u) << name;
  }

  // A new start on the still full disk: every trip is back.
  app.start_to_main_form();
  EXPECT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 3u);
  const std::vector<Position> stored = held(full);
  EXPECT_EQ(stored.size(), kept_points);
  std::size_t next = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(stored[i].longitude, taken[i].longitude) << "point " << i;
    ASSERT_EQ(stored[i].latitude, taken[i].latitude) << "point " << i;
    // A position the receiver sent, after the one before it.
    while (next < sent.size() && (std::abs(sent[next].longitude - stored[i].longitude) > 1 ||
                                  std::abs(sent[next].latitude - stored[i].latitude) > 1))
      ++next;
    ASSERT_LT(next, sent.size()) << "point " << i << " is no position that was sent after point " << i - 1;
    ++next;
  }
  EXPECT_TRUE(app.ui([&] { return trip(full)->track().check_consistency(); }));
  EXPECT_GE(points(away), away_taken);
  // The trip files parse; no value names a point beyond the track (a value's index is the count of
  // the points up to the one it names).
  for (const fs::path& file : {full, away}) {
    const liba::ComHolder document = liba::xml_load_file(ProgramFolder::wide(file));
    ASSERT_FALSE(document.empty()) << file;
  }
  EXPECT_TRUE(app.ui([&] {
    Statistic* t = trip(full);
    const Statistic::ValueSet& values = *t->value_set(-1);
    for (const auto& value : values)
      if (value->point_index() > t->record_count()) return false;
    return true;
  })) << "the trip's values name points the track does not hold";
  EXPECT_EQ(trip_files(trips, "Kept"), kept);
  // Nothing else on the disk: no half-written or temporary file.
  const auto names_in = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> names = names_in(trips);
  EXPECT_EQ(names.size(), 2u * (1u + gps::Track::levels)) << ::testing::PrintToString(names);

  // On the full disk a new trip is refused and leaves nothing behind, and the card's trip moved
  // there stays whole where it was.
  const std::map<std::string, std::string> away_files = trip_files(away.parent_path(), "Away");
  struct Case {
    const wchar_t* command;
    const wchar_t* text;
  };
  for (const Case& c : {Case{L"menuNew", L"TRIP_CREATE_FAILED"}, Case{L"menuRename", L"TRIP_MOVE_FAILED"}}) {
    SCOPED_TRACE(platform::text::to_utf8(c.command));
    ASSERT_TRUE(app.ui([&] {
      auto& list = app.main_form()->stats_list().trip_list();
      for (std::int32_t row = 0; list.selected_trip() != trip(away) && row < 3; ++row) list.set_selected(row);
      return list.selected_trip() == trip(away);
    })) << "the card's trip is chosen";
    ASSERT_TRUE(app.choose_trip_place(c.command, L"More", main_memory));
    ASSERT_TRUE(app.wait_form(L"MessageOk"));
    const std::wstring text = app.ui([&] { return Document::instance()->translator().translate_text(c.text); });
    EXPECT_NE(message_text().find(text), std::wstring::npos) << platform::text::to_utf8(message_text());
    app.click(L"btnOk");
    ASSERT_TRUE(app.wait_form(L"Main"));
    EXPECT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 3u);
    EXPECT_EQ(names_in(trips), names);
    EXPECT_EQ(trip_files(away.parent_path(), "Away"), away_files);
  }
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

}  // namespace
}  // namespace montaro::testing
