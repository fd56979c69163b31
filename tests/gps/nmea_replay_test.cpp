// The replay tool offers a recorded log as a serial port that the driver opens by its port name,
// and takes the port away again when it is interrupted; its pace follows the receiver times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "gps/DriverCommPort.h"
#include "gps/FixCsv.h"
#include "platform/serial/SerialPort.h"
#include "tests/gps/nmea_test_support.h"
#include "tools/nmea-replay/ReplayPlan.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SerialDevices.h"
#include "platform/serial/PseudoTerminal.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

// Runs a tool with its standard output on a pipe (and its standard error too, when `err` is given);
// the process id, or -1.
pid_t spawn(const std::vector<std::string>& args, int& out, int* err = nullptr) {
  int fds[2];
  int err_fds[2] = {-1, -1};
  if (::pipe(fds) != 0) return -1;
  if (err && ::pipe(err_fds) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (err) {
    posix_spawn_file_actions_adddup2(&actions, err_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err_fds[0]);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  out = fds[0];
  if (err) {
    ::close(err_fds[1]);
    *err = err_fds[0];
  }
  return pid;
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// The scheduler state of a process ('R' running, 'S' sleeping...), from /proc.
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t after_name = stat.rfind(") ");
  return after_name == std::string::npos || after_name + 2 >= stat.size() ? '?' : stat[after_name + 2];
}

// The exit status of the child once it has ended within `limit`; it is killed otherwise.
std::optional<int> exit_status(pid_t pid, std::chrono::milliseconds limit) {
  int status = -1;
  if (montaro::testing::wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a tool that ends by itself to its end, with both of its outputs.
ToolRun run(const std::vector<std::string>& args) {
  ToolRun r;
  int out = -1;
  int err = -1;
  const pid_t pid = spawn(args, out, &err);
  if (pid <= 0) return r;
  // Read one after the other: what these runs print is far less than a pipe holds.
  for (auto [fd, text] : {std::pair{err, &r.err}, std::pair{out, &r.out}}) {
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text->append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  }
  if (::waitpid(pid, &r.status, 0) != pid) r.status = -1;
  return r;
}

// A replay started in the background and ready: its process and its device.
struct Replay {
  pid_t pid = -1;
  std::string device;
};

Replay start_replay(const std::string& port, const std::filesystem::path& log) {
  int out = -1;
  Replay r;
  r.pid = spawn({NMEA_REPLAY_TOOL, "--port", port, "--speed", "0", log.string()}, out);
  if (r.pid <= 0) return r;
  const std::string ready = read_line(out);
  ::close(out);
  if (ready.rfind(port + " ", 0) == 0) r.device = ready.substr(port.size() + 1);
  return r;
}

// Replays of the shared receiver log with a registry file of their own.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MONTARO_REQUIRE_SHARED_DATA(data);
    log = data / "nmea" / "rx210.nmea";
  }
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config{"XDG_CONFIG_HOME", dir.str()};
  std::filesystem::path log;
};

bool lists_key(const std::wstring& key) {
  const auto keys = platform::registry::user_registry().subkeys(platform::registry::Root::local_machine,
                                                                  platform::registry::active_drivers_path);
  return keys && std::find(keys->begin(), keys->end(), key) != keys->end();
}

}  // namespace

TEST(NmeaReplay, OffersALogAsASerialPortUntilInterrupted) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config("XDG_CONFIG_HOME", dir.str());
  const std::filesystem::path log_file = data / "nmea" / "rx210.nmea";
  const std::vector<std::string> expected = montaro::testing::live_rows(log_file);
  ASSERT_FALSE(expected.empty());

  // Played over and over, as a receiver talks whether a program reads the line or not: what waits
  // in the line when the driver sets it is discarded, so the driver hears the log from somewhere
  // in a pass on, and every pass after that whole.
  int out = -1;
  const pid_t replay =
      spawn({NMEA_REPLAY_TOOL, "--port", "COM8:", "--speed", "0", "--loop", log_file.string()}, out);
  ASSERT_GT(replay, 0);
  const std::string ready = read_line(out);
  ::close(out);
  ASSERT_EQ(ready.rfind("COM8: ", 0), 0u) << ready;
  EXPECT_EQ(platform::serial::device_for_port(L"COM8:"), std::filesystem::path(ready.substr(6)));

  {
    gps::DriverCommPort driver({L"COM8:", 4800});
    ASSERT_TRUE(driver.has_thread());
    EXPECT_TRUE(montaro::testing::wait_until(
        [&] { return driver.queued_fix_count() >= 3 * static_cast<int>(expected.size()); }, 30s));

    ::kill(replay, SIGTERM);
    int status = -1;
    ASSERT_EQ(::waitpid(replay, &status, 0), replay);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(montaro::testing::wait_until([&] { return driver.state() == NO_GPS; }, 10s)) << "the line hung up";

    std::vector<std::string> rows;
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) rows.push_back(gps::format_fix_csv(*fix));
    EXPECT_NE(std::search(rows.begin(), rows.end(), expected.begin(), expected.end()), rows.end())
        << "the fixes of a whole pass of the log, in order";
  }
  EXPECT_FALSE(platform::serial::device_for_port(L"COM8:").has_value()) << "the port left the list";
}

TEST(NmeaReplay, EndsOnTheFirstInterruptionWhileNoProgramReadsTheLine) {
  MONTARO_REQUIRE_SHARED_DATA(data);
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config("XDG_CONFIG_HOME", dir.str());
  // Played over and over as fast as it goes, the log soon fills the line, and the tool waits for a
  // reader that never comes.
  int out = -1;
  const pid_t replay =
      spawn({NMEA_REPLAY_TOOL, "--port", "COM7:", "--speed", "0", "--loop", (data / "nmea" / "rx210.nmea").string()}, out);
  ASSERT_GT(replay, 0);
  const std::string ready = read_line(out);
  ::close(out);
  ASSERT_EQ(ready.rfind("COM7: ", 0), 0u) << ready;
  ASSERT_TRUE(platform::serial::device_for_port(L"COM7:"));
  // Interrupted only once it waits on the full line: octets wait in it, and the tool sleeps.
  const int line = ::open(ready.substr(6).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  const bool waits = montaro::testing::wait_until(
      [&] {
        int queued = 0;
        return ::ioctl(line, FIONREAD, &queued) == 0 && queued >= 4000 && process_state(replay) == 'S';
      },
      10s);
  if (waits) ::kill(replay, SIGINT);
  const std::optional<int> status = exit_status(replay, 10s);
  // Closed only now: closing a side of the line wakes a writer that waits on it.
  ::close(line);
  ASSERT_TRUE(waits);
  ASSERT_TRUE(status) << "still running after the interruption";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_FALSE(platform::serial::device_for_port(L"COM7:").has_value()) << "the port left the list";
}

TEST_F(ReplayTest, AKilledReplaysPortIsGoneEvenWhenItsTerminalNumberIsTakenAgain) {
  const Replay killed = start_replay("COM6:", log);
  ASSERT_GT(killed.pid, 0);
  ASSERT_FALSE(killed.device.empty());
  ASSERT_TRUE(lists_key(L"nmea-replay COM6:"));
  ::kill(killed.pid, SIGKILL);  // no chance to clean up
  int status = -1;
  ASSERT_EQ(::waitpid(killed.pid, &status, 0), killed.pid);

  // Another terminal gets the same number: the kernel hands out the lowest free one, so opening
  // terminals (and keeping them) soon reaches it, unless another program takes it first.
  std::vector<std::unique_ptr<platform::serial::PseudoTerminal>> terminals;
  while (terminals.size() < 256 && (terminals.empty() || terminals.back()->device() != killed.device)) {
    auto pty = platform::serial::PseudoTerminal::open();
    ASSERT_TRUE(pty);
    terminals.push_back(std::move(pty));
  }
  if (terminals.back()->device() != killed.device) GTEST_SKIP() << "another program holds " << killed.device;
  EXPECT_TRUE(std::filesystem::exists(killed.device));
  EXPECT_FALSE(lists_key(L"nmea-replay COM6:")) << "the entry of a killed replay is no port";
  EXPECT_FALSE(platform::serial::device_for_port(L"COM6:").has_value());

  // A new replay of the port takes the entry over, and its end leaves nothing behind.
  const Replay next = start_replay("COM6:", log);
  ASSERT_GT(next.pid, 0);
  ASSERT_FALSE(next.device.empty());
  EXPECT_EQ(platform::serial::device_for_port(L"COM6:"), std::filesystem::path(next.device));
  ::kill(next.pid, SIGTERM);
  const std::optional<int> ended = exit_status(next.pid, std::chrono::seconds(10));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
  EXPECT_EQ(montaro::testing::read_file(dir / "montaro" / "registry.reg").find("Drivers"), std::string::npos)
      << "no empty serial-ports key is left behind";
}

TEST_F(ReplayTest, ASecondReplayOfAPortIsRefusedAndLeavesTheFirstOnesEntry) {
  const Replay first = start_replay("COM5:", log);
  ASSERT_GT(first.pid, 0);
  ASSERT_FALSE(first.device.empty());

  for (const char* port : {"COM5:", "com5:"}) {  // port names compare without regard to case
    const ToolRun second = run({NMEA_REPLAY_TOOL, "--port", port, "--speed", "0", log.string()});
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 1) << second.status;
    EXPECT_NE(second.err.find("replayed already, by process " + std::to_string(first.pid)), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(platform::serial::device_for_port(L"COM5:"), std::filesystem::path(first.device)) << port;
  }

  ::kill(first.pid, SIGTERM);
  const std::optional<int> ended = exit_status(first.pid, std::chrono::seconds(10));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
  EXPECT_FALSE(platform::serial::device_for_port(L"COM5:").has_value());
}

TEST(NmeaReplay, SaysWhatIsWrongWithItsUsageOrItsLog) {
  montaro::testing::TempDir dir;
  montaro::testing::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  const std::string empty = (dir / "empty.nmea").string();
  std::ofstream(empty).flush();
  const std::string log = (dir / "one.nmea").string();
  std::ofstream(log) << "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* says;  // on standard error, or on standard output for exit 0
  };
  const Case cases[] = {
      {{"--help"}, 0, "--speed FACTOR"},
      {{"-h"}, 0, "exit status"},
      {{"--speed", "abc", log}, 2, "--speed needs a number of 0 or more, not \"abc\""},
      {{"--speed", "-1", log}, 2, "--speed needs a number"},
      {{"--speed"}, 2, "--speed needs a value"},
      {{"--port", "", log}, 2, "the port name is empty"},
      {{"--port", "COM\\1:", log}, 2, "no '\\'"},
      {{"--port", std::string(300, 'C'), log}, 2, "too long"},
      {{"--bogus", log}, 2, "unknown option --bogus"},
      {{}, 2, "no log given"},
      {{log, log}, 2, "one log only"},
      {{dir.str()}, 1, "is a folder, not a log"},
      {{empty}, 1, "is empty: nothing to replay"},
      {{(dir / "missing.nmea").string()}, 1, "cannot read"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{NMEA_REPLAY_TOOL};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = run(args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    ASSERT_TRUE(WIFEXITED(r.status)) << what << ": " << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), c.exit) << what;
    if (c.exit == 0) {
      EXPECT_EQ(r.out.rfind("usage: nmea-replay", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("nmea-replay: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
      EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.exit == 2) << r.err;
      EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "config")) << what << ": the registry file was not touched";
  }
}

TEST(NmeaReplayPlan, LinesGoOutUnchangedAtTheRecordedPaceOrFaster) {
  const std::string log =
      "$GPRMC,235958.00,A*00\r\n"   // no wait before the first time
      "$GPGSV,1,1,00*79\r\n"        // no time
      "\x01junk\n"
      "$GPGGA,235958.50,,*00\r\n"   // half a second later
      "$GPRMC,235959.50,A*00\n\n"   // one second, two line ends kept with it
      "$GNGGA,000000.50,,*00\r\n"   // across midnight
      "$GPRMC,000000.00,A*00\r\n"   // back in time: no wait
      "$GPRMC,000200.00,A*00\r\n"   // two minutes on: a join of recordings
      "$GPRMC,000201.00,A*00\r\n"
      "$GPRMC,006201.00,A*00\r\n"   // no time of day: not counted
      "$GPRMC,000202.00,A*00";        // last line without an end
  const std::vector<double> recorded = {0, 0, 0, 0.5, 1, 1, 0, 0, 1, 0, 1};
  struct Case {
    double speed;
    double factor;  // of the recorded waits
  };
  for (const Case c : {Case{1, 1}, Case{4, 0.25}, Case{0.5, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.speed);
    const std::vector<nmea_replay::PlannedLine> lines = nmea_replay::plan(log, c.speed);
    ASSERT_EQ(lines.size(), recorded.size());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i].octets;
      EXPECT_DOUBLE_EQ(lines[i].wait_s, recorded[i] * c.factor) << i << ": " << lines[i].octets;
    }
    EXPECT_EQ(joined, log);
    EXPECT_EQ(lines[4].octets, "$GPRMC,235959.50,A*00\n\n");
  }
}

TEST(NmeaReplayPlan, ReadsTheReceiverTimeOfRmcAndGgaOnly) {
  struct Case {
    const char* line;
    std::optional<double> time;
  };
  const Case cases[] = {
      {"$GPRMC,123519,A,4807.038,N*00\r\n", 12 * 3600 + 35 * 60 + 19},
      {"$GNGGA,000001.25,,*00", 1.25},
      {"junk$GPGGA,235960.00,,*00", 23 * 3600 + 59 * 60 + 60},  // a leap second
      {"$GPGSA,123519,A*00", std::nullopt},
      {"$GPRMC,,V,,,,,,,,,,N*53", std::nullopt},
      {"$GPRMC,1235,A*00", std::nullopt},
      {"$GPRMC,2a3519,A*00", std::nullopt},
      {"$GPRMC,246000,A*00", std::nullopt},
      {"$GPRMC,126000,A*00", std::nullopt},
      {"$GPRMC,12x,A*00 $GPGGA,010203,*00", 3723},  // the first sentence with a time counts
  };
  for (const Case& c : cases) EXPECT_EQ(nmea_replay::receiver_time(c.line), c.time) << c.line;
}
