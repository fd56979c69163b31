// A trip that survives a crash: the program (crash_child.cpp, the program entry under the test
// driver in a child process) records from a pseudo-terminal receiver and is killed with SIGKILL at
// a random moment, several times over the same trips folder (once with a coarse level cut short,
// as a kill between two levels' write-outs leaves it). Each next start shows INVALID_TRACK exactly
// when the files' levels disagree with level 0 once the crash leftovers are cut (worked out here on
// a copy of the files), repairs the track, lists the trip, and has lost at most the points of the
// last 5 s of the program's clock before the kill.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gps/Track.h"
#include "platform/text/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The value of "key=" in a report line, -1 when it is missing.
long long field(const std::string& line, const std::string& key) {
  const std::string wanted = key + "=";
  for (std::size_t at = line.find(wanted); at != std::string::npos; at = line.find(wanted, at + 1))
    if (at == 0 || line[at - 1] == ' ') return std::stoll(line.substr(at + wanted.size()));
  return -1;
}

struct Tick {
  long long t = 0;  // program clock, ms
  long long n = 0;  // points in the track
};

// What the next start finds, worked out on a copy of the files: the points that opening keeps,
// and whether the levels then agree with level 0.
struct OnDisk {
  std::int32_t points = 0;
  bool consistent = true;
};
OnDisk inspect(const fs::path& trips) {
  TempDir copy;
  for (const auto& entry : fs::directory_iterator(trips)) fs::copy(entry.path(), copy.path() / entry.path().filename());
  gps::Track track(platform::text::from_utf8((copy.path() / "Ride").string()));
  EXPECT_TRUE(track.is_open());
  return OnDisk{track.level_count(0), track.check_consistency()};
}

TEST(CrashTest, AKilledRecordingLosesAtMostTheLastFiveSecondsAndTheNextStartRepairsAndListsTheTrip) {
  TempDir documents;
  ScopedEnv trips_env("MONTARO_CRASH_DOCUMENTS", documents.path().string());
  const fs::path trips = documents.path() / "My Montaro";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // How long each run records on the program's clock before the kill: always past the first
  // write-out, so that every run bounds the loss.
  std::uniform_int_distribution<long long> recording_ms(6000, 60000);

  constexpr int kills = 5;
  OnDisk expected;
  bool any_trip = false;
  for (int run = 0; run <= kills; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ChildProcess child = ChildProcess::must_start({MONTARO_CRASH_CHILD, "--gtest_brief=1"});
    std::optional<std::string> start;
    while (std::optional<std::string> line = child.read_line(60000)) {
      if (line->rfind("crash: start", 0) == 0) {
        start = line->substr(7);
        break;
      }
    }
    ASSERT_TRUE(start) << "the child never reported its start";
    if (!any_trip) {
      EXPECT_EQ(field(*start, "trips"), 0) << *start;
      EXPECT_EQ(field(*start, "invalid"), 0) << *start;
    } else {
      // Shown exactly when the levels disagree; repaired afterwards; the trip listed with the
      // points that survived.
      EXPECT_EQ(field(*start, "trips"), 1) << *start;
      EXPECT_EQ(field(*start, "invalid"), expected.consistent ? 0 : 1) << *start;
      EXPECT_EQ(field(*start, "consistent"), 1) << *start;
      EXPECT_EQ(field(*start, "count"), expected.points) << *start;
      EXPECT_NE(start->find(" row=Ride ("), std::string::npos) << *start;
    }
    if (run == kills) {
      ::kill(child.pid(), SIGKILL);
      child.wait();
      break;
    }

    // Recording: the ticks come until a random moment, then the kill.
    std::vector<Tick> ticks;
    const auto read_tick = [&](const std::string& line) {
      if (line.rfind("crash: t=", 0) != 0) return;
      ticks.push_back(Tick{field(line.substr(7), "t"), field(line.substr(7), "n")});
    };
    bool recording = false;
    while (std::optional<std::string> line = child.read_line(60000)) {
      if (*line == "crash: recording") {
        recording = true;
        break;
      }
    }
    ASSERT_TRUE(recording);
    const long long length = recording_ms(random);
    const auto give_up = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < give_up && (ticks.empty() || ticks.back().t - ticks.front().t < length))
      if (std::optional<std::string> line = child.read_line(50)) read_tick(*line);
    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    const std::string rest = child.read_all(2000);
    std::size_t from = 0;
    for (std::size_t end; (end = rest.find('\n', from)) != std::string::npos; from = end + 1)
      read_tick(rest.substr(from, end - from));
    ASSERT_FALSE(ticks.empty());
    any_trip = true;

    // The points stored by a tick at least 5 s and one timer period before the last report were
    // written out before the kill.
    expected = inspect(trips);
    const Tick& last = ticks.back();
    long long safe = 0;
    for (const Tick& t : ticks)
      if (t.t + static_cast<long long>(gps::Track::write_behind_ms) + 100 <= last.t) safe = t.n;
    EXPECT_GE(expected.points, safe) << "recorded until " << last.t << " ms, " << last.n << " points";
    EXPECT_LE(expected.points, last.n + 20) << "no more than it stored";
    if (run == 2) {
      // A kill between the write-outs of level 0 and level 1 leaves level 1 without its newest
      // record: the levels disagree, so the next start must show the message and repair.
      const fs::path level1 = trips / "Ride.01";
      fs::resize_file(level1, fs::file_size(level1) - gps::Track::index_record_size);
      expected = inspect(trips);
      EXPECT_FALSE(expected.consistent);
    }
    std::printf("run %d: killed at %lld ms with %lld points; %d on disk, levels %s\n", run, last.t, last.n,
                expected.points, expected.consistent ? "agree" : "disagree");
  }
}

}  // namespace
}  // namespace montaro::testing
