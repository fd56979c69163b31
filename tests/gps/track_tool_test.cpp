// track-tool as a user and the crash tests drive it: appending decoded NMEA, dumping, checking and
// repairing; killed at random moments while it appends; and appending onto a disk that fills up.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
#include "tests/support/ChildProcess.h"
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

// Runs argv[0] (a path, or a program looked up in PATH) with its output in files of `dir`; `input`
// is a file for standard input. Status 127 when it cannot be started.
Result run_program(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "/dev/null",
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
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  Result r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = file_bytes(out);
  r.err = file_bytes(err);
  return r;
}

// The same for the track tool.
Result run_tool(const fs::path& dir, std::vector<std::string> args, const std::string& input = "/dev/null",
                std::optional<rlim_t> file_size_limit = std::nullopt) {
  args.insert(args.begin(), TRACK_TOOL);
  return run_program(dir, args, input, file_size_limit);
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
  EXPECT_EQ(checked.out, base + " is not consistent: level 07 is empty; run \"track-tool repair " + base + "\"\n");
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

// A track of `n` points made by the tool itself.
std::string make_track(const fs::path& dir, const std::string& name, std::size_t n, std::uint32_t seed = 5) {
  const fs::path input = write_file(dir, name + ".nmea", nmea_for(random_walk(seed, n, 0.8, 6)));
  const std::string base = (dir / name).string();
  const Result r = run_tool(dir, {"append", base, input.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return base;
}

TEST(TrackTool, NeverOpensALevelThroughASymbolicLink) {
  for (const char* linked : {".00", ".07"}) {
    for (const char* command : {"check", "dump", "repair", "append"}) {
      TempDir temp;
      const fs::path& dir = temp.path();
      const std::string base = make_track(dir, "trip", 300);
      // Not a whole number of records, so that a cut or a repair would change it.
      const std::string precious(1000, 'p');
      write_file(dir, "victim", precious);
      fs::remove(base + linked);
      fs::create_symlink(dir / "victim", base + linked);
      const std::vector<std::string> before = levels_of(platform::text::from_utf8(base));
      const fs::path input = write_file(dir, "more.nmea", nmea_for(random_walk(9, 50, 0.8, 6)));
      std::vector<std::string> args{command, base};
      if (std::string(command) == "append") args.push_back(input.string());

      const std::string what = std::string(command) + " with a link at " + linked;
      const Result r = run_tool(dir, args);
      EXPECT_EQ(r.status, 1) << what << ": " << r.out << r.err;
      EXPECT_NE(r.err.find(base + linked + " is a symbolic link"), std::string::npos) << what << ": " << r.err;
      EXPECT_EQ(file_bytes(dir / "victim"), precious) << what;
      EXPECT_TRUE(fs::is_symlink(base + linked)) << what;
      EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), before)) << what;
    }
  }
}

TEST(TrackTool, ALevelThatIsNotAFileIsRefusedBeforeAnythingIsCut) {
  for (const int refused : {0, 5}) {
    for (const char* kind : {"folder", "fifo"}) {
      for (const char* command : {"check", "repair", "append"}) {
        TempDir temp;
        const fs::path& dir = temp.path();
        const std::string base = make_track(dir, "trip", 300);
        const std::wstring wbase = platform::text::from_utf8(base);
        // A torn record that opening for writing would cut.
        std::ofstream(base + ".03", std::ios::binary | std::ios::app) << "torn!";
        const fs::path level = level_file(wbase, refused);
        fs::remove(level);
        if (std::string(kind) == "folder") fs::create_directory(level);
        else ASSERT_EQ(::mkfifo(level.c_str(), 0600), 0);
        std::vector<std::string> before;
        for (int i = 0; i < Track::levels; ++i) before.push_back(i == refused ? "" : file_bytes(level_file(wbase, i)));
        std::vector<std::string> args{command, base};
        if (std::string(command) == "append") args.push_back(write_file(dir, "more.nmea", nmea_for(random_walk(9, 50, 0.8, 6))).string());

        const std::string what = std::string(command) + " with a " + kind + " at level " + std::to_string(refused);
        const Result r = run_tool(dir, args);
        EXPECT_EQ(r.status, 1) << what << ": " << r.out << r.err;
        EXPECT_NE(r.err.find(level.string() + " is not a regular file"), std::string::npos) << what << ": " << r.err;
        for (int i = 0; i < Track::levels; ++i) {
          if (i == refused) continue;
          EXPECT_EQ(file_bytes(level_file(wbase, i)), before[static_cast<std::size_t>(i)]) << what << ", level " << i;
        }
      }
    }
  }
}

TEST(TrackTool, ReadOnlyCommandsChangeNothingAndNameTheRemedy) {
  TempDir temp;
  const fs::path& dir = temp.path();
  const std::string base = make_track(dir, "trip", 500);
  const std::vector<std::string> good = levels_of(platform::text::from_utf8(base));
  const struct {
    const char* damage;
    std::string level;
    std::string tail;
  } cases[] = {
      {"a torn record", ".00", std::string(5, 'x')},
      {"zero-filled records", ".00", std::string(3 * Track::point_record_size, '\0')},
      {"a torn index record", ".03", std::string(7, 'y')},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < Track::levels; ++i) {
      std::ofstream(level_file(platform::text::from_utf8(base), i), std::ios::binary | std::ios::trunc)
          << good[static_cast<std::size_t>(i)];
    }
    std::ofstream(base + c.level, std::ios::binary | std::ios::app) << c.tail;
    const std::vector<std::string> damaged = levels_of(platform::text::from_utf8(base));

    const Result checked = run_tool(dir, {"check", base});
    EXPECT_EQ(checked.status, 1) << c.damage << ": " << checked.out;
    EXPECT_NE(checked.out.find("run \"track-tool repair " + base + "\""), std::string::npos) << c.damage << ": " << checked.out;
    EXPECT_EQ(run_tool(dir, {"dump", base}).status, 0) << c.damage;
    EXPECT_EQ(run_tool(dir, {"dump", base, "3"}).status, 0) << c.damage;
    EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), damaged)) << c.damage;

    const Result repaired = run_tool(dir, {"repair", base});
    EXPECT_EQ(repaired.status, 0) << c.damage << ": " << repaired.out << repaired.err;
    EXPECT_EQ(run_tool(dir, {"check", base}).status, 0) << c.damage;
    EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), good)) << c.damage;
  }
}

// Waits until process `pid` holds an flock (a line of /proc/locks that is not a waiting one).
bool holds_flock(pid_t pid) {
  const std::string wanted = " " + std::to_string(pid) + " ";
  for (int tries = 0; tries < 4000; ++tries) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("FLOCK") != std::string::npos && line.find("->") == std::string::npos &&
          line.find(wanted) != std::string::npos)
        return true;
    }
    ::usleep(5000);
  }
  return false;
}

TEST(TrackTool, ASecondWriterIsRefusedAndTouchesNothing) {
  TempDir temp;
  const fs::path& dir = temp.path();
  const std::string base = make_track(dir, "trip", 300);
  const std::string nmea = nmea_for(random_walk(11, 400, 0.8, 6, make_point(46.46, 9.82, 1900)));
  const fs::path more = write_file(dir, "more.nmea", nmea);

  // The first writer opens the track and waits for its input.
  montaro::testing::ChildProcess first =
      montaro::testing::ChildProcess::must_start({TRACK_TOOL, "append", base, "-"});
  ASSERT_TRUE(holds_flock(first.pid()));
  const std::vector<std::string> before = levels_of(platform::text::from_utf8(base));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"append", base, more.string()}, std::vector<std::string>{"repair", base}}) {
    const Result r = run_tool(dir, args);
    EXPECT_EQ(r.status, 1) << args[0] << ": " << r.out << r.err;
    EXPECT_NE(r.err.find(base + " is open for writing elsewhere"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), before)) << args[0];
  }
  {
    // The program's own opening of the trip is refused the same way.
    gps::Track track(platform::text::from_utf8(base));
    EXPECT_FALSE(track.is_open());
    EXPECT_TRUE(track.is_busy());
    EXPECT_FALSE(track.append_fix(POSITION, make_point(46.47, 9.83, 1900, 9000)));
  }
  EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), before));
  // Reading it meanwhile is fine.
  EXPECT_EQ(run_tool(dir, {"dump", base}).status, 0);

  ASSERT_TRUE(first.write(nmea));
  first.close_stdin();
  EXPECT_EQ(first.wait(), 0);
  const Result checked = run_tool(dir, {"check", base});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_GT(levels_of(platform::text::from_utf8(base))[0].size(), before[0].size());
}

// Runs `script` with sh in a mount namespace of its own, where it may mount a small disk; false
// (with the reason in `why`) when the system does not allow that.
bool run_in_mount_namespace(const fs::path& dir, const std::string& script, std::string& why) {
  write_file(dir, "script.sh", script);
  const Result r = run_program(dir, {"unshare", "-m", "sh", (dir / "script.sh").string()});
  if (r.status == 77 || r.status == 127 || !fs::exists(dir / "mounted")) {
    why = "no mount namespace with a small disk here (status " + std::to_string(r.status) + "): " + r.err;
    return false;
  }
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return true;
}

std::string status_of(const fs::path& dir, const std::string& step) { return file_bytes(dir / (step + ".status")); }

TEST(TrackTool, ADiskThatFillsUpLeavesEveryLevelConsistentAndRepairWaitsForRoom) {
  const montaro::testing::MemoryDir memory;
  const fs::path& dir = memory.path();
  const fs::path input = write_file(dir, "long.nmea", nmea_for(random_walk(7, 60000, 0.4, 3)));
  const std::vector<std::string> complete = reference_levels(dir, input);
  const std::string tool = TRACK_TOOL;
  const std::string disk = (dir / "disk").string();
  const std::string base = disk + "/full";
  fs::create_directory(disk);
  fs::create_directory(dir / "out");
  // Every step's status and output are kept outside the small disk; its files are copied out at
  // the end (the disk goes away with the namespace).
  const auto step = [&](const std::string& name, const std::string& command) {
    const std::string d = dir.string() + "/";
    return command + " >" + d + name + ".out 2>" + d + name + ".err; echo $? >" + d + name + ".status\n";
  };
  std::string script = "mount -t tmpfs -o size=1m tmpfs " + disk + " || exit 77\n: >" + dir.string() + "/mounted\n";
  script += step("append", tool + " append " + base + " " + input.string());
  script += step("check", tool + " check " + base);
  script += "cp " + base + ".* " + dir.string() + "/out/ && mkdir " + dir.string() + "/after-append && mv " +
            dir.string() + "/out/* " + dir.string() + "/after-append/\n";
  // Take the top level away and fill the disk up to the last block: the rebuild has no room.
  script += ": >" + base + ".19\n";
  script += "dd if=/dev/zero of=" + disk + "/filler bs=1024 2>/dev/null\n";
  script += "cp " + base + ".* " + dir.string() + "/out/ && mkdir " + dir.string() + "/emptied && mv " +
            dir.string() + "/out/* " + dir.string() + "/emptied/\n";
  script += step("check-broken", tool + " check " + base);
  script += step("repair-full", tool + " repair " + base);
  script += "cp " + base + ".* " + dir.string() + "/out/ && mkdir " + dir.string() + "/after-refusal && mv " +
            dir.string() + "/out/* " + dir.string() + "/after-refusal/\n";
  script += "rm " + disk + "/filler\n";
  script += step("repair", tool + " repair " + base);
  script += "cp " + base + ".* " + dir.string() + "/out/\n";

  std::string why;
  if (!run_in_mount_namespace(dir, script, why)) GTEST_SKIP() << why;

  const auto levels_in = [&](const std::string& folder) {
    return levels_of(platform::text::from_utf8((dir / folder / "full").string()));
  };
  EXPECT_EQ(status_of(dir, "append"), "1\n") << file_bytes(dir / "append.err");
  EXPECT_NE(file_bytes(dir / "append.err").find("did not take the fix"), std::string::npos) << file_bytes(dir / "append.err");
  // Whatever point the disk refused, the levels hold exactly what appending the points kept makes.
  EXPECT_EQ(status_of(dir, "check"), "0\n") << file_bytes(dir / "check.out");
  const std::vector<std::string> appended = levels_in("after-append");
  const std::size_t points = appended[0].size() / Track::point_record_size;
  EXPECT_GT(points, 1000u);
  EXPECT_LT(points, complete[0].size() / Track::point_record_size);
  EXPECT_TRUE(same_files(appended, prefix_state(complete, points)));

  // On the full disk check names the remedy, and repair refuses to start rather than cut.
  EXPECT_EQ(status_of(dir, "check-broken"), "1\n");
  EXPECT_NE(file_bytes(dir / "check-broken.out").find("run \"track-tool repair " + base + "\""), std::string::npos)
      << file_bytes(dir / "check-broken.out");
  EXPECT_EQ(status_of(dir, "repair-full"), "1\n") << file_bytes(dir / "repair-full.out");
  EXPECT_NE(file_bytes(dir / "repair-full.err").find("not enough room"), std::string::npos) << file_bytes(dir / "repair-full.err");
  EXPECT_TRUE(same_files(levels_in("after-refusal"), levels_in("emptied")));

  // With room again it mends the track.
  EXPECT_EQ(status_of(dir, "repair"), "0\n") << file_bytes(dir / "repair.err");
  EXPECT_TRUE(same_files(levels_in("out"), appended));
}

// The fsync calls of a process, counted by strace; nullopt when strace cannot trace here.
std::optional<int> fsync_calls(const fs::path& dir, const std::vector<std::string>& args, int& status) {
  const fs::path counts = dir / "strace.txt";
  // The leak checker of a sanitised build does not work under a tracer.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string("ASAN_OPTIONS=") + (sanitizer ? std::string(sanitizer) + ":" : "") + "detect_leaks=0";
  std::vector<std::string> traced{"strace", "-f", "-qq", "-o", counts.string(), "-E", options,
                                  "-e", "trace=fsync,fdatasync,syncfs,sync", TRACK_TOOL};
  traced.insert(traced.end(), args.begin(), args.end());
  montaro::testing::ChildProcess child = montaro::testing::ChildProcess::must_start(traced);
  child.close_stdin();
  (void)child.read_all();
  status = child.wait();
  if (!fs::exists(counts)) return std::nullopt;
  const std::string text = file_bytes(counts);
  int calls = 0;
  for (const char* name : {"fsync(", "fdatasync(", "syncfs(", "sync("})
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
      if (at == 0 || text[at - 1] == ' ') ++calls;
  return calls;
}

TEST(TrackTool, RepairSyncsOnceWhenTheRebuildIsDone) {
  const montaro::testing::MemoryDir memory;
  const fs::path& dir = memory.path();
  const std::string base = make_track(dir, "long", 30000);
  const std::vector<std::string> good = levels_of(platform::text::from_utf8(base));
  fs::resize_file(base + ".19", 0);
  int status = -1;
  const std::optional<int> calls = fsync_calls(dir, {"repair", base}, status);
  if (!calls) GTEST_SKIP() << "strace cannot trace here";
  EXPECT_EQ(status, 0);
  // Each rebuilt level file reaches the medium once, at the end, however long the track.
  EXPECT_LE(*calls, Track::levels - 1);
  EXPECT_TRUE(same_files(levels_of(platform::text::from_utf8(base)), good));
}

}  // namespace
