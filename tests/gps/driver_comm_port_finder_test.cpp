// The receiver search on real pseudo-terminals registered as serial ports, with a fake clock for
// the attempts: which port it finds, in which order it tries ports and baud rates, a search that
// finds nothing, sentences that waited in a line before an attempt, and a search stopped in the
// middle.
#include "gps/DriverCommPortFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gps/FixCsv.h"
#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"
#include "tests/base/LogCapture.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/support/TempDir.h"

using gps::DriverCommPort;
using montaro::testing::log_lines;
using montaro::testing::wait_until;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first lines of a recorded log, about `limit` octets of them, cut after a line end: less than a
// pseudo-terminal holds, so they can wait in the line until a port reads them.
std::string log_head(const fs::path& log, std::size_t limit = 1500) {
  const std::string text = read_file(log);
  const std::size_t end = text.rfind('\n', limit);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The sentences of a recorded log that carry satellites only: a receiver's checksummed output that
// never gives a position sentence.
std::string satellites_only(const fs::path& log) {
  std::string out;
  for (const std::string& s : montaro::testing::frame_all(read_file(log)))
    if (s.find("GSV,") != std::string::npos && out.size() + s.size() < 1500) out += s + "\n";
  return out;
}

// A stand-in serial line: a pseudo-terminal listed as a loaded serial driver under `name`.
struct Line {
  std::wstring name;
  std::unique_ptr<platform::serial::PseudoTerminal> pty;
  bool answered = false;

  // Whether a port object could take the line now, that is, no driver holds it.
  bool free() const { return platform::serial::Port::open(pty->device()) != nullptr; }
  // A receiver that talks at `baud` only: sends `octets` once a port has set the line to that rate
  // (what waits in the line before is discarded then), the first time it is asked while it is.
  // Whether it has sent them.
  bool answer_at(int baud, const std::string& octets) {
    if (!answered && pty->port_baud() == baud) answered = pty->write(octets);
    return answered;
  }
  // Back to a new line's setting, with nothing sent at it yet.
  void reset() {
    answered = false;
    const std::unique_ptr<platform::serial::Port> port = platform::serial::Port::open(pty->device());
    ASSERT_TRUE(port && port->configure({4800, 8, 1}));
  }
};

class FinderTest : public montaro::testing::LogCapture {
 protected:
  FinderTest() { set_switch(montaro::testing::log_on); }

  Line& add_line(const std::wstring& name) {
    auto pty = platform::serial::PseudoTerminal::open();
    EXPECT_TRUE(pty) << "no pseudo-terminal";
    EXPECT_TRUE(platform::serial::register_port(platform::registry::user_registry(), L"search-test-" + name, name,
                                                pty->device()));
    lines.push_back(std::make_unique<Line>(Line{name, std::move(pty)}));
    return *lines.back();
  }

  // The log lines about ports and the search, and with `sentences` the received sentences too.
  std::vector<std::wstring> lines_with(std::wstring_view text, bool sentences = false) {
    get_log().flush();
    std::vector<std::wstring> out;
    for (const std::wstring& line : log_lines(log_text())) {
      if (!sentences && line.find(L"DriverNMEA::add_symbols") != std::wstring::npos) continue;
      if (line.find(text) != std::wstring::npos) out.push_back(line);
    }
    return out;
  }
  // Every driver the search made has been closed again (a found one not yet).
  void expect_drivers_closed(std::size_t still_open = 0) {
    EXPECT_EQ(lines_with(L" DriverCommPort::DriverCommPort()").size(),
              lines_with(L" DriverCommPort::~DriverCommPort()").size() + still_open);
  }

  platform::FakeClock clock;
  std::vector<std::unique_ptr<Line>> lines;
};

std::wstring start_line(int baud, const std::wstring& port) {
  return L"start create file bod='" + std::to_wstring(baud) + L"' name='" + port + L"'";
}

}  // namespace

TEST_F(FinderTest, CandidatesAreTheEightComNamesThenTheListedSerialPortsOnce) {
  // Registered in this order; the list shows the machine's own ports before them.
  for (const wchar_t* name : {L"BTC1:", L"COM3:", L"XYZ1:", L"COM12:", L"BTC1:"}) {
    const std::wstring key = L"enumerate-" + std::to_wstring(lines.size());
    lines.push_back(std::make_unique<Line>(Line{name, platform::serial::PseudoTerminal::open()}));
    ASSERT_TRUE(lines.back()->pty);
    ASSERT_TRUE(platform::serial::register_port(platform::registry::user_registry(), key, name,
                                                lines.back()->pty->device()));
  }
  const std::vector<std::wstring> ports = DriverCommPort::enumerate_ports();
  const std::vector<std::wstring> eight = {L"COM0:", L"COM1:", L"COM2:", L"COM3:",
                                           L"COM4:", L"COM5:", L"COM6:", L"COM7:"};
  ASSERT_GE(ports.size(), eight.size());
  EXPECT_EQ(std::vector<std::wstring>(ports.begin(), ports.begin() + 8), eight);

  std::vector<std::wstring> sorted = ports;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name is tried twice";
  std::vector<std::wstring> registered;
  for (auto it = ports.begin() + 8; it != ports.end(); ++it) {
    EXPECT_TRUE(it->starts_with(L"COM") || it->starts_with(L"BTC")) << *it;
    if (*it == L"BTC1:" || *it == L"COM12:") registered.push_back(*it);
  }
  EXPECT_EQ(registered, (std::vector<std::wstring>{L"BTC1:", L"COM12:"}));
}

TEST_F(FinderTest, FindsTheOnePortThatCarriesAReceiverAndNamesIt) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  Line& silent = add_line(L"COM3:");
  Line& receiver = add_line(L"COM12:");
  Line& sky_only = add_line(L"BTC1:");
  const std::string head = log_head(data / "nmea" / "rx210.nmea");
  const std::string sky = satellites_only(data / "nmea" / "telit-he910.nmea");
  ASSERT_FALSE(sky.empty());

  // The clock stands still: the first attempt lasts until a port answers.
  DriverCommPort::Finder finder(3, gps::PortSettings{});
  ASSERT_TRUE(wait_until(
      [&] {
        receiver.answer_at(2400, head);
        sky_only.answer_at(2400, sky);
        return finder.progress() == 1.0;
      },
      30s));
  EXPECT_TRUE(receiver.answered);

  EXPECT_EQ(finder.status(), L"COM12:");
  std::unique_ptr<DriverCommPort> driver = finder.take_driver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->settings().name, L"COM12:");
  EXPECT_EQ(driver->settings().baud, 2400);
  EXPECT_GT(driver->state(), NO_DATA);
  EXPECT_FALSE(finder.take_driver()) << "handed over once";
  EXPECT_EQ(lines_with(L"GPS detected on "), std::vector<std::wstring>{L"GPS detected on COM12:"});

  // The losers are closed, the winner keeps its line and goes on receiving.
  expect_drivers_closed(1);
  EXPECT_TRUE(silent.free());
  EXPECT_TRUE(sky_only.free());
  EXPECT_FALSE(receiver.free());
  const std::int32_t queued = driver->queued_fix_count();
  ASSERT_TRUE(receiver.pty->write(read_file(data / "nmea" / "rx210.nmea").substr(head.size())));
  EXPECT_TRUE(wait_until([&] { return driver->queued_fix_count() > queued; }, 10s));
}

TEST_F(FinderTest, ASearchWithoutAReceiverTriesEveryBaudRateAndEndsWithNone) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  Line& silent = add_line(L"COM4:");
  Line& sky_only = add_line(L"BTC2:");
  const std::string sky = satellites_only(data / "nmea" / "telit-he910.nmea");
  const std::size_t sky_sentences = montaro::testing::frame_all(sky).size();
  ASSERT_GT(sky_sentences, 0u);

  DriverCommPort::Finder finder(3, gps::PortSettings{L"COM4:", 9600});
  // Runs the current attempt out on the clock.
  auto run_out_attempt = [&](const std::wstring& status) {
    return wait_until(
        [&] {
          clock.advance(250);
          return finder.status() != status || finder.progress() == 1.0;
        },
        30s);
  };
  ASSERT_TRUE(wait_until([&] { return silent.pty->port_baud() == 9600; }, 30s)) << "the saved port is tried";
  ASSERT_TRUE(run_out_attempt(L""));
  // At each rate the satellites-only line sends its sentences, and the attempt runs out only once
  // its driver has taken them all: checksummed sentences without a position are no receiver.
  for (int step = 0; step < 6; ++step) {
    const int baud = platform::serial::baud_rates[step];
    SCOPED_TRACE(baud);
    ASSERT_TRUE(wait_until(
        [&] { return finder.status() == std::to_wstring(baud) && sky_only.pty->port_baud() == baud; }, 30s));
    ASSERT_TRUE(sky_only.pty->write(sky));
    ASSERT_TRUE(wait_until([&] { return lines_with(L"DriverNMEA::add_symbols", true).size() >= sky_sentences * (step + 1); },
                           30s));
    EXPECT_EQ(finder.progress(), step / 6.0);
    ASSERT_TRUE(run_out_attempt(std::to_wstring(baud)));
  }
  ASSERT_EQ(finder.progress(), 1.0);

  EXPECT_FALSE(finder.take_driver());
  EXPECT_EQ(finder.status(), L"");
  EXPECT_TRUE(lines_with(L"GPS detected").empty());
  // The saved port alone, then every baud rate once, in order, over every candidate.
  std::vector<std::wstring> attempts;
  for (const std::wstring& line : lines_with(L"start create file"))
    if (line.find(L"name='COM0:'") != std::wstring::npos || line.find(L"name='BTC2:'") != std::wstring::npos ||
        line.find(L"name='COM4:'") != std::wstring::npos) {
      attempts.push_back(line);
    }
  std::vector<std::wstring> expected = {start_line(9600, L"COM4:")};
  for (int baud : {2400, 4800, 9600, 19200, 38400, 57600}) {
    expected.push_back(start_line(baud, L"COM0:"));
    expected.push_back(start_line(baud, L"COM4:"));
    expected.push_back(start_line(baud, L"BTC2:"));
  }
  EXPECT_EQ(attempts, expected);
  expect_drivers_closed();
  EXPECT_TRUE(silent.free());
  EXPECT_TRUE(sky_only.free());
}

TEST_F(FinderTest, TheSavedPortIsTriedFirstAndAlone) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  const std::string head = log_head(data / "nmea" / "bu353s4.nmea");
  Line& first = add_line(L"COM2:");
  Line& saved = add_line(L"COM6:");

  // Both lines carry a receiver, at the saved rate and at the search's first; in port order COM2:
  // would win.
  DriverCommPort::Finder finder(3, gps::PortSettings{L"COM6:", 9600});
  ASSERT_TRUE(wait_until(
      [&] {
        first.answer_at(2400, head);
        saved.answer_at(9600, head);
        return finder.progress() == 1.0;
      },
      30s));
  EXPECT_FALSE(first.answered) << "COM2: was never set up";
  std::unique_ptr<DriverCommPort> driver = finder.take_driver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->settings().name, L"COM6:");
  EXPECT_EQ(driver->settings().baud, 9600);
  EXPECT_EQ(lines_with(L"start create file"), std::vector<std::wstring>{start_line(9600, L"COM6:")});
  EXPECT_TRUE(first.free());
  EXPECT_FALSE(saved.free());
}

TEST_F(FinderTest, WithoutASavedPortTheSearchStartsAtTheFirstBaudRate) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  Line& receiver = add_line(L"COM2:");
  add_line(L"COM6:");
  const std::string head = log_head(data / "nmea" / "bu353s4.nmea");

  const gps::PortSettings no_saved_port[] = {{L"", 9600}, {L"COM6:", 0}};
  for (const gps::PortSettings& last : no_saved_port) {
    SCOPED_TRACE(last.name + L" " + std::to_wstring(last.baud));
    const std::size_t before = lines_with(L"start create file").size();
    std::unique_ptr<DriverCommPort> driver;
    {
      DriverCommPort::Finder finder(3, last);
      ASSERT_TRUE(wait_until(
          [&] {
            receiver.answer_at(2400, head);
            return finder.progress() == 1.0;
          },
          30s));
      driver = finder.take_driver();
    }
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->settings().name, L"COM2:");
    EXPECT_EQ(driver->settings().baud, 2400);
    const std::vector<std::wstring> started = lines_with(L"start create file");
    ASSERT_GT(started.size(), before);
    EXPECT_EQ(started[before], start_line(2400, L"COM0:"));
    // The next case finds the same line again.
    driver.reset();
    receiver.reset();
  }
}

TEST_F(FinderTest, AReceiverAt4800OnPort5IsFoundDuringTheSecondBaudRate) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  add_line(L"COM1:");
  Line& receiver = add_line(L"COM5:");
  add_line(L"BTC7:");
  const std::string head = log_head(data / "nmea" / "firefly-II.nmea");

  DriverCommPort::Finder finder(3, gps::PortSettings{});
  // The stand-in receiver talks only at its own rate: its sentences go out once the line is set to
  // 4800 during the second attempt. The first attempt runs out on the clock.
  std::vector<double> progress_seen;
  bool sent = false;
  ASSERT_TRUE(wait_until(
      [&] {
        const double p = finder.progress();
        if (progress_seen.empty() || progress_seen.back() != p) progress_seen.push_back(p);
        const std::wstring status = finder.status();
        if (status == L"2400") clock.advance(250);
        if (!sent && status == L"4800" && receiver.pty->port_baud() == 4800) sent = receiver.pty->write(head);
        return p == 1.0;
      },
      60s));
  EXPECT_TRUE(sent);
  EXPECT_EQ(progress_seen, (std::vector<double>{0.0, 1.0 / 6, 1.0})) << "from the second step straight to the end";

  std::unique_ptr<DriverCommPort> driver = finder.take_driver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->settings().name, L"COM5:");
  EXPECT_EQ(driver->settings().baud, 4800);
  EXPECT_EQ(finder.status(), L"COM5:");
  EXPECT_EQ(lines_with(L"GPS detected on "), std::vector<std::wstring>{L"GPS detected on COM5:"});
  EXPECT_TRUE(lines_with(L"bod='9600'").empty()) << "nothing tried after the find";
  expect_drivers_closed(1);
}

TEST_F(FinderTest, SentencesWaitingInTheLineBeforeAnAttemptAreNotTakenForItsRate) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  const fs::path log = data / "nmea" / "firefly-II.nmea";
  const std::string head = log_head(log);
  const std::vector<std::string> expected_fixes = montaro::testing::live_rows(log);
  ASSERT_FALSE(expected_fixes.empty());
  // A receiver at 4800 whose sentences wait in its line before the search (a new pseudo-terminal is
  // set to 4800, so a stand-in at that rate talks before any port has it), without a saved port and
  // with its port saved at a wrong rate. Each attempt reads only what comes after it set the line:
  // the receiver is found at its own rate, and the found driver keeps all it heard there.
  struct Case {
    const wchar_t* port;
    gps::PortSettings last;
    std::vector<int> attempts;  // the rates the port is opened at, in order
  };
  const Case cases[] = {
      {L"COM5:", {}, {2400, 4800}},
      {L"COM6:", {L"COM6:", 2400}, {2400, 2400, 4800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.port));
    Line& receiver = add_line(c.port);
    ASSERT_TRUE(receiver.pty->write(head));
    const std::wstring opened = L"name='" + std::wstring(c.port) + L"'";
    const std::size_t before = lines_with(opened).size();
    std::unique_ptr<DriverCommPort> driver;
    {
      DriverCommPort::Finder finder(3, c.last);
      // Every attempt before the one at 4800 runs out on the clock; the clock stands still once the
      // receiver has answered there.
      ASSERT_TRUE(wait_until(
          [&] {
            if (finder.status() == L"4800" && receiver.answer_at(4800, head)) return finder.progress() == 1.0;
            clock.advance(250);
            return finder.progress() == 1.0;
          },
          60s));
      driver = finder.take_driver();
    }
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->settings().name, c.port);
    EXPECT_EQ(driver->settings().baud, 4800) << "found at its own rate, not at an earlier attempt's";
    const std::vector<std::wstring> lines = lines_with(opened);
    std::vector<std::wstring> expected;
    for (const int baud : c.attempts) expected.push_back(start_line(baud, c.port));
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), expected);

    // The rest of the log: the driver gives every fix of the log, from its first on.
    ASSERT_TRUE(receiver.pty->write(read_file(log).substr(head.size())));
    EXPECT_TRUE(wait_until(
        [&] { return driver->queued_fix_count() >= static_cast<std::int32_t>(expected_fixes.size()); }, 10s));
    std::vector<std::string> fixes;
    while (std::optional<gps::QueuedFix> fix = driver->pop_fix()) fixes.push_back(gps::format_fix_csv(*fix));
    EXPECT_EQ(fixes, expected_fixes);
    driver.reset();
    expect_drivers_closed();
  }
}

TEST_F(FinderTest, StoppingDuringAnAttemptClosesEveryCandidateAndFindsNothing) {
  Line& saved = add_line(L"COM3:");
  Line& other = add_line(L"BTC4:");
  struct Case {
    const char* legend;
    gps::PortSettings last;
    // When the attempt is under way.
    bool (*under_way)(const DriverCommPort::Finder&, const Line& saved, const Line& other);
  };
  const Case cases[] = {
      {"while the saved port is tried", {L"COM3:", 9600},
       [](const DriverCommPort::Finder&, const Line& s, const Line&) { return s.pty->port_baud() == 9600; }},
      {"while a baud rate is tried", {},
       [](const DriverCommPort::Finder& f, const Line&, const Line& o) {
         return f.status() == L"2400" && o.pty->port_baud() == 2400;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    {
      DriverCommPort::Finder finder(3, c.last);
      ASSERT_TRUE(wait_until([&] { return c.under_way(finder, saved, other); }, 30s));
      EXPECT_LT(finder.progress(), 1.0);
      EXPECT_FALSE(finder.take_driver());
    }
    expect_drivers_closed();
    EXPECT_TRUE(saved.free());
    EXPECT_TRUE(other.free());
    // The next case starts from the line's first setting.
    saved.reset();
    other.reset();
  }
  EXPECT_TRUE(lines_with(L"GPS detected").empty());
}
