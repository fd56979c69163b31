// The trip-statistics file: layout, reading of hand-written and damaged files, round trips that go
// on counting correctly, moving and deleting a trip with its track.
#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Xml.h"
#include "document/SlopeValues.h"
#include "tests/document/TripFixture.h"
#include "tests/support/FileContents.h"

using montaro::testing::read_file;
using montaro::testing::write_file;
using trip_testing::TripFixture;
namespace fs = std::filesystem;

namespace {

// The array position is the rule here: entry i must be the i-th child of every saved lap, so a
// value inserted or moved in the layout has to be inserted or moved here too. The 34 entries match
// the child count the layout test expects.
const char* const factory_order[] = {
    "ValueStartTime", "ValueStopTime", "ValueTotalTime", "ValueMovingTime", "ValueTopSpeed", "ValueTotalDistance",
    "ValueAverageSpeed", "ValueMinAltitude", "ValueMaxAltitude", "ValueSlope", "ValueAverageSlopeSpeed",
    "ValueAverageLiftSpeed", "ValueMaxSlopeSpeed", "ValueMaxLiftSpeed", "ValueMaxSlopeAngle", "ValueMaxLiftAngle",
    "ValueNumberOfSlopes", "ValueNumberOfLifts", "ValueAverageSlopeAngle", "ValueAverageLiftAngle",
    "ValueLongestSlopeDistance", "ValueLongestLiftDistance", "ValueTotalSlopeDistance", "ValueTotalLiftDistance",
    "ValueAverageSlopeDistance", "ValueAverageLiftDistance", "ValueSlopeTime", "ValueLiftTime",
    "ValueCaloriesBicycling", "ValueCaloriesSkiing", "ValueCaloriesMountainSkiing", "ValueCaloriesRollerSkating",
    "ValueCaloriesRunning", "ValueCaloriesSnowboarding"};

// Keeps the attributes in the order the element returns them and puts a space after each name, the
// last one included. That is why the expected strings below end in a space and why a change in
// attribute order shows up as a difference.
std::string names_of(const liba::ComHolder& element) {
  std::string names;
  for (const std::wstring& n : liba::xml_attribute_names(element)) names += platform::text::to_utf8(n) + " ";
  return names;
}

// A day with climbs and descents moving north, fed from second `from` on.
void feed_day(TripFixture& f, int from, int count) {
  // Height, speed and latitude depend on the absolute index i and not on the call, so feeding 0 to
  // 199 and then 200 to 299 yields the same points as one run of 300. The round-trip test relies
  // on this.
  for (int i = from; i < from + count; ++i) {
    // One full wave of climb and descent takes about 94 points (2 pi x 15), and the height changes
    // by at most 4 m from one point to the next.
    const double height = 1000 + 60 * std::sin(i / 15.0);
    // The speed cycles through 2 to 8 and the trip moves about 5.5 m north per point, so it never
    // stands still and every step adds distance.
    f.feed(height, 2 + (i % 7), POSITION, 46.5 + i * 0.00005);
  }
}

TEST(StatisticFile, NewTripSavesTheFullLayout) {
  TripFixture f;
  ASSERT_TRUE(f.trip().save());
  // The raw text is kept besides the parsed document because the last check is about how a number
  // is spelled in the file.
  const std::string text = read_file(f.dir() / "trip.stat");
  const liba::ComHolder doc = liba::xml_load_file(f.file());
  const liba::ComHolder root = liba::xml_find_child(doc, L"Statistic");
  ASSERT_TRUE(root.is_element());
  std::wstring pause;
  ASSERT_TRUE(liba::xml_get_attribute(root, L"Pause", pause));
  EXPECT_EQ(pause, L"true");
  // The first Lap element holds the whole trip and the second its first lap. Both have the same
  // layout, so one loop checks them.
  ASSERT_EQ(liba::xml_child_count(root), 2);
  for (int lap = 0; lap < 2; ++lap) {
    const liba::ComHolder l = liba::xml_child_at(root, lap);
    EXPECT_EQ(liba::xml_node_name(l), L"Lap");
    ASSERT_EQ(liba::xml_child_count(l), 34);
    for (int i = 0; i < 34; ++i) {
      const liba::ComHolder v = liba::xml_child_at(l, i);
      std::wstring name, date;
      ASSERT_TRUE(liba::xml_get_attribute(v, L"Name", name));
      EXPECT_EQ(platform::text::to_utf8(name), factory_order[i]);
      ASSERT_TRUE(liba::xml_get_attribute(v, L"Date", date));
      // An unset time is written as this date and not left out, so the Date attribute is present
      // even for a value that was never reached.
      EXPECT_EQ(date, L"1601 01 01 00 00 00");
      const std::string n = factory_order[i];
      // The speed and angle averages carry a Count, without which a reloaded trip could not go on
      // averaging; the longest distances carry V, the length of the current run. The average
      // distances have neither and fall into the plain case.
      const std::string expected = n == "ValueAverageSpeed" || n == "ValueAverageSlopeSpeed" ||
                                           n == "ValueAverageLiftSpeed" || n == "ValueAverageSlopeAngle" ||
                                           n == "ValueAverageLiftAngle"
                                       ? "Name Date Value Index Count "
                                   : n == "ValueLongestSlopeDistance" || n == "ValueLongestLiftDistance"
                                       ? "Name Date Value Index V "
                                       : "Name Date Value Index ";
      EXPECT_EQ(names_of(v), expected) << n;
    }
  }
  // An unset value is a zero with six decimals and point index -1, spelled exactly like this.
  EXPECT_NE(text.find("Value=\"0.000000\" Index=\"-1\""), std::string::npos);
}

TEST(StatisticFile, LargeNumbersAreWrittenWithoutExponent) {
  TripFixture f;
  f.trip().resume();
  // The first argument is the height and the second the speed, so 1e9 ends up as the maximum
  // altitude and 1e20 as the top speed.
  f.feed(1e9, 1e20);
  ASSERT_TRUE(f.trip().save());
  const std::string text = read_file(f.dir() / "trip.stat");
  // 1e20 is a 1 followed by 20 zeros. A double holds it exactly, so the reloaded number can be
  // compared for equality further down.
  EXPECT_NE(text.find("Value=\"100000000000000000000.000000\""), std::string::npos);
  EXPECT_EQ(text.find("e+"), std::string::npos);
  f.reload();
  EXPECT_EQ(f.number(L"ValueTopSpeed"), 1e20);
  EXPECT_EQ(f.number(L"ValueMaxAltitude"), 1e9);
}

TEST(StatisticFile, NumbersIgnoreTheLocale) {
  // The name is copied into a string because the text setlocale returns may be overwritten by the
  // next call, and it is needed again to restore the locale.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no German locale installed";
  TripFixture f;
  f.trip().resume();
  // Both numbers are exact in binary and have a fraction, so a decimal comma on writing, or a
  // parser stopping at the point on reading, would change the result.
  f.feed(1234.5, 2.25);
  // The outcome is stored and asserted after the locale is restored. A failing ASSERT returns at
  // once and would leave the German locale in force for the tests that follow. The reload runs
  // under that locale as well, so reading is covered too.
  const bool saved = f.trip().save();
  f.reload();
  std::setlocale(LC_ALL, old.c_str());
  ASSERT_TRUE(saved);
  EXPECT_NE(read_file(f.dir() / "trip.stat").find("Value=\"1234.500000\""), std::string::npos);
  EXPECT_EQ(f.number(L"ValueMaxAltitude"), 1234.5);
  EXPECT_EQ(f.number(L"ValueTopSpeed"), 2.25);
}

struct PauseCase {
  const char* attribute;  // nullptr: none
  bool paused;
};

class StatisticPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(StatisticPause, ReadsEveryWrittenForm) {
  TripFixture f;
  // With nullptr the whole attribute is left out, which is a different case from an attribute with
  // an unknown text.
  const std::string pause = GetParam().attribute ? std::string(" Pause=\"") + GetParam().attribute + "\"" : "";
  write_file(f.dir() / "trip.stat", "<Statistic" + pause + "><Lap/><Lap/></Statistic>");
  f.reload();
  EXPECT_EQ(f.trip().is_paused(), GetParam().paused);
  EXPECT_EQ(f.trip().value_set_count(), 2);
}

// Words are read in either case and 1 and 0 stand for them. A missing or unknown text gives a
// paused trip, so a doubtful file does not start counting by itself.
INSTANTIATE_TEST_SUITE_P(Forms, StatisticPause,
                         ::testing::Values(PauseCase{"true", true}, PauseCase{"false", false},
                                           PauseCase{"True", true}, PauseCase{"FALSE", false}, PauseCase{"1", true},
                                           PauseCase{"0", false}, PauseCase{nullptr, true},
                                           PauseCase{"maybe", true}));

// A file written the way the device wrote it, on one line, with one lap lacking values, an unknown
// name, unreadable and non-finite numbers; and hand-edited around with comments and indentation.
TEST(StatisticFile, ReadsHandWrittenFiles) {
  TripFixture f;
  write_file(f.dir() / "trip.stat",
             "<?xml version=\"1.0\"?>\n<!-- my day -->\n<Statistic Pause=\"0\">\n  <!-- whole trip -->\n  <Lap>"
             "<Value Name=\"ValueTopSpeed\" Date=\"2025 03 28 20 47 24\" Value=\"32.300000\" Index=\"731\"/>"
             "<Value Name=\"ValueAverageSpeed\" Date=\"1601 01 01 00 00 00\" Value=\"123.450000\" Index=\"-1\" Count=\"42\"/>"
             "<Value Name=\"ValueLongestSlopeDistance\" Value=\"800.5\" V=\"120.25\"/>"
             "<Value Name=\"ValueTotalTime\" Value=\"nan\" Index=\"x\"/>"
             "<Value Name=\"ValueMovingTime\" Value=\"1e999\"/>"
             "<Value Name=\"ValueAverageSlopeAngle\" Value=\"-1.0\" Count=\"-3\"/>"
             "<Value Name=\"ValueNoSuchThing\" Value=\"7\"/>"
             "</Lap>\n  <Lap>\n  </Lap>\n</Statistic>\n");
  f.reload();
  Statistic& trip = f.trip();
  EXPECT_FALSE(trip.is_paused());
  ASSERT_EQ(trip.value_set_count(), 2);  // comments and white space make no laps
  // Reading "32.300000" gives the same double as the literal 32.3, so equality holds without a
  // tolerance.
  EXPECT_EQ(f.number(L"ValueTopSpeed"), 32.3);
  EXPECT_EQ(trip.get(L"ValueTopSpeed").point_index(), 731);
  EXPECT_EQ(trip.get(L"ValueTopSpeed").time().to_text(), "2025 03 28 20 47 24");
  // For an average the file stores the sum in Value and the number of samples in Count: 123.45
  // over 42 samples reads as about 2.94.
  EXPECT_NEAR(f.number(L"ValueAverageSpeed"), 123.45 / 42, 1e-12);
  EXPECT_EQ(f.number(L"ValueLongestSlopeDistance"), 800.5);
  // The run is not part of the common value interface, hence the cast. It is stored apart from the
  // longest distance, here 120.25 against 800.5.
  EXPECT_EQ(dynamic_cast<const ValueLongestSlopeDistance&>(trip.get(L"ValueLongestSlopeDistance")).run(), 120.25);
  // "nan" is dropped and the value stays at 0; the unreadable index "x" likewise leaves -1.
  EXPECT_EQ(f.number(L"ValueTotalTime"), 0);
  EXPECT_EQ(trip.get(L"ValueTotalTime").point_index(), -1);
  // 1e999 is beyond the range of a double and would become infinity, which is dropped in the same
  // way.
  EXPECT_EQ(f.number(L"ValueMovingTime"), 0);
  EXPECT_EQ(f.number(L"ValueAverageSlopeAngle"), 0);  // no count taken, so no average
  EXPECT_EQ(f.number(L"ValueTopSpeed", 2), 0);        // the lap without values is unset
}

// A trip file with a single lap (or none) is topped up with a lap of its own: no value is fed twice.
TEST(StatisticFile, TooFewLapsAreToppedUp) {
  // Both bodies say Pause="false", so the fix fed below counts without a call to resume.
  for (const char* body : {"<Statistic Pause=\"false\"><Lap><Value Name=\"ValueTotalTime\" Value=\"10\"/></Lap></Statistic>",
                           "<Statistic Pause=\"false\"/>"}) {
    TripFixture f;
    write_file(f.dir() / "trip.stat", body);
    f.reload();
    ASSERT_EQ(f.trip().value_set_count(), 2) << body;
    // This is 10 for the first body and 0 for the second. One fix adds one second, so the whole
    // trip must show 11 or 1 while the added lap shows 1 in both cases.
    const double before = f.number(L"ValueTotalTime");
    f.feed(100, 5);
    EXPECT_EQ(f.number(L"ValueTotalTime"), before + 1) << body;
    EXPECT_EQ(f.number(L"ValueTotalTime", 2), 1) << body;
  }
}

TEST(StatisticFile, UnreadableFileIsKeptAside) {
  TripFixture f;
  // The text breaks off inside an attribute name, as after an interrupted write, so it is not
  // well-formed XML.
  const std::string damaged = "<Statistic Pause=\"false\"><Lap><Value Name=\"ValueTotalTime\" Val";
  write_file(f.dir() / "trip.stat", damaged);
  f.reload();
  // With nothing readable the trip starts like a new one: paused, with the whole trip and one lap.
  EXPECT_TRUE(f.trip().is_paused());
  EXPECT_EQ(f.trip().value_set_count(), 2);
  EXPECT_EQ(read_file(f.dir() / "trip.stat.bad"), damaged);
  // The damaged file is moved and not copied, which leaves the name free for the save below.
  EXPECT_FALSE(fs::exists(f.dir() / "trip.stat"));
  ASSERT_TRUE(f.trip().save());

  // Another damaged file keeps the first one kept aside; an XML file of another kind is kept too.
  write_file(f.dir() / "trip.stat", "<Labels/>");
  f.reload();
  EXPECT_EQ(read_file(f.dir() / "trip.stat.bad"), damaged);
  EXPECT_EQ(read_file(f.dir() / "trip.stat.bad2"), "<Labels/>");

  // An empty file holds nothing to keep.
  write_file(f.dir() / "trip.stat", "");
  f.reload();
  EXPECT_FALSE(fs::exists(f.dir() / "trip.stat.bad3"));
}

// Two trips get the same points, but one is saved and reloaded after 200 of them. The one that ran
// through serves as the expected result for the other.
TEST(StatisticFile, RoundTripKeepsEveryValueAndGoesOnCounting) {
  TripFixture continuous;
  TripFixture reloaded;
  for (TripFixture* f : {&continuous, &reloaded}) {
    f->trip().resume();
    feed_day(*f, 0, 200);
  }
  ASSERT_TRUE(reloaded.trip().save());
  // Everything is copied out before the reload, because the comparison must not depend on value
  // objects that belong to the trip being replaced.
  std::vector<std::wstring> keys;
  std::vector<double> numbers;
  std::vector<std::int32_t> indices;
  std::vector<std::string> dates;
  // Selector -1 is the whole trip and 2 its first lap. The second loop must visit them in the same
  // order, since i runs on across both sets.
  for (int set : {-1, 2})
    for (const auto& v : *reloaded.trip().value_set(set)) {
      keys.push_back(v->key());
      numbers.push_back(v->number());
      indices.push_back(v->point_index());
      dates.push_back(v->time().to_text());
    }
  reloaded.reload();
  EXPECT_FALSE(reloaded.trip().is_paused());
  std::size_t i = 0;
  for (int set : {-1, 2})
    for (const auto& v : *reloaded.trip().value_set(set)) {
      EXPECT_EQ(v->key(), keys[i]);
      // The file has six decimals, so a stored number may be off by half a unit of the last one,
      // which is 5e-7.
      EXPECT_NEAR(v->number(), numbers[i], 5e-7) << platform::text::to_utf8(v->key());
      EXPECT_EQ(v->point_index(), indices[i]) << platform::text::to_utf8(v->key());
      EXPECT_EQ(v->time().to_text(), dates[i]) << platform::text::to_utf8(v->key());
      ++i;
    }

  // Going on: sums and counts continue exactly; the distance misses only the step across the
  // reload, since the previous point is not stored.
  for (TripFixture* f : {&continuous, &reloaded}) feed_day(*f, 200, 100);
  for (const wchar_t* key : {L"ValueTotalTime", L"ValueMovingTime", L"ValueAverageSpeed", L"ValueTopSpeed",
                             L"ValueMinAltitude", L"ValueMaxAltitude", L"ValueCaloriesSkiing", L"ValueStopTime"})
    EXPECT_NEAR(reloaded.number(key), continuous.number(key), 5e-7) << platform::text::to_utf8(key);
  // A stop time is carried by the time of the value and not by its number, so the number compared
  // above says nothing about it.
  EXPECT_TRUE(reloaded.trip().get(L"ValueStopTime").time() == continuous.trip().get(L"ValueStopTime").time());
  // These rebuild points 199 and 200 with the formulas of feed_day, the last point before the
  // reload and the first after it. If feed_day changes, they must change with it.
  GPSPoint a, b;
  a.latitude = 46.5 + 199 * 0.00005;
  a.longitude = b.longitude = 9.8;
  a.height = 1000 + 60 * std::sin(199 / 15.0);
  b.latitude = 46.5 + 200 * 0.00005;
  b.height = 1000 + 60 * std::sin(200 / 15.0);
  // The continuous trip counts the step from 199 to 200 and the reloaded one cannot, so the
  // expected total is lower by exactly that distance.
  EXPECT_NEAR(reloaded.number(L"ValueTotalDistance"),
              continuous.number(L"ValueTotalDistance") - GPSPoint::distance(a, b), 1e-5);
  EXPECT_EQ(reloaded.trip().track().level_count(0), continuous.trip().track().level_count(0));
}

TEST(StatisticFile, SaveFlushesTheTrack) {
  TripFixture f;
  f.trip().resume();
  feed_day(f, 0, 5);
  // The level file already exists at this point, since the files are created when the track is
  // opened, but none of the five points has reached it.
  EXPECT_EQ(fs::file_size(f.dir() / "trip.00"), 0u);  // still in the write buffer
  ASSERT_TRUE(f.trip().save());
  EXPECT_EQ(fs::file_size(f.dir() / "trip.00"), 5 * GPSPoint::record_size);
}

std::vector<std::string> level_names(const std::string& base) {
  std::vector<std::string> names;
  // Levels run from 00 to 19 with two digits, so 7 gives "trip.07" and 12 gives "trip.12".
  for (int i = 0; i < 20; ++i) names.push_back(base + (i < 10 ? ".0" : ".") + std::to_string(i));
  return names;
}

TEST(StatisticFile, MoveTakesTrackAndFileAlong) {
  TripFixture f;
  f.trip().resume();
  feed_day(f, 0, 30);
  ASSERT_TRUE(f.trip().save());
  // The target lies in nested folders and has another base name, so the level files must be
  // renamed along with the trip file.
  const std::wstring target = f.file("sub/folder/renamed.stat");
  ASSERT_TRUE(f.trip().move(target));
  EXPECT_EQ(f.trip().file_name(), target);
  EXPECT_FALSE(fs::exists(f.dir() / "trip.stat"));
  for (const std::string& name : level_names("trip")) EXPECT_FALSE(fs::exists(f.dir() / name)) << name;
  for (const std::string& name : level_names("renamed")) EXPECT_TRUE(fs::exists(f.dir() / "sub/folder" / name)) << name;
  EXPECT_EQ(f.trip().track().level_count(0), 30);
  // The moved trip holds its track's lock: a second trip on the same files reads the values but
  // does not open the track, which a reader sees whole.
  Statistic moved(target, f.settings());
  EXPECT_EQ(moved.get(L"ValueTotalTime").number(), 30);
  EXPECT_TRUE(moved.track().is_busy());
  EXPECT_EQ(gps::Track(Statistic::track_path(target), gps::Track::Access::read).level_count(0), 30);
}

TEST(StatisticFile, MoveOntoAnotherTripsFilesIsRefused) {
  // One occupied name is enough for a refusal, be it the trip file or a single level of the track.
  // With "other.07" there is no other.stat at the target, so checking for that file alone would
  // not do.
  for (const char* occupied : {"other.stat", "other.07"}) {
    TripFixture f;
    f.trip().resume();
    feed_day(f, 0, 10);
    ASSERT_TRUE(f.trip().save());
    write_file(f.dir() / occupied, "someone else's");
    EXPECT_FALSE(f.trip().move(f.file("other.stat"))) << occupied;
    EXPECT_EQ(f.trip().file_name(), f.file());
    EXPECT_TRUE(fs::exists(f.dir() / "trip.stat"));
    EXPECT_EQ(read_file(f.dir() / occupied), "someone else's");
    EXPECT_EQ(f.trip().track().level_count(0), 10);
    // The refused move must leave the trip usable: it still saves under its old name, and a second
    // trip reads the ten seconds back from that file.
    ASSERT_TRUE(f.trip().save());
    EXPECT_EQ(Statistic(f.file(), f.settings()).get(L"ValueTotalTime").number(), 10);
  }
}

TEST(StatisticFile, MoveAcrossFileSystems) {
  // The shared-memory file system is another one than the temporary folder's on most machines.
  const fs::path other = "/dev/shm";
  TripFixture f;
  struct stat a {}, b {};
  // Equal device numbers mean that both folders lie on one file system, where a plain rename would
  // work and the test would prove nothing.
  if (::stat(other.c_str(), &b) != 0 || ::stat(f.dir().str().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = other / ("montaro-move-" + std::to_string(::getpid()));
  f.trip().resume();
  feed_day(f, 0, 20);
  ASSERT_TRUE(f.trip().save());
  // A rename cannot cross file systems, so the contents have to be carried over. The result is
  // checked with EXPECT, because an ASSERT would return before the folder outside the temporary
  // directory is removed.
  const bool moved = f.trip().move(platform::text::from_utf8((folder / "away.stat").string()));
  EXPECT_TRUE(moved);
  EXPECT_TRUE(fs::exists(folder / "away.00"));
  EXPECT_FALSE(fs::exists(f.dir() / "trip.stat"));
  EXPECT_EQ(f.trip().track().level_count(0), 20);
  EXPECT_TRUE(f.trip().delete_files());
  std::error_code ec;
  fs::remove_all(folder, ec);
}

TEST(StatisticFile, DeleteFilesRemovesFileAndTrack) {
  TripFixture f;
  f.trip().resume();
  feed_day(f, 0, 3);
  ASSERT_TRUE(f.trip().save());
  EXPECT_TRUE(f.trip().delete_files());
  EXPECT_FALSE(fs::exists(f.dir() / "trip.stat"));
  for (const std::string& name : level_names("trip")) EXPECT_FALSE(fs::exists(f.dir() / name)) << name;
}

}  // namespace

TEST(StatisticFile, PointsTheTrackRefusesAreNotCounted) {
  // A track that cannot take points: a level that is not a file, or one that another writer holds.
  for (const char* why : {"folder", "busy"}) {
    // The obstacle has to be in place before the trip is built, so the folder and the trip are set
    // up by hand here and not through TripFixture.
    montaro::testing::TempDir dir;
    const std::wstring file = platform::text::from_utf8((dir / "trip.stat").string());
    std::unique_ptr<gps::Track> other;
    if (std::string(why) == "folder") {
      // A folder with the name of level 05 cannot be opened as a file. The other levels are free,
      // yet the whole track must refuse points.
      fs::create_directory(dir / "trip.05");
    } else {
      other = std::make_unique<gps::Track>(Statistic::track_path(file));
      ASSERT_TRUE(other->is_open());  // the lock is taken when the files are opened
    }
    document::FixedTripSettings settings(1.0, 0.0, 70.0);
    Statistic trip(file, settings);
    trip.resume();
    GPSPoint p;
    p.latitude = 46.5;
    p.longitude = 9.8;
    p.height = 1000;
    p.speed = 3;
    for (int i = 0; i < 20; ++i) {
      // Each point lies about 11 m further on at a speed of 3, above the minimum of 1, so distance
      // and top speed would grow if the points were counted.
      p.latitude += 0.0001;
      p.date = trip_testing::second(i);
      trip.process_point(POSITION, p, p.date);
    }
    EXPECT_EQ(trip.get(L"ValueTotalDistance").number(), 0) << why;
    EXPECT_EQ(trip.get(L"ValueTopSpeed").number(), 0) << why;
    EXPECT_EQ(trip.record_count(), 0) << why;
    if (other) {
      EXPECT_EQ(other->level_count(0), 0) << why;
    }
  }
}

TEST(StatisticFile, DeletingATrackAnotherWriterHoldsFailsAndLeavesItsFiles) {
  montaro::testing::TempDir dir;
  const std::wstring file = platform::text::from_utf8((dir / "trip.stat").string());
  gps::Track writer(Statistic::track_path(file));
  GPSPoint p;
  p.latitude = 46.5;
  p.longitude = 9.8;
  p.date = trip_testing::second(1);
  ASSERT_TRUE(writer.append_fix(POSITION, p));
  ASSERT_TRUE(writer.flush());
  document::FixedTripSettings settings(1.0, 0.0, 70.0);
  Statistic trip(file, settings);
  EXPECT_FALSE(trip.delete_files());
  // All 20 levels must still be there: a delete that removed some of them before noticing the lock
  // would damage the other writer's track.
  for (const std::string& name : level_names("trip")) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_EQ(writer.level_count(0), 1);
}

// The file says that the trip records before its levels take a point (a start after a crash opens
// and checks the levels of such trips only): the first stored point after each resume writes it,
// a fix that stores nothing does not, nor do later points.
TEST(StatisticFile, TheFileSaysTheTripRecordsBeforeItsLevelsTakeAPoint) {
  montaro::testing::TempDir dir;
  const fs::path path = dir / "trip.stat";
  const std::wstring file = platform::text::from_utf8(path.string());
  document::FixedTripSettings settings(1.0, 0.0, 70.0);
  Statistic trip(file, settings);
  ASSERT_TRUE(trip.save());
  // The file is read anew on each call, so the answer is what is on disk at that moment and not
  // the state of the trip in memory.
  const auto says_paused = [&] { return read_file(path).find("Pause=\"true\"") != std::string::npos; };
  ASSERT_TRUE(says_paused());
  GPSPoint p;
  p.latitude = 46.5;
  p.longitude = 9.8;
  // The second round shows that the write is due again after each resume and not just once in the
  // life of the trip.
  for (int resume = 0; resume < 2; ++resume) {
    trip.resume();
    EXPECT_TRUE(says_paused()) << resume;
    p.date = trip_testing::second(10 * resume);
    trip.process_point(NO_POSITION, p, p.date);
    EXPECT_TRUE(says_paused()) << resume;
    // Taken after the fix without a position, so the increase of one below belongs to the stored
    // point alone.
    const std::int32_t before = trip.record_count();
    p.latitude += 0.001;
    trip.process_point(POSITION, p, p.date);
    EXPECT_FALSE(says_paused()) << resume;
    EXPECT_EQ(trip.record_count(), before + 1) << resume;
    // Only once per resume: a later point leaves the file alone.
    const std::string recording = read_file(path);
    p.latitude += 0.001;
    p.date = trip_testing::second(10 * resume + 1);
    trip.process_point(POSITION, p, p.date);
    // The whole text is compared, so a rewrite with newer totals would be noticed even though
    // Pause stayed the same.
    EXPECT_EQ(read_file(path), recording) << resume;
    // Pausing and saving puts Pause="true" back into the file, which the first check of the next
    // round depends on.
    trip.pause();
    ASSERT_TRUE(trip.save());
    EXPECT_TRUE(says_paused()) << resume;
  }
}

// Two programs never write the same trip: a trip whose track another writer holds does not write
// its file.
TEST(StatisticFile, ATripWhoseTrackAnotherWriterHoldsIsNotSaved) {
  montaro::testing::TempDir dir;
  const fs::path path = dir / "trip.stat";
  const std::wstring file = platform::text::from_utf8(path.string());
  document::FixedTripSettings settings(1.0, 0.0, 70.0);
  {
    // The block ends this trip before the writer below opens the same track, so that the writer
    // can get the lock.
    Statistic first(file, settings);
    ASSERT_TRUE(first.save());
  }
  const std::string saved = read_file(path);
  gps::Track writer(Statistic::track_path(file));
  ASSERT_TRUE(writer.is_open());
  Statistic trip(file, settings);
  // The file on disk was saved while paused. Resuming makes the state in memory differ from it, so
  // a save that got through would change the text compared below.
  trip.resume();
  EXPECT_FALSE(trip.save());
  EXPECT_EQ(read_file(path), saved);
}
