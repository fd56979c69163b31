// The generated ski day: the same bytes for the same options; every line a sentence with a correct
// checksum that the receiver driver takes; one fix a second with a position except the few seconds
// the summary names; plausible speeds and satellites; and the trip statistics count exactly the
// lift rides and runs the tool says it made.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gps/DriverNMEA.h"
#include "gps/NmeaLexer.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

using montaro::testing::run_tool_in;
using montaro::testing::TempDir;
using montaro::testing::ToolOutput;

struct Summary {
  int seconds = 0, fixes = 0, lift_rides = 0, runs = 0;
  bool lunch = false, gap = false;
};

// "nmea-daygen: 14400 seconds from 08:30:00, 14395 fixes, 16 lift rides, 16 runs[, lunch ...][, no fix ...]"
bool parse_summary(const std::string& err, Summary& out) {
  std::smatch m;
  static const std::regex line(R"(nmea-daygen: (\d+) seconds from \d\d:\d\d:\d\d, (\d+) fixes, (\d+) lift rides, (\d+) runs)");
  if (!std::regex_search(err, m, line)) return false;
  out.seconds = std::stoi(m[1]);
  out.fixes = std::stoi(m[2]);
  out.lift_rides = std::stoi(m[3]);
  out.runs = std::stoi(m[4]);
  out.lunch = err.find(", lunch ") != std::string::npos;
  out.gap = err.find(", no fix ") != std::string::npos;
  return true;
}

double number_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "\t");
  return at == std::string::npos ? -1 : std::stod(text.substr(at + key.size() + 2));
}

TEST(NmeaDaygen, TheSameOptionsGiveTheSameBytes) {
  TempDir dir;
  const ToolOutput a = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "9", "--duration", "60"}, dir.path());
  const ToolOutput b = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "9", "--duration", "60"}, dir.path());
  const ToolOutput other = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "10", "--duration", "60"}, dir.path());
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_GT(a.out.size(), 100000u);
  EXPECT_TRUE(a.out == b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_FALSE(a.out == other.out);
}

TEST(NmeaDaygen, ADayDecodesToOneFixASecondAndItsLiftsAndRunsAreCounted) {
  const struct Case {
    std::vector<std::string> args;
    const char* first_fix;  // date and time of the first fix, as the CSV of nmea-decode shows it
    bool long_day;          // long enough for a lunch
  } cases[] = {
      {{}, "2025 02 14 08 30 00", true},
      {{"--seed", "2", "--duration", "200"}, "2025 02 14 08 30 00", true},
      {{"--seed", "77", "--start", "2024-12-31T23:10:00", "--duration", "90"}, "2024 12 31 23 10 00", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string shown = "nmea-daygen";
    for (const std::string& a : c.args) shown += " " + a;
    const ToolOutput day = run_tool_in(NMEA_DAYGEN_TOOL, c.args, dir.path());
    ASSERT_EQ(day.status, 0) << shown << ": " << day.err;
    Summary summary;
    ASSERT_TRUE(parse_summary(day.err, summary)) << shown << ": " << day.err;
    EXPECT_GE(summary.lift_rides, 3) << shown;
    EXPECT_EQ(summary.lunch, c.long_day) << shown;
    EXPECT_TRUE(summary.gap) << shown;

    // Every line is one sentence whose checksum holds.
    gps::NmeaLexer lexer;
    std::size_t lines = 0, sentences = 0;
    std::set<std::string> kinds;
    for (char ch : day.out) {
      if (ch == '\n') ++lines;
      if (lexer.push(ch)) {
        ++sentences;
        kinds.insert(std::string(lexer.sentence().substr(1, 5)));
      }
    }
    EXPECT_EQ(sentences, lines) << shown;
    EXPECT_EQ(kinds, (std::set<std::string>{"GPGGA", "GPGSV", "GPRMC"})) << shown;

    // Through the driver as a port's reader feeds it: a fix a second, with a position but for the gap.
    gps::DriverNMEA driver;
    std::vector<gps::QueuedFix> fixes;
    std::set<std::size_t> satellite_counts;
    for (std::size_t at = 0; at < day.out.size(); at += gps::receive_chunk_size) {
      driver.receive(day.out.data() + at, std::min(gps::receive_chunk_size, day.out.size() - at));
      while (auto fix = driver.pop_fix()) fixes.push_back(*fix);
      if (!driver.satellites().empty()) satellite_counts.insert(driver.satellites().size());
    }
    driver.end_of_input();
    while (auto fix = driver.pop_fix()) fixes.push_back(*fix);
    ASSERT_EQ(static_cast<int>(fixes.size()), summary.seconds) << shown;
    int with_position = 0;
    double fastest = 0;
    for (const gps::QueuedFix& f : fixes) {
      if (f.state != POSITION) continue;
      ++with_position;
      fastest = std::max(fastest, f.point.speed);
      EXPECT_GE(f.point.satellites, 4) << shown;
    }
    EXPECT_EQ(with_position, summary.fixes) << shown;
    EXPECT_LE(fastest, 20.01) << shown;
    EXPECT_GE(fastest, 15) << shown;
    EXPECT_EQ(fixes.front().point.date.to_text(), c.first_fix) << shown;
    // The satellites in view change over the day, a few at a time.
    EXPECT_GE(satellite_counts.size(), 2u) << shown;
    EXPECT_GE(*satellite_counts.begin(), 6u) << shown;

    // The trip statistics of a skier find the lift rides and runs the tool made.
    const std::string log = (dir.path() / "day.nmea").string();
    std::FILE* f = std::fopen(log.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(day.out.data(), 1, day.out.size(), f), day.out.size());
    std::fclose(f);
    for (const char* filter : {"none", "smart"}) {
      const ToolOutput stats = run_tool_in(TRIP_STATS_TOOL, {log, "--activity", "Skiing", "--filter", filter}, dir.path());
      ASSERT_EQ(stats.status, 0) << shown << ": " << stats.err;
      EXPECT_EQ(number_after(stats.out, "ValueNumberOfLifts"), summary.lift_rides) << shown << ", filter " << filter;
      EXPECT_EQ(number_after(stats.out, "ValueNumberOfSlopes"), summary.runs) << shown << ", filter " << filter;
    }
  }
}

}  // namespace
