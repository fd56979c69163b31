// The trip-stats tool on the real ski day, against the reference computation over the log read by
// the test's own simple NMEA reading; and the tool's options and its trip-statistics file.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/Statistic.h"
#include "document/TripSettings.h"
#include "platform/text/Text.h"
#include "tests/document/ReferenceTrip.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int status = -1;
  std::string output;
  std::map<std::string, std::string> trip, lap;  // key -> printed value
};

ToolRun run_tool(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string("'") + TRIP_STATS_TOOL + "' " + arguments + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(run.output);
  std::string line;
  auto* section = &run.trip;
  while (std::getline(lines, line)) {
    if (line == "[lap 1]") {
      section = &run.lap;
      continue;
    }
    const auto tab = line.find('\t');
    if (tab != std::string::npos) (*section)[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return run;
}

double number(const std::map<std::string, std::string>& values, const std::string& key) {
  const auto it = values.find(key);
  EXPECT_NE(it, values.end()) << key;
  return it == values.end() ? std::nan("") : std::stod(it->second);
}

// The log's points read the simple way: one RMC (date, time, position, knots) and one GGA (height)
// per second, in that order.
struct LoggedPoint {
  reference::Point point;
  std::string date_text;  // "YYYY MM DD hh mm ss"
};

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line.substr(0, line.find('*')));
  std::string field;
  while (std::getline(s, field, ',')) fields.push_back(field);
  return fields;
}

double degrees(const std::string& value, const std::string& hemisphere, int degree_digits) {
  const double d = std::stod(value.substr(0, degree_digits)) + std::stod(value.substr(degree_digits)) / 60.0;
  return hemisphere == "S" || hemisphere == "W" ? -d : d;
}

std::vector<LoggedPoint> read_log(const fs::path& path) {
  std::vector<LoggedPoint> points;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() > 9 && f[0] == "$GPRMC") {
      LoggedPoint p;
      p.point.latitude = degrees(f[3], f[4], 2);
      p.point.longitude = degrees(f[5], f[6], 3);
      p.point.speed = std::stod(f[7]) * 1852.0 / 3600.0;
      const std::string& t = f[1];
      const std::string& d = f[9];
      p.date_text = "20" + d.substr(4, 2) + " " + d.substr(2, 2) + " " + d.substr(0, 2) + " " + t.substr(0, 2) +
                    " " + t.substr(2, 2) + " " + t.substr(4, 2);
      points.push_back(p);
    } else if (f.size() > 9 && f[0] == "$GPGGA" && !points.empty()) {
      points.back().point.height = std::stod(f[9]);
    }
  }
  return points;
}

TEST(TripStatsTool, SkiDayAgreesWithTheReference) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  const fs::path log = data / "tracks" / "ski-day-7.nmea";
  const ToolRun run = run_tool("'" + log.string() + "' --activity Skiing --filter none");
  ASSERT_EQ(run.status, 0) << run.output;

  // Every second of the log is a fix, the last one included: the end of the file closes it.
  const std::vector<LoggedPoint> points = read_log(log);
  ASSERT_EQ(points.size(), 4433u);
  EXPECT_EQ(run.trip.at("Filter"), "none");
  const double min_speed = document::default_min_speed_kmh / 3.6;
  reference::Trip ref(min_speed, document::default_min_angle, document::default_weight);
  for (const LoggedPoint& p : points) ref.feed(p.point);

  for (const auto& [key, value] : ref.values()) {
    if (key.rfind(L"V of ", 0) == 0) continue;
    const std::string k = platform::text::to_utf8(key);
    EXPECT_NEAR(number(run.trip, k), value, 2e-6 + 1e-9 * std::abs(value)) << k;
  }
  EXPECT_EQ(run.trip.at("ValueStartTime"), points.front().date_text);
  EXPECT_EQ(run.trip.at("ValueStopTime"), points.back().date_text);
  EXPECT_NEAR(number(run.trip, "ValueCaloriesSkiing"), number(run.trip, "Calories"), 1e-9);
  // The lap is the whole day too.
  for (const auto& [key, value] : run.trip) {
    if (key == "Calories" || key == "Filter") continue;
    EXPECT_EQ(run.lap.at(key), value) << key;
  }

  // What the altitude profile shows: 6 lift rides and 6 downhill runs. The runs' descents are broken
  // by flat stretches and stops that the slope rule counts as ends of a run.
  const double slopes = number(run.trip, "ValueNumberOfSlopes");
  const double lifts = number(run.trip, "ValueNumberOfLifts");
  std::printf("ski day: %g downhill slopes and %g lift rides (the altitude profile shows 6 and 6)\n", slopes, lifts);
  RecordProperty("slopes", static_cast<int>(slopes));
  RecordProperty("lifts", static_cast<int>(lifts));
  EXPECT_EQ(lifts, 6);
  EXPECT_GE(slopes, 6);
  EXPECT_LE(slopes, 12);
  // The profile's sums: 6 rides of about 870 m each at a slope of some 16 degrees, well over 1 km each.
  EXPECT_GT(number(run.trip, "ValueAverageLiftDistance"), 1500);
  EXPECT_NEAR(number(run.trip, "ValueMaxAltitude") - number(run.trip, "ValueMinAltitude"), 883.716, 1e-6);
}

struct ActivityCase {
  const char* name;
  double factor;  // 0: no calorie value
};

class TripStatsActivity : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(TripStatsActivity, PrintsTheActivitysCalories) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  const ToolRun run = run_tool("'" + (data / "nmea" / "ublox-8.nmea").string() + "' --weight 80 --min-speed 0 --activity " +
                           GetParam().name);
  ASSERT_EQ(run.status, 0);
  const double moving = number(run.trip, "ValueMovingTime");
  EXPECT_GT(moving, 0);
  if (GetParam().factor == 0) {
    EXPECT_EQ(run.trip.count("Calories"), 0u);
  } else {
    EXPECT_NEAR(number(run.trip, "Calories"), GetParam().factor * 80 * moving / 3600, 2e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Activities, TripStatsActivity,
                         ::testing::Values(ActivityCase{"Biking", 8}, ActivityCase{"Cycling", 0},
                                           ActivityCase{"MountainSkiing", 6}, ActivityCase{"RollerSkating", 7},
                                           ActivityCase{"Running", 8}, ActivityCase{"Skiing", 8},
                                           ActivityCase{"Snowboarding", 6}));

TEST(TripStatsTool, WritesATripFileThatLoadsBack) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  montaro::testing::TempDir dir;
  const fs::path stat = dir / "day.stat";
  const std::string log = "'" + (data / "nmea" / "ublox-8.nmea").string() + "'";
  const ToolRun run = run_tool(log + " --filter smart --stat '" + stat.string() + "'");
  ASSERT_EQ(run.status, 0);
  ASSERT_TRUE(fs::exists(stat));
  ASSERT_TRUE(fs::exists(dir / "day.00"));

  document::FixedTripSettings settings;
  Statistic trip(platform::text::from_utf8(stat.string()), settings);
  EXPECT_TRUE(trip.is_paused());
  for (const auto& v : *trip.value_set(-1)) {
    const std::string key = platform::text::to_utf8(v->key());
    if (key == "ValueStartTime" || key == "ValueStopTime")
      EXPECT_EQ(v->time().to_text(), run.trip.at(key));
    else
      EXPECT_NEAR(v->number(), number(run.trip, key), 2e-6) << key;
  }
  EXPECT_GT(trip.track().level_count(0), 0);

  // An existing trip is never replaced.
  const std::string before = montaro::testing::read_file(stat);
  EXPECT_EQ(run_tool(log + " --stat '" + stat.string() + "'").status, 1);
  EXPECT_EQ(montaro::testing::read_file(stat), before);
}

TEST(TripStatsTool, RefusesWrongUsage) {
  for (const char* arguments : {"", "- --activity Sledging", "- --filter best", "- --weight -3", "- --min-angle x",
                                "- --stat", "- --colour red", "- --weight 1e308", "- --min-angle 1.6"})
    EXPECT_EQ(run_tool(std::string(arguments) + " </dev/null").status, 2) << arguments;
  EXPECT_EQ(run_tool("no-such-file.nmea").status, 1);
  // Empty input, or one without a fix, is refused and makes no trip file.
  montaro::testing::TempDir dir;
  const fs::path stat = dir / "empty.stat";
  const ToolRun empty = run_tool("- --stat '" + stat.string() + "' </dev/null");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.output, "");
  montaro::testing::TempDir input;
  std::ofstream(input / "no-fix.nmea") << "$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n";
  const ToolRun no_fix = run_tool("'" + (input / "no-fix.nmea").string() + "' --stat '" + stat.string() + "'");
  EXPECT_EQ(no_fix.status, 1);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing of the trip is written";
}

// The program's default filter (Navigation/Filter of the settings schema) is the tool's: a spike of
// the recorded day does not become its top speed.
TEST(TripStatsTool, FiltersAsTheProgramDoesByDefault) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  std::ifstream schema(fs::path(MONTARO_SOURCE_DIR) / "assets/settings.tree");
  const std::string tree((std::istreambuf_iterator<char>(schema)), std::istreambuf_iterator<char>());
  ASSERT_NE(tree.find("<Node name=\"Filter\" type=\"ComboBox\" default=\"FILTER_SMART\">"), std::string::npos);

  const std::string log = "'" + (data / "tracks" / "ski-day-7.nmea").string() + "'";
  const ToolRun plain = run_tool(log);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.trip.at("Filter"), "smart");
  const ToolRun smart = run_tool(log + " --filter smart");
  EXPECT_EQ(smart.trip, plain.trip);
  const ToolRun none = run_tool(log + " --filter none");
  EXPECT_EQ(none.trip.at("Filter"), "none");
  EXPECT_GT(number(none.trip, "ValueTopSpeed"), 32);  // the spike
  EXPECT_NEAR(number(plain.trip, "ValueTopSpeed"), 25.41, 0.01);
}

// Every printed value of the ski day, to its last printed digit, as the tool gave it before the work
// on the cost per fix: the driver, the filter, the values and the track append keep their results.
struct RecordedOutput {
  const char* arguments;
  const char* expected;  // file under tests/document/expected
};

class TripStatsRecorded : public ::testing::TestWithParam<RecordedOutput> {};

TEST_P(TripStatsRecorded, PrintsTheRecordedValues) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  const RecordedOutput& c = GetParam();
  const std::string expected =
      montaro::testing::read_file(fs::path(MONTARO_SOURCE_DIR) / "tests/document/expected" / c.expected);
  ASSERT_FALSE(expected.empty()) << c.expected;
  const ToolRun run = run_tool("'" + (data / "tracks" / "ski-day-7.nmea").string() + "'" + c.arguments);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected) << c.arguments;
}

INSTANTIATE_TEST_SUITE_P(SkiDay, TripStatsRecorded,
                         ::testing::Values(RecordedOutput{"", "ski-day-7.default.txt"},
                                           RecordedOutput{" --filter smart", "ski-day-7.smart.txt"},
                                           RecordedOutput{" --filter none", "ski-day-7.none.txt"}));

}  // namespace
