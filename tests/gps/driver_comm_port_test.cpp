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
#include "tests/base/LogCapture.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/support/TempDir.h"

using montaro::testing::log_lines;
using montaro::testing::wait_until;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// A failed open is reported here and still returns null, because the ASSERT macros need a void
// function. Each caller therefore asserts the pointer before using it.
std::unique_ptr<platform::serial::PseudoTerminal> open_pty() {
  auto pty = platform::serial::PseudoTerminal::open();
  EXPECT_TRUE(pty) << "no pseudo-terminal";
  return pty;
}

// Takes the terminal's device path as the port name, so these drivers open without a registered
// serial port.
gps::PortSettings settings_for(const platform::serial::PseudoTerminal& pty, int baud = 4800) {
  return gps::PortSettings{pty.device().wstring(), baud};
}

// The program in a folder of its own with its log switched on.
class DriverCommPortTest : public montaro::testing::LogCapture {
 protected:
  DriverCommPortTest() { set_switch(montaro::testing::log_on); }

  // The lines of the log that concern the port, without the sentences.
  std::vector<std::wstring> port_lines() {
    // Flushed before reading, so that lines still held back by the log are in the text. The result
    // covers the whole log so far, not just what came since the last call.
    get_log().flush();
    std::vector<std::wstring> out;
    for (const std::wstring& line : log_lines(log_text()))
      if (line.find(L"DriverNMEA::add_symbols") == std::wstring::npos) out.push_back(line);
    return out;
  }
  // Matches part of a line, anywhere in the log so far: a line left by an earlier driver of the
  // same test counts too.
  bool logged(std::wstring_view text) {
    for (const std::wstring& line : port_lines())
      if (line.find(text) != std::wstring::npos) return true;
    return false;
  }
};

// Binary mode keeps line ends and non-text bytes as they are. A file that cannot be opened gives
// an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(DriverCommPortTest, AWorkingPortLogsItsStepsInOrder) {
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  const std::wstring name = pty->device().wstring();
  {
    // The block ends the driver before the log is compared, since the last two expected lines come
    // from its destruction. The reader's exit line must be written by the time the destructor
    // returns.
    gps::DriverCommPort driver(settings_for(*pty));
    EXPECT_TRUE(driver.has_thread());
    EXPECT_EQ(driver.settings().name, name);
    EXPECT_EQ(driver.settings().baud, 4800);
    // An open port alone does not count as a receiver; no byte has arrived yet.
    EXPECT_EQ(driver.state(), NO_GPS);
  }
  const std::vector<std::wstring> expected = {
      name + L" DriverCommPort::DriverCommPort()",
      L"start create file bod='4800' name='" + name + L"'",
      name + L" create file",
      name + L" create_port 2",
      name + L" create_port 4",
      name + L" DriverCommPort::~DriverCommPort()",
      name + L" DriverCommPort::run exiting",
  };
  EXPECT_EQ(port_lines(), expected);
}

// The constructor reports a refusal through has_thread(). The first two cases fail at opening; the
// third opens the port and stops after step 2, when the rate is not accepted.
TEST_F(DriverCommPortTest, PortsThatCannotBeUsedLeaveADriverWithoutAThread) {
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
       {L"start create file bod='4800' name='COM77:'", L"cannot create file"}},
      {"a file that is no terminal", {file, 4800},
       {L"start create file bod='4800' name='" + file + L"'", L"cannot create file"}},
      {"a baud rate the port does not offer", {tty, 1234},
       {L"start create file bod='1234' name='" + tty + L"'", tty + L" create file", tty + L" create_port 2"}},
  };
  // Counts the log lines of the earlier cases, as the log grows through the loop. The first case
  // adds 1 + 2 + 1 = 4 lines, so the second case's construction line is at index 4.
  std::size_t before = 0;
  for (const Case& c : cases) {
    {
      gps::DriverCommPort driver(c.settings);
      EXPECT_FALSE(driver.has_thread()) << c.legend;
      EXPECT_EQ(driver.state(), NO_GPS) << c.legend;
    }
    // The construction line, the case's lines, the destruction line.
    const std::vector<std::wstring> lines = port_lines();
    // No thread means no exit line, hence just two lines beyond the tail. This must be an ASSERT:
    // with fewer lines the iterators below could run past the end.
    ASSERT_EQ(lines.size(), before + c.tail.size() + 2) << c.legend;
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + before + 1, lines.end() - 1), c.tail) << c.legend;
    before = lines.size();
  }
  // The refused baud rate left the port closed: it opens again.
  gps::DriverCommPort again(settings_for(*pty));
  EXPECT_TRUE(again.has_thread());
}

TEST_F(DriverCommPortTest, ASecondDriverOnTheSamePortIsRefused) {
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  gps::DriverCommPort first(settings_for(*pty));
  ASSERT_TRUE(first.has_thread());
  gps::DriverCommPort second(settings_for(*pty));
  EXPECT_FALSE(second.has_thread());
  EXPECT_TRUE(logged(L"cannot create file"));
  // The first still receives.
  ASSERT_TRUE(pty->write("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n"));
  // The sentence reports no fix, which is enough to move the state from NO_GPS to NO_DATA. The
  // reader thread handles it, so the test has to wait.
  EXPECT_TRUE(wait_until([&] { return first.state() == NO_DATA; }, 10s));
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
  // Read from the terminal's end of the line, so it shows that the name led to this device and
  // that the rate was really set on it.
  EXPECT_EQ(pty->port_baud(), 9600);
  ASSERT_TRUE(platform::serial::unregister_port(platform::registry::user_registry(), L"test-receiver"));
}

TEST_F(DriverCommPortTest, RecordedLogsThroughTheLineGiveTheFixesOfTheTool) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  // A clean receiver, one with broken sentences, and one mostly binary.
  for (const char* name : {"bu353s4", "gp-320fw-2019-04-07-coldboot", "ublox-zed-f9p_hpg1.11"}) {
    SCOPED_TRACE(name);
    const fs::path log_file = data / "nmea" / (std::string(name) + ".nmea");
    const std::vector<std::string> expected = montaro::testing::live_rows(log_file);
    ASSERT_FALSE(expected.empty());

    auto pty = open_pty();
    ASSERT_TRUE(pty);
    gps::DriverCommPort driver(settings_for(*pty, 38400));
    ASSERT_TRUE(driver.has_thread());
    // A log can be larger than a pseudo-terminal holds, so this write relies on the reader thread
    // emptying the line meanwhile; hence the thread check before it.
    ASSERT_TRUE(pty->write(read_file(log_file)));
    // Every byte reaches the driver before the line goes: wait for the last fix to be queued.
    EXPECT_TRUE(wait_until([&] { return driver.queued_fix_count() >= static_cast<int>(expected.size()); }, 30s));

    // Closing the other end ends the reader, and the receiver counts as gone.
    pty->hang_up();
    EXPECT_TRUE(wait_until([&] { return driver.state() == NO_GPS; }, 10s));
    EXPECT_TRUE(logged(pty->device().wstring() + L" WaitCommEvent returned false"));

    // The queue outlives the hang-up. Popping after the reader has ended means no fix can still
    // arrive, so the comparison also catches surplus fixes, which the >= above lets through.
    std::vector<std::string> rows;
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) rows.push_back(gps::format_fix_csv(*fix));
    EXPECT_EQ(rows, expected);
  }
}

TEST_F(DriverCommPortTest, DestroyingADriverThatWaitsForBytesReturnsAtOnce) {
  auto pty = open_pty();
  ASSERT_TRUE(pty);
  // Held by pointer so that the destruction can be timed by itself.
  auto driver = std::make_unique<gps::DriverCommPort>(settings_for(*pty));
  ASSERT_TRUE(driver->has_thread());
  ASSERT_TRUE(pty->write(std::string("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n")));
  ASSERT_TRUE(wait_until([&] { return driver->state() == NO_DATA; }, 10s)) << "the reader waits again after this";
  const auto before = std::chrono::steady_clock::now();
  driver.reset();
  // The limit is short so that a reader which has to sit out a longer timeout before it notices
  // the shutdown fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_TRUE(logged(L"DriverCommPort::run exiting"));
}

// Feeds the bytes straight to receive(), with neither port nor thread, so the result does not
// depend on timing.
TEST(DriverNMEALogging, TheRawLogTakesTheBytesAsTheyCame) {
  montaro::testing::TempDir dir;
  const fs::path path = dir / "raw.nmea";
  gps::DriverNMEALogging driver;
  driver.set_raw_log(std::make_unique<os::File>(path.wstring(), os::File::mode_create));
  // The escape ends at the j, which is no hex digit; junk starting with a to f would change the
  // first byte.
  const std::string bytes = "\x01junk$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n$GPRMC,1";
  // Seven bytes are the control byte, the four of junk and "$G", so the sentence is cut inside its
  // header and the driver must join it across the two calls.
  driver.receive(bytes.data(), 7);
  driver.receive(bytes.data() + 7, bytes.size() - 7);
  // Makes the driver give up the file it owns before the test reads it back.
  driver.set_raw_log(nullptr);
  EXPECT_EQ(read_file(path), bytes);
  // The one complete sentence counts despite the junk before it and the unfinished one after it.
  EXPECT_EQ(driver.state(), NO_DATA);
}
