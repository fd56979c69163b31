// The serial-port driver on real pseudo-terminals: opening and its log, refusing what cannot be
// opened, a recorded log fed through the line on the reader thread, hang-up and prompt shutdown.
#include "gps/DriverCommPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gps/FixCsv.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/support/TempDir.h"

using montaro::testing::LogRecorder;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::unique_ptr<platform::serial::PseudoTerminal> open_pty() {
  auto pty = platform::serial::PseudoTerminal::open();
  EXPECT_TRUE(pty) << "no pseudo-terminal";
  return pty;
}

gps::PortSettings settings_for(const platform::serial::PseudoTerminal& pty, int baud = 4800) {
  return gps::PortSettings{pty.device().wstring(), baud};
}

// The lines of the log that concern the port, without the sentences.
std::vector<std::wstring> port_lines(const LogRecorder& log) {
  std::vector<std::wstring> out;
  for (const std::wstring& line : log.lines())
    if (line.find(L"DriverNMEA::add_symbols") == std::wstring::npos) out.push_back(line);
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(DriverCommPort, AWorkingPortLogsItsStepsInOrder) {
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  LogRecorder log;
  const std::wstring name = pty->device().wstring();
  {
    gps::DriverCommPort driver(settings_for(*pty));
    EXPECT_TRUE(driver.has_thread());
    EXPECT_EQ(driver.settings().name, name);
    EXPECT_EQ(driver.settings().baud, 4800);
    EXPECT_EQ(driver.state(), NO_GPS);
  }
  const std::vector<std::wstring> expected = {
      name + L" DriverCommPort::DriverCommPort()\n",
      L"start create file bod='4800' name='" + name + L"'\n",
      name + L" create file\n",
      name + L" create_port 2\n",
      name + L" create_port 4\n",
      name + L" DriverCommPort::~DriverCommPort()\n",
      name + L" DriverCommPort::run exiting\n",
  };
  EXPECT_EQ(port_lines(log), expected);
}

TEST(DriverCommPort, PortsThatCannotBeUsedLeaveADriverWithoutAThread) {
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config("XDG_CONFIG_HOME", dir.str());
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  std::ofstream(dir / "plain-file") << "not a terminal";
  struct Case {
    const char* legend;
    gps::PortSettings settings;
    std::vector<std::wstring> tail;  // the log lines after the construction line
  };
  const std::wstring file = (dir / "plain-file").wstring();
  const std::wstring tty = pty->device().wstring();
  const Case cases[] = {
      {"a name that names no device", {L"COM77:", 4800},
       {L"start create file bod='4800' name='COM77:'\n", L"cannot create file\n"}},
      {"a file that is no terminal", {file, 4800},
       {L"start create file bod='4800' name='" + file + L"'\n", L"cannot create file\n"}},
      {"a baud rate the port does not offer", {tty, 1234},
       {L"start create file bod='1234' name='" + tty + L"'\n", tty + L" create file\n", tty + L" create_port 2\n"}},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    {
      gps::DriverCommPort driver(c.settings);
      EXPECT_FALSE(driver.has_thread()) << c.legend;
      EXPECT_EQ(driver.state(), NO_GPS) << c.legend;
    }
    std::vector<std::wstring> lines = port_lines(log);
    ASSERT_EQ(lines.size(), c.tail.size() + 2) << c.legend;
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 1, lines.end() - 1), c.tail) << c.legend;
  }
  // The refused baud rate left the port closed: it opens again.
  gps::DriverCommPort again(settings_for(*pty));
  EXPECT_TRUE(again.has_thread());
}

TEST(DriverCommPort, ASecondDriverOnTheSamePortIsRefused) {
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  gps::DriverCommPort first(settings_for(*pty));
  ASSERT_TRUE(first.has_thread());
  LogRecorder log;
  gps::DriverCommPort second(settings_for(*pty));
  EXPECT_FALSE(second.has_thread());
  EXPECT_TRUE(log.wait_for(L"cannot create file", 0ms));
  // The first still receives.
  ASSERT_TRUE(pty->write("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n"));
  EXPECT_TRUE(log.wait_for(L"DriverNMEA::add_symbols: {$GPGSA", 10s));
  EXPECT_EQ(first.state(), NO_DATA);
}

TEST(DriverCommPort, PortNamesResolveThroughTheListOfSerialDrivers) {
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config("XDG_CONFIG_HOME", dir.str());
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  ASSERT_TRUE(platform::serial::register_port(platform::registry::user_registry(), L"test-receiver", L"COM42:",
                                              pty->device()));
  gps::DriverCommPort driver({L"COM42:", 9600});
  EXPECT_TRUE(driver.has_thread());
  EXPECT_EQ(pty->port_baud(), 9600);
  ASSERT_TRUE(platform::serial::unregister_port(platform::registry::user_registry(), L"test-receiver"));
}

TEST(DriverCommPort, RecordedLogsThroughTheLineGiveTheFixesOfTheTool) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  // A clean receiver, one with broken sentences, and one mostly binary.
  for (const char* name : {"bu353s4", "gp-320fw-2019-04-07-coldboot", "ublox-zed-f9p_hpg1.11"}) {
    SCOPED_TRACE(name);
    const fs::path log_file = data / "nmea" / (std::string(name) + ".nmea");
    const std::vector<std::string> expected = montaro::testing::decoded_rows(log_file);
    ASSERT_FALSE(expected.empty());

    auto pty = open_pty();
    ASSERT_TRUE(pty);
    LogRecorder log;
    gps::DriverCommPort driver(settings_for(*pty, 38400));
    ASSERT_TRUE(driver.has_thread());
    ASSERT_TRUE(pty->write(read_file(log_file)));
    // Every byte reaches the driver before the line goes: wait for the last fix to be queued.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (driver.queued_fix_count() < static_cast<int>(expected.size()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();

    // Closing the other end ends the reader, and the receiver counts as gone.
    pty->hang_up();
    EXPECT_TRUE(log.wait_for(L"WaitCommEvent returned false", 10s));
    EXPECT_EQ(driver.state(), NO_GPS);

    std::vector<std::string> rows;
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) rows.push_back(gps::format_fix_csv(*fix));
    EXPECT_EQ(rows, expected);
  }
}

TEST(DriverCommPort, DestroyingADriverThatWaitsForBytesReturnsAtOnce) {
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  LogRecorder log;
  auto driver = std::make_unique<gps::DriverCommPort>(settings_for(*pty));
  ASSERT_TRUE(driver->has_thread());
  ASSERT_TRUE(pty->write(std::string("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n")));
  ASSERT_TRUE(log.wait_for(L"{$GPGSA", 10s)) << "the reader is in its wait again after this";
  const auto before = std::chrono::steady_clock::now();
  driver.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_TRUE(log.wait_for(L"DriverCommPort::run exiting", 0ms));
}

TEST(DriverNMEALogging, TheRawLogTakesTheBytesAsTheyCame) {
  montaro::testing::TempDir dir;
  const fs::path path = dir / "raw.nmea";
  gps::DriverNMEALogging driver;
  driver.set_raw_log(std::make_unique<os::File>(path.wstring(), os::File::mode_create));
  const std::string bytes = "\x01junk$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n$GPRMC,1";
  driver.receive(bytes.data(), 7);
  driver.receive(bytes.data() + 7, bytes.size() - 7);
  driver.set_raw_log(nullptr);
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(driver.state(), NO_DATA);
}
