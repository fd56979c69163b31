// Conformance with real receivers: every recorded log is decoded by the driver and each queued fix
// is compared, field by field, with an independent decoder's reading of the same bytes at the same
// UTC second. Every reading with a position must be matched by a fix and no fix may be made up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gps/DriverNMEA.h"
#include "gps/NmeaParsers.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Second = std::tuple<int, int, int, int, int, int>;  // y, m, d, h, min, s

struct Reading {
  Second second;
  std::optional<double> lat, lon, alt, speed, track;
  int mode = 0;
};

std::optional<double> number(const std::string& cell) {
  if (cell.empty()) return std::nullopt;
  return std::stod(cell);
}

// The independent decoder's readings, in file order.
std::vector<Reading> read_readings(const fs::path& csv) {
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);  // header
  std::vector<Reading> out;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    cells.resize(7);
    Reading r;
    int y, mo, d, h, mi;
    double s;
    if (std::sscanf(cells[0].c_str(), "%d-%d-%dT%d:%d:%lfZ", &y, &mo, &d, &h, &mi, &s) != 6) continue;
    // The log's sentences carry two-digit years, which read as 2000 and up; where the other decoder
    // chose the 1900s (a receiver's week-number rollover) the same sentence gives the 2000s here.
    r.second = Second{2000 + y % 100, mo, d, h, mi, static_cast<int>(s)};
    r.lat = number(cells[1]);
    r.lon = number(cells[2]);
    r.alt = number(cells[3]);
    r.speed = number(cells[4]);
    r.track = number(cells[5]);
    r.mode = cells[6].empty() ? 0 : std::stoi(cells[6]);
    out.push_back(r);
  }
  return out;
}

Second second_of(const GPSPoint& p) {
  return Second{p.date.get_year(), p.date.get_month(), p.date.get_day(), p.date.get_hour(), p.date.get_minute(),
                p.date.get_second()};
}

std::string text(const Second& s) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", std::get<0>(s), std::get<1>(s), std::get<2>(s),
                std::get<3>(s), std::get<4>(s), std::get<5>(s));
  return buf;
}

// Decodes the log as a port reader feeds it; the fixes in queue order, then the fix still being
// assembled when the log ends (its second is never closed).
std::vector<gps::QueuedFix> decode(const fs::path& log, GPSPoint& last) {
  std::ifstream in(log, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  gps::DriverNMEA driver;
  std::vector<gps::QueuedFix> fixes;
  for (std::size_t at = 0; at < bytes.size(); at += gps::receive_chunk_size) {
    driver.receive(bytes.data() + at, std::min(gps::receive_chunk_size, bytes.size() - at));
    while (std::optional<gps::QueuedFix> f = driver.pop_fix()) fixes.push_back(*f);
  }
  last = driver.current_fix();
  return fixes;
}

// Fixes that the program makes where the other decoder reports nothing, and why.
struct KnownDifference {
  const char* log;
  const char* second;
  const char* why;
};
const KnownDifference known_differences[] = {
    {"ublox-zed-f9p_hpg1.11", "2019-04-12 01:19:03",
     "the log's first second: its RMC and GGA are well formed and checksummed, but the other decoder, still "
     "locking on to a stream of mostly binary packets, reports no fix for it"},
};

bool known(const fs::path& log, const Second& s) {
  for (const KnownDifference& d : known_differences)
    if (log.stem() == d.log && text(s) == d.second) return true;
  return false;
}

void compare(const GPSPoint& p, const Reading& r) {
  const std::string at = text(r.second);
  EXPECT_NEAR(p.latitude, *r.lat, 1e-6) << at;
  EXPECT_NEAR(p.longitude, *r.lon, 1e-6) << at;
  // Height, speed and course where the reading has them.
  EXPECT_NEAR(p.height, r.alt.value_or(p.height), 0.01) << at;
  EXPECT_NEAR(p.speed, r.speed.value_or(p.speed), 0.01) << at;
  const double course = p.course / gps::degrees_to_radians;
  EXPECT_NEAR(course, r.track.value_or(course), 0.01) << at;
}

void check_log(const fs::path& log) {
  SCOPED_TRACE(log.filename().string());
  fs::path csv = log;
  csv.replace_extension(".tpv.csv");
  const std::vector<Reading> readings = read_readings(csv);
  ASSERT_FALSE(readings.empty());

  // The reading of a second is its last row with a position: the other decoder reports after each
  // sentence, and its last report of a second holds that second's last sentences, as a fix does.
  std::map<Second, Reading> by_second;
  for (const Reading& r : readings)
    if (r.mode >= 2 && r.lat && r.lon) by_second[r.second] = r;

  GPSPoint last;
  const std::vector<gps::QueuedFix> fixes = decode(log, last);
  std::map<Second, int> matched;
  const GPSPoint* previous = nullptr;
  for (const gps::QueuedFix& f : fixes) {
    const Second s = second_of(f.point);
    if (f.state != POSITION) {
      // A copy queued in a second without a position: the last fix that had one, unchanged.
      ASSERT_EQ(f.state, NO_POSITION) << text(s);
      ASSERT_NE(previous, nullptr) << "a copy before any fix";
      EXPECT_TRUE(GPSPoint::same_position(f.point, *previous) && f.point.date == previous->date) << text(s);
      continue;
    }
    previous = &f.point;
    const auto it = by_second.find(s);
    if (it == by_second.end()) {
      EXPECT_TRUE(known(log, s)) << "fix at " << text(s) << " has no reading: made up";
      continue;
    }
    ++matched[s];
    compare(f.point, it->second);
  }
  for (const auto& [s, r] : by_second) {
    // The second that is still open when the log ends has no queued fix yet; the fix being
    // assembled stands for it.
    if (matched[s] == 0 && s == second_of(last)) {
      compare(last, r);
      continue;
    }
    EXPECT_EQ(matched[s], 1) << "reading at " << text(s) << " matched by " << matched[s] << " fixes";
  }
}

}  // namespace

TEST(NmeaConformance, EveryRecordedLogMatchesTheIndependentReadings) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  std::vector<fs::path> logs;
  for (const auto& e : fs::directory_iterator(data / "nmea"))
    if (e.path().extension() == ".nmea") logs.push_back(e.path());
  std::sort(logs.begin(), logs.end());
  ASSERT_FALSE(logs.empty());
  for (const fs::path& log : logs) check_log(log);
}
