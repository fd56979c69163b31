// A trip that survives a crash: the program (crash_child.cpp, the program entry under the test
// driver in a child process) records from a pseudo-terminal receiver and is killed with SIGKILL at
// a random moment, several times over the same trips folder (once with a coarse level cut short,
// as a kill between two levels' write-outs leaves it). Each next start shows INVALID_TRACK exactly
// when the files' levels disagree with level 0 once the crash leftovers are cut (worked out here on
// a copy of the files), repairs the track, lists the trip, and has lost at most the points of the
// last 5 s of the program's clock before the kill. The child also keeps saving labels, settings,
// the registry and the trip while it records: after every kill each of those files is whole (it
// parses) and holds the last version the child reported written or the one after it, never a mix,
// and the next start shows what they hold.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Xml.h"
#include "gps/Track.h"
#include "maps/Labels.h"
#include "platform/registry/Registry.h"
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
  long long w = 0;  // the last number written to the labels, the settings and the registry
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

// The user's files that the killed run left in its program folder, each read through the loader
// the program uses; -1 for a number that is missing.
struct UserFiles {
  long long labels = -1;
  long long address = -1;
  long long registry = -1;
};
UserFiles read_user_files(const fs::path& folder, const fs::path& trips) {
  namespace reg = platform::registry;
  UserFiles files;
  const auto wide = [](const fs::path& p) { return platform::text::from_utf8(p.string()); };
  Labels labels(L"");
  int skipped = -1;
  EXPECT_TRUE(labels.load(wide(folder / "labels.lbl"), &skipped)) << "labels.lbl does not parse";
  EXPECT_EQ(skipped, 0);
  files.labels = labels.size();
  for (int i = 0; i < labels.size(); ++i)
    EXPECT_EQ(labels[i].name, L"Write " + std::to_wstring(i + 1)) << "label " << i;
  EXPECT_FALSE(liba::xml_load_file(wide(folder / "settings.ini")).empty()) << "settings.ini does not parse";
  Settings settings;
  EXPECT_TRUE(settings.load(wide(folder / "settings.ini")));
  const std::wstring address = settings[L"SMS"][L"Address"].value();
  if (!address.empty()) files.address = std::stoll(address);
  const fs::path registry_file = folder / "config" / "montaro" / "registry.reg";
  std::string text;
  if (std::FILE* in = std::fopen(registry_file.string().c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
    std::fclose(in);
  }
  EXPECT_TRUE(reg::parse_registry_text(text).tree) << "the registry file does not parse";
  reg::Registry registry(registry_file);
  if (const std::optional<reg::Value> value =
          registry.get_value(reg::Root::current_user, L"Software\\Kelvora\\Crash", L"writes");
      value && value->data.size() == 4)
    files.registry = value->data[0] | value->data[1] << 8 | value->data[2] << 16 | value->data[3] << 24;
  EXPECT_FALSE(liba::xml_load_file(wide(trips / "Ride.stat")).empty()) << "Ride.stat does not parse";
  return files;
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
  std::uniform_int_distribution<long long> recording_ms(6000, 30000);

  constexpr int kills = 20;
  OnDisk expected;
  UserFiles expected_files;
  bool any_trip = false;
  fs::path previous_folder;  // the program folder of the killed run before, left behind by the kill
  for (int run = 0; run <= kills; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::optional<ScopedEnv> carry;
    if (!previous_folder.empty()) carry.emplace("MONTARO_CRASH_CARRY", previous_folder.string());
    ChildProcess child = ChildProcess::must_start({MONTARO_CRASH_CHILD, "--gtest_brief=1"});
    std::optional<std::string> start;
    fs::path folder;
    while (std::optional<std::string> line = child.read_line(60000)) {
      if (line->rfind("crash: folder ", 0) == 0) folder = line->substr(14);
      if (line->rfind("crash: start", 0) == 0) {
        start = line->substr(7);
        break;
      }
    }
    ASSERT_TRUE(start) << "the child never reported its start";
    ASSERT_FALSE(folder.empty());
    // The child took over what the killed run left: that folder can go.
    if (!previous_folder.empty()) fs::remove_all(previous_folder);
    previous_folder = folder;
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
      EXPECT_EQ(field(*start, "labels"), expected_files.labels) << *start;
      EXPECT_EQ(field(*start, "address"), expected_files.address) << *start;
      EXPECT_EQ(field(*start, "registry"), expected_files.registry) << *start;
    }
    if (run == kills) {
      ::kill(child.pid(), SIGKILL);
      child.wait();
      fs::remove_all(folder);
      break;
    }

    // Recording: the ticks come until a random moment, then the kill.
    std::vector<Tick> ticks;
    const auto read_tick = [&](const std::string& line) {
      if (line.rfind("crash: t=", 0) != 0) return;
      ticks.push_back(Tick{field(line.substr(7), "t"), field(line.substr(7), "n"), field(line.substr(7), "w")});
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
    // Labels first, then the settings, then the registry: each holds the last number reported or
    // the next one, and none is ahead of the one written before it.
    expected_files = read_user_files(folder, trips);
    EXPECT_GE(last.w, 1) << "every run writes the files";
    for (const long long written : {expected_files.labels, expected_files.address, expected_files.registry})
      EXPECT_TRUE(written == last.w || written == last.w + 1) << written << " on disk, " << last.w << " reported";
    EXPECT_GE(expected_files.labels, expected_files.address);
    EXPECT_GE(expected_files.address, expected_files.registry);
    EXPECT_LE(expected_files.labels, expected_files.registry + 1);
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
