// The replay tool offers a recorded log as a serial port that the driver opens by its port name,
// and takes the port away again when it is interrupted.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "gps/DriverCommPort.h"
#include "gps/FixCsv.h"
#include "platform/serial/SerialPort.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/support/TempDir.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

// Runs a tool with its standard output on a pipe; the process id, or -1.
pid_t spawn(const std::vector<std::string>& args, int& out) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  out = fds[0];
  return pid;
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

TEST(NmeaReplay, OffersALogAsASerialPortUntilInterrupted) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config("XDG_CONFIG_HOME", dir.str());
  const std::filesystem::path log_file = data / "nmea" / "rx210.nmea";
  const std::vector<std::string> expected = montaro::testing::decoded_rows(log_file);
  ASSERT_FALSE(expected.empty());

  int out = -1;
  const pid_t replay = spawn({NMEA_REPLAY_TOOL, "--port", "COM8:", "--speed", "0", log_file.string()}, out);
  ASSERT_GT(replay, 0);
  const std::string ready = read_line(out);
  ::close(out);
  ASSERT_EQ(ready.rfind("COM8: ", 0), 0u) << ready;
  EXPECT_EQ(platform::serial::device_for_port(L"COM8:"), std::filesystem::path(ready.substr(6)));

  {
    gps::DriverCommPort driver({L"COM8:", 4800});
    ASSERT_TRUE(driver.has_thread());
    EXPECT_TRUE(montaro::testing::wait_until(
        [&] { return driver.queued_fix_count() >= static_cast<int>(expected.size()); }, 30s));

    ::kill(replay, SIGTERM);
    int status = -1;
    ASSERT_EQ(::waitpid(replay, &status, 0), replay);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(montaro::testing::wait_until([&] { return driver.state() == NO_GPS; }, 10s)) << "the line hung up";

    std::vector<std::string> rows;
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) rows.push_back(gps::format_fix_csv(*fix));
    EXPECT_EQ(rows, expected);
  }
  EXPECT_FALSE(platform::serial::device_for_port(L"COM8:").has_value()) << "the port left the list";
}
