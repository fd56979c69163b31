// A whole day of recording: 24 hours of a generated day's receiver sentences, one fix per second of
// the fake clock, through the receiver's own decoder into a recording trip, with the map, profile,
// values and speedometer pages shown in turn. The program's memory stays flat (nothing grows with
// the number of fixes beyond the track files' bounded buffers), and the trip ends with the values
// that trip-stats computes from the same log with the smart filter (the fake wall clock is each
// fix's receiver time, so both stamp the fixes alike). Not under the sanitizers: the day takes a
// while in the normal build already.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "gps/DriverNMEA.h"
#include "platform/clock/Clock.h"
#include "tests/app/AppDriver.h"
#include "tests/support/ToolRun.h"
#include "ui/widgets/Edit.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The log's sentences, fed to the real decoder one second at a time: at the program's look at or
// after start + k seconds of the fake clock, lines go in until the decoder has queued fix k (which
// happens when the next second's first sentence arrives). At the end of the log the decoder's end
// of input closes the last second, as trip-stats does at the end of its file.
class LogReceiver final : public gps::Driver {
 public:
  LogReceiver(std::vector<std::string> lines, std::uint64_t start_ms)
      : m_lines(std::move(lines)), m_start_ms(start_ms) {}

  GPSState state() const override { return m_nmea.state(); }
  std::int32_t queued_fix_count() const override {
    feed();
    return m_nmea.queued_fix_count();
  }
  std::optional<gps::QueuedFix> pop_fix() override {
    feed();
    return m_nmea.pop_fix();
  }
  GPSPoint current_fix() const override { return m_nmea.current_fix(); }
  std::vector<Satellite> satellites() const override { return m_nmea.satellites(); }

  bool finished() const { return m_next >= m_lines.size() && m_ended; }
  std::int64_t delivered() const { return m_delivered; }

 private:
  void feed() const {
    while (!finished() && platform::monotonic_ms() >= m_start_ms + 1000 * static_cast<std::uint64_t>(m_delivered)) {
      const std::int32_t before = m_nmea.queued_fix_count();
      while (m_next < m_lines.size() && m_nmea.queued_fix_count() == before) {
        const std::string& line = m_lines[m_next++];
        m_nmea.add_symbols(line.data(), line.size());
      }
      if (m_next >= m_lines.size() && m_nmea.queued_fix_count() == before && !m_ended) {
        m_nmea.end_of_input();
        m_ended = true;
      }
      if (m_nmea.queued_fix_count() != before) ++m_delivered;
    }
  }

  std::vector<std::string> m_lines;
  std::uint64_t m_start_ms;
  mutable gps::DriverNMEA m_nmea;
  mutable std::size_t m_next = 0;
  mutable bool m_ended = false;
  mutable std::int64_t m_delivered = 0;
};

// The whole trip's values as trip-stats prints them: "key<TAB>value" up to its "[lap 1]" line.
std::map<std::string, std::string> whole_trip_values(const std::string& printed) {
  std::map<std::string, std::string> values;
  std::istringstream lines(printed);
  std::string line;
  while (std::getline(lines, line) && line != "[lap 1]") {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

// The same print of the program's trip.
std::map<std::string, std::string> program_values(Statistic& trip) {
  std::map<std::string, std::string> values;
  for (const auto& value : *trip.value_set(-1)) {
    const std::string key = platform::text::to_utf8(value->key());
    if (value->key() == L"ValueStartTime" || value->key() == L"ValueStopTime") {
      values[key] = value->time().to_text();
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "%.6f", value->number());
      values[key] = text;
    }
  }
  const double calories = trip.get(L"ValueCaloriesSkiing").number();
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", calories);
  values["Calories"] = text;
  return values;
}

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST(LongRunTest, ADayOfRecordingKeepsMemoryFlatAndEndsWithTheValuesOfTripStats) {
  if (sanitized) GTEST_SKIP() << "a day of fixes is for the normal build";
  AppDriver app(pw::Config::pocket_pc());
  app.write_registry(L"", 0, false);

  // The day: 24 hours from 08:30:00 UTC, and what trip-stats makes of it.
  const fs::path log = app.folder() / "day.nmea";
  const ToolOutput day = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "4", "--duration", "1440"}, app.folder().path());
  ASSERT_EQ(day.status, 0) << day.err;
  std::ofstream(log, std::ios::binary) << day.out;
  const ToolOutput stats = run_tool_in(TRIP_STATS_TOOL, {log.string(), "--filter", "smart"}, app.folder().path());
  ASSERT_EQ(stats.status, 0) << stats.err;
  const std::map<std::string, std::string> expected = whole_trip_values(stats.out);
  ASSERT_GT(expected.size(), 20u);
  std::vector<std::string> lines;
  {
    std::ifstream in(log, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line + "\n");
  }
  ASSERT_GT(lines.size(), 86400u * 2);

  app.start_to_main_form();
  app.command(L"menuNew");
  ASSERT_TRUE(app.wait_form(L"FileLocation"));
  app.ui([] {
    if (auto* edit = AppDriver::find_as<skinner::ControlEdit>(L"FileLocation", L"edtName")) edit->set_text(L"Day");
  });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  ASSERT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 1u);

  // The receiver's clock and the wall clock start together at the log's first second; the trip
  // records from there.
  app.set_local_time(platform::LocalTime{2025, 2, 14, 8, 30, 0, 0, 5});
  LogReceiver* receiver = nullptr;
  app.ui([&] {
    auto driver = std::make_unique<LogReceiver>(std::move(lines), platform::monotonic_ms());
    receiver = driver.get();
    app.main_form()->set_driver(std::move(driver));
    Document::instance()->statistics().front()->resume();
  });

  const wchar_t* pages[] = {L"menuTrackView", L"menuAltitudeView", L"menuSpeedView", L"menuStatisticView",
                            L"menuRideView"};
  std::uint64_t after_first_hours = 0;
  for (int minutes = 0; minutes < 24 * 60 + 1; minutes += 10) {
    if (minutes % 60 == 0) app.command(pages[(minutes / 60) % 5]);
    app.advance(10 * 60 * 1000);
    ASSERT_EQ(app.top_form(), L"Main") << "nothing interrupts the day, at minute " << minutes;
    if (minutes == 120) after_first_hours = app.ui([] { return resident_bytes(); });
  }
  app.advance(5000);
  ASSERT_TRUE(app.ui([&] { return receiver->finished(); })) << "the whole log went in";
  EXPECT_GE(app.ui([&] { return receiver->delivered(); }), 86400);

  // Flat: what the day's last 22 hours added is small against what a byte per fix would add.
  const std::uint64_t at_end = app.ui([] { return resident_bytes(); });
  EXPECT_LT(at_end, after_first_hours + 4u * 1024 * 1024)
      << "resident memory grew from " << after_first_hours << " to " << at_end << " bytes";

  const std::map<std::string, std::string> got =
      app.ui([] { return program_values(*Document::instance()->statistics().front()); });
  for (const auto& [key, value] : expected) {
    if (key == "Filter") continue;
    const auto it = got.find(key);
    ASSERT_NE(it, got.end()) << key;
    EXPECT_EQ(it->second, value) << key;
  }

  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

}  // namespace
}  // namespace montaro::testing
