// The decoding tool on a whole log and on a line that delivers bytes as they come: every second of a
// log is a row, the last one included; rows read from a terminal go out as they are decoded, and
// an interruption keeps them; an edit of the registry file switches the log on within a second.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/PseudoTerminal.h"
#include "platform/text/Text.h"
#include "tests/base/LogCapture.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/support/TempDir.h"

extern char** environ;

using namespace std::chrono_literals;
using montaro::testing::nmea_sentence;

namespace {

std::string second(int s) {
  char t[8];
  std::snprintf(t, sizeof t, "1020%02d", s);
  return nmea_sentence(std::string("GPRMC,") + t + ",A,4807.038,N,01131.000,E,022.4,084.4,280325,,") + "\r\n" +
         nmea_sentence(std::string("GPGGA,") + t + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
}

// Reads what `fd` delivers within `limit`, up to the first `lines` line ends.
std::string read_lines(int fd, int lines, std::chrono::milliseconds limit) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::count(text.begin(), text.end(), '\n') < lines && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Starts the tool on `device` with its standard output into the pipe `fds` (whose write end is
// closed here); -1 when it cannot start.
pid_t spawn_decoder(const std::string& device, const int (&fds)[2]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(NMEA_DECODE_TOOL), const_cast<char*>(device.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, NMEA_DECODE_TOOL, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  return pid;
}

// The tool reading a pseudo-terminal, its standard output on a pipe.
struct DecoderOnTerminal {
  decltype(platform::serial::PseudoTerminal::open()) pty = platform::serial::PseudoTerminal::open();
  int out = -1;  // the read end of the tool's standard output
  pid_t pid = -1;

  DecoderOnTerminal() {
    int fds[2];
    if (!pty || ::pipe(fds) != 0) return;
    out = fds[0];
    pid = spawn_decoder(pty->device().string(), fds);
  }
  bool started() const { return pid > 0; }
};

}  // namespace

TEST(NmeaDecodeTool, EverySecondOfALogIsARowTheLastOneIncluded) {
  montaro::testing::TempDir dir;
  const std::filesystem::path log = dir / "three.nmea";
  std::ofstream(log) << second(1) << second(2) << second(3);
  const std::vector<std::string> rows = montaro::testing::decoded_rows(log);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.back().rfind("2025-03-28 10:20:03,", 0), 0u) << rows.back();
}

TEST(NmeaDecodeTool, TheSharedSkiDayKeepsItsLastPoint) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  const std::filesystem::path log = data / "tracks" / "ski-day-7.nmea";
  std::ifstream in(log);
  std::string line, last_rmc;
  std::size_t seconds = 0;
  while (std::getline(in, line))
    if (line.rfind("$GPRMC,", 0) == 0) {
      ++seconds;
      last_rmc = line;
    }
  const std::vector<std::string> rows = montaro::testing::decoded_rows(log);
  ASSERT_EQ(rows.size(), seconds);
  // The last RMC's time, hhmmss, is that of the last row.
  const std::string t = last_rmc.substr(7, 6);
  EXPECT_NE(rows.back().find(" " + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2) + ","), std::string::npos)
      << rows.back() << " / " << last_rmc;
}

TEST(NmeaDecodeTool, RowsFromATerminalGoOutAtOnceAndAnInterruptionKeepsThem) {
  DecoderOnTerminal tool;
  ASSERT_TRUE(tool.started()) << "no pseudo-terminal, or the tool did not start";

  // Two seconds are complete once the third begins: the header and two rows come while the tool
  // still reads, not at its end.
  ASSERT_TRUE(tool.pty->write(second(1) + second(2) + second(3)));
  const std::string rows = read_lines(tool.out, 3, 10s);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3) << rows;
  EXPECT_NE(rows.find("10:20:02,"), std::string::npos) << rows;

  ASSERT_EQ(::kill(tool.pid, SIGINT), 0);
  int status = -1;
  ASSERT_EQ(::waitpid(tool.pid, &status, 0), tool.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string rest = read_lines(tool.out, 1, 1s);
  EXPECT_EQ(rest, "") << "the open second is no fix on an interruption";
  ::close(tool.out);
}

TEST(NmeaDecodeTool, AnEditedRegistrySwitchesTheLogOnWithinASecondWhileATerminalIsRead) {
  // The log switch is read from the registry file at most every 250 ms: an editor's change (no
  // notice to the tool) still shows within a second while sentences trickle in.
  montaro::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "app");
  std::filesystem::create_directories(dir.path() / "config" / "montaro");
  const std::filesystem::path registry = dir.path() / "config" / "montaro" / "registry.reg";
  std::ofstream(registry, std::ios::binary) << montaro::testing::log_off;
  montaro::testing::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
  montaro::testing::ScopedEnv module{"MONTARO_MODULE_PATH", (dir.path() / "app" / "montaro").string()};

  DecoderOnTerminal tool;
  ASSERT_TRUE(tool.started()) << "no pseudo-terminal, or the tool did not start";

  // With the log off, then for one second after the edit, a second every 100 ms.
  for (int s = 1; s <= 3; ++s) {
    ASSERT_TRUE(tool.pty->write(second(s)));
    std::this_thread::sleep_for(100ms);
  }
  const std::string rows = read_lines(tool.out, 3, 10s);
  ASSERT_NE(rows.find("10:20:02,"), std::string::npos) << "the tool reads: " << rows;
  std::ofstream(registry, std::ios::binary | std::ios::trunc) << montaro::testing::log_on;
  for (int s = 10; s < 20; ++s) {
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(tool.pty->write(second(s)));
  }
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(::kill(tool.pid, SIGINT), 0);
  int status = -1;
  ASSERT_EQ(::waitpid(tool.pid, &status, 0), tool.pid);
  ::close(tool.out);

  const std::string octets = montaro::testing::read_octets(dir.path() / "app" / "montaro.txt");
  const std::string text = platform::text::to_utf8(platform::text::from_utf16le(octets.size() >= 2 ? octets.substr(2) : ""));
  EXPECT_EQ(text.find("$GPRMC,102001"), std::string::npos) << "logged while off:\n" << text;
  EXPECT_NE(text.find("DriverNMEA::add_symbols: {$GPRMC,1020"), std::string::npos)
      << "no sentence of the second after the edit was logged:\n" << text;
}
