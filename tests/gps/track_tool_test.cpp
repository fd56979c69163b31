// track-tool as a user and the crash tests drive it: appending decoded NMEA, dumping, checking and
// repairing; killed at random moments while it appends; and appending onto a disk that fills up.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "gps/Track.h"
#include "gps/TrackInternal.h"
#include "platform/text/Text.h"
#include "tests/gps/track_test_support.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using gps::Track;
using montaro::testing::file_bytes;
using montaro::testing::level_file;
using montaro::testing::make_point;
using montaro::testing::nmea_for;
using montaro::testing::random_walk;
using montaro::testing::same_files;
using montaro::testing::TempDir;
using montaro::testing::track_base;

struct Result {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// Runs the tool with its output in files of `dir`; `input` is a file for standard input.
Result run_tool(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "/dev/null",
                std::optional<rlim_t> file_size_limit = std::nullopt) {
  const fs::path out = dir / "tool.out", err = dir / "tool.err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in_fd = ::open(input.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(120);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (file_size_limit) {
      struct rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = *file_size_limit;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(TRACK_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TRACK_TOOL, argv.data());
    ::_exit(121);
  }
  Result r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = file_bytes(out);
  r.err = file_bytes(err);
  return r;
}

fs::path write_file(const fs::path& dir, const std::string& name, const std::string& content) {
  const fs::path path = dir / name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// The levels' files of a track; empty texts for files that are missing.
std::vector<std::string> levels_of(const std::wstring& base) {
  std::vector<std::string> out;
  for (int i = 0; i < Track::levels; ++i) out.push_back(file_bytes(level_file(base, i)));
  return out;
}

std::int32_t get32(const std::string& s, std::size_t at) {
  return gps::track_internal::get32(reinterpret_cast<const unsigned char*>(s.data()) + at);
}

// What appending only the first `points` points makes of each level of a complete track: the
// records that belong to those points.
std::vector<std::string> prefix_state(const std::vector<std::string>& complete, std::size_t points) {
  std::vector<std::string> out{complete[0].substr(0, points * Track::point_record_size)};
  for (int i = 1; i < Track::levels; ++i) {
    const std::string& level = complete[static_cast<std::size_t>(i)];
    std::size_t keep = 0;
    while (keep + Track::index_record_size <= level.size() &&
           static_cast<std::size_t>(get32(level, keep + 8)) < points)
      keep += Track::index_record_size;
    out.push_back(level.substr(0, keep));
  }
  return out;
}

bool starts_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

TEST(TrackTool, AppendsDecodedFixesAndDumpsThem) {
  TempDir temp;
  const fs::path& dir = temp.path();
  std::vector<GPSPoint> points;
  for (int i = 0; i < 4; ++i) {
    GPSPoint p = make_point(46.5 + i * 0.0001, -9.25, 1800.5 + i, 3600 + i);
    p.speed = 2.5;
    p.course = 1.5;
    points.push_back(p);
  }
  const fs::path input = write_file(dir, "in.nmea", nmea_for(points));
  const std::string base = (dir / "trip").string();
  const Result appended = run_tool(dir, {"append", base, input.string()});
  ASSERT_EQ(appended.status, 0) << appended.err;
  // The end of the log completes its last second, so every second is a point.
  EXPECT_EQ(appended.out, "4 fixes, 4 with a position; level 00 holds 4 points\n");

  const Result dumped = run_tool(dir, {"dump", base});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_TRUE(starts_with(dumped.out,
                          "index,date_time,latitude,longitude,height,speed_mps,course_deg,satellites,dop\n"
                          "0,2025-03-28 11:00:00,46.500000,-9.250000,1800.500000,2.500000,85.9"))
      << dumped.out;
  EXPECT_NE(dumped.out.find(",8,1.000000\n1,2025-03-28 11:00:01,46.500100,-9.250000,1801.500000,2.500000,"), std::string::npos)
      << dumped.out;
  EXPECT_EQ(std::count(dumped.out.begin(), dumped.out.end(), '\n'), 5);

  const Result level1 = run_tool(dir, {"dump", base, "1"});
  ASSERT_EQ(level1.status, 0) << level1.err;
  // 11 m apart: all four climb to level 3 (8 m), then only the first and third.
  EXPECT_TRUE(starts_with(level1.out, "position,index,parent,latitude,longitude\n0,0,0,46.500000,-9.250000\n1,1,1,"))
      << level1.out;
  const Result level4 = run_tool(dir, {"dump", base, "4"});
  EXPECT_TRUE(starts_with(level4.out, "position,index,parent,latitude,longitude\n0,0,0,46.500000,-9.250000\n1,2,2,"))
      << level4.out;

  const Result checked = run_tool(dir, {"check", base});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, base + " is consistent: 4 points\n");
  const Result repaired = run_tool(dir, {"repair", base});
  EXPECT_EQ(repaired.status, 0);
  EXPECT_EQ(repaired.out, base + " is consistent: 4 points; nothing to repair\n");
}

TEST(TrackTool, CheckNamesTheProblemAndRepairMendsIt) {
  TempDir temp;
  const fs::path& dir = temp.path();
  const std::string base = (dir / "trip").string();
  const fs::path input = write_file(dir, "in.nmea", nmea_for(random_walk(1, 800, 0.5, 6)));
  ASSERT_EQ(run_tool(dir, {"append", base, input.string()}).status, 0);
  const std::vector<std::string> good = levels_of(platform::text::from_utf8(base));
  fs::resize_file(base + ".07", 0);

  const Result checked = run_tool(dir, {"check", base});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, base + " is not consistent: level 07 is empty\n");
  // Appending onto it is refused until it is repaired.
  const Result refused = run_tool(dir, {"append", base, input.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("repair"), std::string::npos) << refused.err;

  const Result repaired = run_tool(dir, {"repair", base});
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_NE(repaired.out.find("rebuilt the levels"), std::string::npos) << repaired.out;
  EXPECT_EQ(run_tool(dir, {"check", base}).status, 0);
  EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), good));
}

TEST(TrackTool, WrongUsageAndMissingTracks) {
  TempDir temp;
  const fs::path& dir = temp.path();
  const std::string base = (dir / "none").string();
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "usage"},
      {{"check"}, 2, "usage"},
      {{"frobnicate", base}, 2, "usage"},
      {{"check", base, "extra"}, 2, "usage"},
      {{"dump", base, "20"}, 2, "LEVEL must be 0 to 19"},
      {{"dump", base, "x"}, 2, "LEVEL must be 0 to 19"},
      {{"check", base}, 1, "no track at"},
      {{"dump", base}, 1, "no track at"},
      {{"repair", base}, 1, "no track at"},
      {{"append", base, (dir / "missing.nmea").string()}, 1, "cannot open"},
  };
  for (const auto& c : cases) {
    const Result r = run_tool(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(base + ".00"));
}

// The reference: the whole input appended without interruption.
std::vector<std::string> reference_levels(const fs::path& dir, const fs::path& input) {
  const std::string base = (dir / "reference").string();
  const Result r = run_tool(dir, {"append", base, input.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return levels_of(platform::text::from_utf8(base));
}

TEST(TrackTool, KilledAtRandomMomentsItLeavesAConsistentPrefixOfWhatItWrote) {
  // In memory: a kill loses what the process holds, never what the kernel took, so the medium does
  // not matter, and without waiting for a disk the rounds stop the tool in more varied states.
  const montaro::testing::MemoryDir memory;
  const fs::path& dir = memory.path();
  const std::string nmea = nmea_for(random_walk(2024, 20000, 0.4, 7));
  const fs::path input = write_file(dir, "long.nmea", nmea);
  const std::vector<std::string> complete = reference_levels(dir, input);
  ASSERT_GT(complete[0].size(), 10000 * Track::point_record_size);

  std::signal(SIGPIPE, SIG_IGN);
  std::mt19937 rng(99);
  int repaired = 0;
  for (int round = 0; round < 16; ++round) {
    const std::string base = (dir / ("crash" + std::to_string(round))).string();
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(pipe_fds[0], 0);
      ::close(pipe_fds[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(TRACK_TOOL, TRACK_TOOL, "append", base.c_str(), "-", static_cast<char*>(nullptr));
      ::_exit(121);
    }
    ::close(pipe_fds[0]);
    // Feed a random part of the input (the tool works through it as it arrives), then kill it.
    const std::size_t feed = std::uniform_int_distribution<std::size_t>(0, nmea.size())(rng);
    for (std::size_t done = 0; done < feed;) {
      const ssize_t n = ::write(pipe_fds[1], nmea.data() + done, std::min<std::size_t>(feed - done, 8192));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    struct stat st{};
    const std::uintmax_t written_out = ::stat((base + ".00").c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipe_fds[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the tool ended before it was killed";

    const std::string where = "round " + std::to_string(round) + ", fed " + std::to_string(feed);
    if (!fs::exists(base + ".00")) {
      EXPECT_EQ(written_out, 0u) << where;
      continue;
    }
    bool was_repaired = false;
    if (run_tool(dir, {"check", base}).status != 0) {
      const Result r = run_tool(dir, {"repair", base});
      ASSERT_EQ(r.status, 0) << where << ": " << r.out << r.err;
      was_repaired = true;
      ++repaired;
    }
    const Result checked = run_tool(dir, {"check", base});
    ASSERT_EQ(checked.status, 0) << where << ": " << checked.out;

    const std::vector<std::string> got = levels_of(platform::text::from_utf8(base));
    const std::size_t points = got[0].size() / Track::point_record_size;
    // Nothing that had reached the file before the kill is lost.
    EXPECT_GE(points, written_out / Track::point_record_size) << where;
    const std::vector<std::string> want = prefix_state(complete, points);
    for (int i = 0; i < Track::levels; ++i) {
      const std::string& level = got[static_cast<std::size_t>(i)];
      // Every level holds records of the input's track, in order, and none beyond its points...
      ASSERT_TRUE(starts_with(want[static_cast<std::size_t>(i)], level))
          << where << ", level " << i << ": " << level.size() << " octets against " << want[static_cast<std::size_t>(i)].size();
      // ...and after a repair exactly those records.
      if (was_repaired) {
        ASSERT_TRUE(level == want[static_cast<std::size_t>(i)]) << where << ", level " << i << ": " << level.size()
                                                                << " octets instead of " << want[static_cast<std::size_t>(i)].size();
      }
    }
  }
  // Not a target, just what the rounds met: a kill often leaves coarse levels behind level 0.
  RecordProperty("repaired_rounds", repaired);
}

TEST(TrackTool, AFullDiskIsReportedAndTheTrackStaysConsistent) {
  TempDir temp;
  const fs::path& dir = temp.path();
  const fs::path input = write_file(dir, "long.nmea", nmea_for(random_walk(7, 4000, 1.1, 3)));
  const std::vector<std::string> complete = reference_levels(dir, input);
  const std::string base = (dir / "full").string();
  constexpr rlim_t limit = 40000;  // level 0 reaches it first

  const Result r = run_tool(dir, {"append", base, input.string()}, "/dev/null", limit);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("did not take the fix"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("could not be written out and are lost"), std::string::npos) << r.err;

  const Result checked = run_tool(dir, {"check", base});
  EXPECT_EQ(checked.status, 0) << checked.out;
  const std::vector<std::string> got = levels_of(platform::text::from_utf8(base));
  EXPECT_EQ(got[0].size(), limit / Track::point_record_size * Track::point_record_size);
  EXPECT_TRUE(same_files(got, prefix_state(complete, got[0].size() / Track::point_record_size)));
}

}  // namespace
