// The track store: what appending stores where, the pyramid's invariants over long walks (a million
// points among them), the consistency check and its repair, what opening cuts off after a crash, a
// full disk, the bounding box, moving and deleting the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "gps/Track.h"
#include "platform/clock/Clock.h"
#include "platform/text/Text.h"
#include "tests/base/LogCapture.h"
#include "tests/gps/track_test_support.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using gps::Track;
using montaro::testing::append_all;
using montaro::testing::expect_pyramid;
using montaro::testing::file_bytes;
using montaro::testing::FileSizeLimit;
using montaro::testing::level_file;
using montaro::testing::make_point;
using montaro::testing::moved;
using montaro::testing::random_walk;
using montaro::testing::same_files;
using montaro::testing::stored;
using montaro::testing::TempDir;
using montaro::testing::track_base;

std::vector<std::int32_t> counts(Track& t) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < Track::levels; ++i) out.push_back(t.level_count(i));
  return out;
}

// The twenty files' contents.
std::vector<std::string> files_of(const std::wstring& base) {
  std::vector<std::string> out;
  for (int i = 0; i < Track::levels; ++i) out.push_back(file_bytes(level_file(base, i)));
  return out;
}

void expect_same_point(const GPSPoint& got, const GPSPoint& want, const std::string& where) {
  EXPECT_EQ(got.latitude, want.latitude) << where;
  EXPECT_EQ(got.longitude, want.longitude) << where;
  EXPECT_EQ(got.height, want.height) << where;
  EXPECT_EQ(got.speed, want.speed) << where;
  EXPECT_EQ(got.course, want.course) << where;
  EXPECT_EQ(got.satellites, want.satellites) << where;
  EXPECT_EQ(got.pdop, want.pdop) << where;
  EXPECT_EQ(got.date, want.date) << where;
}

// Overwrites octets of a file in place (the track keeps the size it knows).
void poke(const fs::path& path, std::uint64_t at, const void* octets, std::size_t n) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.good()) << path;
  f.seekp(static_cast<std::streamoff>(at));
  f.write(static_cast<const char*>(octets), static_cast<std::streamsize>(n));
}

void put_index_field(const std::wstring& base, int level, std::int32_t record, int field, std::int32_t value) {
  unsigned char octets[4];
  for (int i = 0; i < 4; ++i) octets[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
  poke(level_file(base, level), static_cast<std::uint64_t>(record) * Track::index_record_size + 4u * field, octets, 4);
}

void append_octets(const fs::path& path, const std::string& octets) {
  std::ofstream f(path, std::ios::binary | std::ios::app);
  f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

TEST(Track, OnlyFixesWithAPositionAreStored) {
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  ASSERT_TRUE(track.is_open());
  const GPSPoint p = make_point(46.45, 9.81, 1900);
  for (GPSState state : {NO_GPS, NO_DATA, NO_POSITION}) {
    EXPECT_TRUE(track.append_fix(state, p));
    EXPECT_EQ(track.level_count(0), 0);
  }
  EXPECT_TRUE(track.append_fix(POSITION, p));
  EXPECT_EQ(track.level_count(0), 1);
  GPSPoint back;
  ASSERT_TRUE(track.read_point(0, back));
  expect_same_point(back, stored(p), "point 0");
  EXPECT_FALSE(track.read_point(1, back));
  EXPECT_FALSE(track.read_point(-1, back));
}

TEST(Track, APointClimbsAsFarAsItsDistanceAllows) {
  // A first point, then one more at a distance: which levels hold 1 and which 2 points.
  struct Case {
    double metres;
    int levels_with_both;
  } cases[] = {{0.5, 0}, {0.99, 0}, {1.5, 1}, {3, 2}, {5, 3}, {40, 6}, {1100, 11}};
  for (const Case& c : cases) {
    TempDir dir;
    Track track(track_base(dir.path(), "t"));
    const GPSPoint first = make_point(46.45, 9.81, 1900);
    ASSERT_TRUE(track.append_fix(POSITION, first));
    // The first point enters every level, each level's record pointing to it with parent 0.
    for (int i = 1; i < Track::levels; ++i) {
      Track::IndexRecord r;
      ASSERT_TRUE(track.read_index(i, 0, r));
      EXPECT_EQ(r.index, 0);
      EXPECT_EQ(r.parent, 0);
    }
    ASSERT_TRUE(track.append_fix(POSITION, moved(first, c.metres, 0)));
    std::vector<std::int32_t> expected(Track::levels, 1);
    for (int i = 0; i < c.levels_with_both; ++i) expected[static_cast<std::size_t>(i)] = 2;
    EXPECT_EQ(counts(track), expected) << c.metres << " m";
    if (c.levels_with_both >= 2) {
      // Its record in level 1 points to level-0 record 1, and so does its parent.
      Track::IndexRecord r;
      ASSERT_TRUE(track.read_index(1, 1, r));
      EXPECT_EQ(r.index, 1);
      EXPECT_EQ(r.parent, 1);
    }
  }
}

TEST(Track, AcceptsPointMeasuresFromTheLastPointOfTheLevel) {
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  const GPSPoint first = make_point(10, 20, 0);
  EXPECT_TRUE(track.accepts_point(first, 3));  // empty track
  ASSERT_TRUE(track.append_fix(POSITION, first));
  ASSERT_TRUE(track.append_fix(POSITION, moved(first, 3, 0)));  // levels 0 and 1
  EXPECT_TRUE(track.accepts_point(moved(first, 4.1, 0), 0));   // 1.1 m from the last point
  EXPECT_FALSE(track.accepts_point(moved(first, 3.5, 0), 0));
  EXPECT_TRUE(track.accepts_point(moved(first, 5.1, 0), 1));    // 2.1 m from the point of level 1
  EXPECT_FALSE(track.accepts_point(moved(first, 4.9, 0), 1));
  EXPECT_FALSE(track.accepts_point(moved(first, 7.9, 0), 3));  // level 3 still ends at the first point
  EXPECT_TRUE(track.accepts_point(moved(first, 8.1, 0), 3));
}

TEST(Track, LongWalksKeepThePyramidAndReopenAsTheyWere) {
  // Steps from well below one metre to several, so that levels thin at every rate.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    TempDir dir;
    const std::wstring base = track_base(dir.path(), "walk");
    const std::vector<GPSPoint> walk = random_walk(seed, 6000, 0.2, 9);
    std::vector<std::int32_t> before;
    {
      Track track(base);
      append_all(track, walk);
      before = counts(track);
      EXPECT_TRUE(track.check_consistency());
      expect_pyramid(track);
    }
    Track again(base);
    EXPECT_EQ(counts(again), before);
    EXPECT_TRUE(again.check_consistency());
    expect_pyramid(again);
  }
}

TEST(Track, AMillionPointsComeBackAtEveryLevel) {
  montaro::testing::MemoryDir dir;
  const std::wstring base = track_base(dir.path(), "million");
  constexpr std::size_t n = 1000000;
  // Every step is longer than a metre, so every point is stored.
  const std::vector<GPSPoint> walk = random_walk(7, n, 1.1, 3);
  {
    Track track(base);
    append_all(track, walk);
    ASSERT_EQ(track.level_count(0), static_cast<std::int32_t>(n));
  }
  Track track(base);
  ASSERT_EQ(track.level_count(0), static_cast<std::int32_t>(n));
  GPSPoint back;
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_TRUE(track.read_point(static_cast<std::int32_t>(i), back)) << i;
    const GPSPoint want = stored(walk[i]);
    ASSERT_TRUE(back.latitude == want.latitude && back.longitude == want.longitude && back.height == want.height &&
                back.date == want.date)
        << "point " << i;
  }
  EXPECT_TRUE(track.check_consistency());
  expect_pyramid(track);
}

TEST(Track, RebuildingFromLevelZeroGivesTheSameFiles) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  std::vector<std::string> appended;
  {
    Track track(base);
    append_all(track, random_walk(11, 5000, 0.3, 12));
  }
  appended = files_of(base);
  {
    Track track(base);
    ASSERT_TRUE(track.rebuild_levels());
  }
  EXPECT_TRUE(same_files(files_of(base), appended));
}

TEST(Track, TheCheckNamesWhatIsWrongAndTheRebuildMendsIt) {
  // Each row spoils one record of an open track (written out, so reads see the change on disk).
  struct Case {
    const char* name;
    int level;
    int field;            // 2: level-0 index, 3: parent
    std::int32_t value;   // -1: one beyond level 0
    const char* message;
  } cases[] = {
      {"index beyond level 0", 1, 2, -1, "beyond the"},
      {"negative index", 4, 2, -7, "points to point -7"},
      {"parent beyond the level below", 3, 3, 1000000, "has the parent 1000000"},
      {"last point far from the end", 2, 2, 0, "m from the last point"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::wstring base = track_base(dir.path(), "t");
    Track track(base);
    append_all(track, random_walk(5, 3000, 0.5, 6));
    ASSERT_TRUE(track.check_consistency());
    ASSERT_TRUE(track.flush());
    const std::vector<std::string> good = files_of(base);
    const std::int32_t last = track.level_count(c.level) - 1;
    put_index_field(base, c.level, last, c.field, c.value == -1 ? track.level_count(0) : c.value);
    std::wstring problem;
    EXPECT_FALSE(track.check_consistency(&problem)) << c.name;
    EXPECT_NE(platform::text::to_utf8(problem).find(c.message), std::string::npos) << c.name << ": " << platform::text::to_utf8(problem);
    ASSERT_TRUE(track.rebuild_levels()) << c.name;
    EXPECT_TRUE(track.check_consistency()) << c.name;
    ASSERT_TRUE(track.flush());
    EXPECT_TRUE(same_files(files_of(base), good)) << c.name;
  }
}

TEST(Track, AppendsAfterARebuildMeasureFromTheRebuiltLevels) {
  // The track keeps the last point of each level in memory; a rebuild that rewrites a level to
  // the same length must not leave the spoiled point it read before in use.
  const std::vector<GPSPoint> walk = random_walk(5, 3000, 0.5, 6);
  const std::vector<GPSPoint> first(walk.begin(), walk.begin() + 2000);
  const std::vector<GPSPoint> rest(walk.begin() + 2000, walk.end());
  for (const int level : {1, 2, 5}) {
    TempDir dir;
    const std::wstring base = track_base(dir.path(), "t");
    const std::wstring fresh = track_base(dir.path(), "fresh");
    {
      Track track(base);
      append_all(track, first);
    }
    {
      Track track(base);
      put_index_field(base, level, track.level_count(level) - 1, 2, 0);  // now the first point
      (void)track.accepts_point(walk[2000], level);  // reads the spoiled record
      ASSERT_TRUE(track.rebuild_levels()) << level;
      append_all(track, rest);
    }
    {
      Track track(fresh);
      append_all(track, walk);
    }
    EXPECT_TRUE(same_files(files_of(base), files_of(fresh))) << "level " << level;
  }
}

TEST(Track, TheCheckFindsMissingAndSurplusRecords) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  {
    Track track(base);
    append_all(track, random_walk(9, 400, 0.5, 6));
  }
  // A coarse level that lost its file's content, and a level longer than level 0.
  fs::resize_file(level_file(base, 7), 0);
  {
    Track track(base);
    std::wstring problem;
    EXPECT_FALSE(track.check_consistency(&problem));
    EXPECT_EQ(platform::text::to_utf8(problem), "level 07 is empty");
    ASSERT_TRUE(track.rebuild_levels());
    EXPECT_TRUE(track.check_consistency());
    expect_pyramid(track);
  }
  std::string surplus;
  for (int i = 0; i < 500; ++i) surplus += std::string(16, '\0');  // records of point 0, parent 0
  append_octets(level_file(base, 1), surplus);
  Track track(base);
  std::wstring problem;
  EXPECT_FALSE(track.check_consistency(&problem));
  EXPECT_EQ(platform::text::to_utf8(problem), "level 01 holds " + std::to_string(track.level_count(1)) +
                                                  " records, more than the " + std::to_string(track.level_count(0)) +
                                                  " points of level 00");
  ASSERT_TRUE(track.rebuild_levels());
  EXPECT_TRUE(track.check_consistency());
}

TEST(Track, OpeningCutsTornRecordsAndZeroFilledTails) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  const std::vector<GPSPoint> walk = random_walk(21, 60, 1.2, 3);
  {
    Track track(base);
    append_all(track, std::vector<GPSPoint>(walk.begin(), walk.begin() + 40));
  }
  const std::vector<std::string> whole = files_of(base);
  // A crash in the middle of writes: 4 octets of a point record, 2 zero-filled records, and 5
  // octets of an index record.
  append_octets(level_file(base, 0), std::string(64, '\0') + "abcd");
  append_octets(level_file(base, 1), "12345");
  {
    Track track(base);
    EXPECT_EQ(track.level_count(0), 40);
    ASSERT_TRUE(track.flush());
    EXPECT_TRUE(same_files(files_of(base), whole));
    // Appending goes on where the whole records end, so later records are not shifted.
    append_all(track, std::vector<GPSPoint>(walk.begin() + 40, walk.end()));
    EXPECT_TRUE(track.check_consistency());
    GPSPoint back;
    ASSERT_TRUE(track.read_point(59, back));
    expect_same_point(back, stored(walk[59]), "point 59");
    expect_pyramid(track);
  }
}

TEST(Track, ALevelZeroFileOfAHundredOctetsCountsThreePoints) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  std::string records;
  for (int i = 0; i < 3; ++i) {
    unsigned char record[GPSPoint::record_size];
    make_point(1 + i * 0.001, 2, 0, i).to_record(record);
    records.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  append_octets(level_file(base, 0), records + "xxxx");
  Track track(base);
  EXPECT_EQ(track.level_count(0), 3);
  EXPECT_EQ(fs::file_size(level_file(base, 0)), 96u);
}

TEST(Track, IndexRecordsOfLostPointsAreCutOnOpenLeavingTheStateOfTheSurvivingPoints) {
  // As after a crash that lost level 0's last buffers while coarser levels reached the disk.
  TempDir dir;
  const std::wstring crashed = track_base(dir.path(), "crashed");
  const std::wstring fresh = track_base(dir.path(), "fresh");
  const std::vector<GPSPoint> walk = random_walk(31, 3000, 0.5, 8);
  {
    Track track(crashed);
    append_all(track, walk);
  }
  fs::resize_file(level_file(crashed, 0), 1700 * Track::point_record_size);
  {
    // The same fixes, up to the one that became point 1700.
    Track track(fresh);
    for (std::size_t i = 0; track.level_count(0) < 1700; ++i) ASSERT_TRUE(track.append_fix(POSITION, walk[i]));
  }
  {
    Track track(crashed);
    EXPECT_EQ(track.level_count(0), 1700);
    EXPECT_TRUE(track.check_consistency());
  }
  EXPECT_TRUE(same_files(files_of(crashed), files_of(fresh)));
}

TEST(Track, FlushWritesEveryLevelOut) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  Track track(base);
  append_all(track, random_walk(4, 300, 0.5, 5));
  ASSERT_TRUE(track.flush());
  for (int i = 0; i < Track::levels; ++i) {
    const std::size_t record = i == 0 ? Track::point_record_size : Track::index_record_size;
    EXPECT_EQ(fs::file_size(level_file(base, i)), static_cast<std::uintmax_t>(track.level_count(i)) * record) << i;
  }
}

// Recording on the program's clock: stored points wait in the buffers (the flash memory is not
// written a record at a time) but never longer than write_behind_ms, whether fixes keep coming or
// stop; what is on disk then is a whole, consistent track, as a killed program would leave it.
struct WriteBehindCase {
  const char* name;
  int fixes;          // one a second from the start
  int quiet_seconds;  // then only the timer's calls, one every 100 ms
};

TEST(Track, StoredPointsReachTheFilesWithinTheWriteBehindTime) {
  const WriteBehindCase cases[] = {{"fixes keep coming", 40, 0}, {"fixes stop", 3, 8}, {"one fix", 1, 6}};
  for (const WriteBehindCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeClock clock(50'000);
    TempDir dir;
    const std::wstring base = track_base(dir.path(), "t");
    Track track(base);
    const std::vector<GPSPoint> walk = random_walk(7, static_cast<std::size_t>(c.fixes), 3, 9);
    std::vector<std::uint64_t> stored_at;
    const auto on_disk = [&] {
      return static_cast<std::size_t>(fs::file_size(level_file(base, 0)) / Track::point_record_size);
    };
    // Points stored at least write_behind_ms ago must be on disk; at least one of the buffered
    // ones was not written at once (the buffer still does its work).
    bool some_waited = false;
    const auto check = [&](std::uint64_t now) {
      std::size_t due = 0;
      while (due < stored_at.size() && now - stored_at[due] >= Track::write_behind_ms) ++due;
      const std::size_t disk = on_disk();
      EXPECT_GE(disk, due) << "at " << now;
      EXPECT_LE(disk, stored_at.size());
      if (disk < stored_at.size()) some_waited = true;
    };
    for (int i = 0; i < c.fixes; ++i) {
      ASSERT_TRUE(track.append_fix(POSITION, walk[static_cast<std::size_t>(i)]));
      stored_at.push_back(platform::monotonic_ms());
      check(platform::monotonic_ms());
      for (int tick = 0; tick < 10; ++tick) {
        clock.advance(100);
        ASSERT_TRUE(track.write_behind());
        check(platform::monotonic_ms());
      }
    }
    for (int tick = 0; tick < c.quiet_seconds * 10; ++tick) {
      clock.advance(100);
      ASSERT_TRUE(track.write_behind());
      check(platform::monotonic_ms());
    }
    EXPECT_TRUE(some_waited);
    if (c.quiet_seconds * 1000 >= static_cast<int>(Track::write_behind_ms)) {
      // Everything is out: the files alone, read by another, hold the whole consistent track.
      EXPECT_EQ(on_disk(), stored_at.size());
      Track reader(base, Track::Access::read);
      std::wstring problem;
      EXPECT_TRUE(reader.check_consistency(&problem)) << platform::text::to_utf8(problem);
      EXPECT_EQ(counts(reader), counts(track));
      GPSPoint last;
      ASSERT_TRUE(reader.read_point(reader.level_count(0) - 1, last));
      expect_same_point(last, stored(walk.back()), "the last point");
    }
  }
}

TEST(Track, AFullDiskFailsTheAppendAndLeavesAConsistentPrefix) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "full");
  const std::wstring fresh = track_base(dir.path(), "fresh");
  const std::vector<GPSPoint> walk = random_walk(41, 3000, 1.1, 3);
  constexpr rlim_t limit = 40000;  // level 0 reaches it first
  std::size_t taken = 0;
  {
    FileSizeLimit full(limit);
    Track track(base);
    while (taken < walk.size() && track.append_fix(POSITION, walk[taken])) ++taken;
    ASSERT_LT(taken, walk.size());
    // Every point taken can still be read, the refused one is not there.
    EXPECT_EQ(track.level_count(0), static_cast<std::int32_t>(taken));
    GPSPoint back;
    ASSERT_TRUE(track.read_point(static_cast<std::int32_t>(taken) - 1, back));
    expect_same_point(back, stored(walk[taken - 1]), "last point taken");
    EXPECT_FALSE(track.append_fix(POSITION, walk[taken]));
    EXPECT_FALSE(track.flush());
  }
  // What reached the disk before it was full survives, cut to whole records, and the coarse levels
  // agree with it.
  const std::int32_t kept = static_cast<std::int32_t>(limit / Track::point_record_size);
  {
    Track track(base);
    EXPECT_EQ(track.level_count(0), kept);
    EXPECT_TRUE(track.check_consistency());
  }
  {
    Track track(fresh);
    append_all(track, std::vector<GPSPoint>(walk.begin(), walk.begin() + kept));
  }
  EXPECT_TRUE(same_files(files_of(base), files_of(fresh)));
}

TEST(Track, APointACoarseLevelRefusesIsTakenBackFromTheLevelsBelow) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  // Steps of at least 2 m: every point enters level 1. After 189 points the level-1 buffer lacks
  // one record while level 0's still has room, so the next point makes only level 1 write out.
  const std::vector<GPSPoint> walk = random_walk(17, 200, 2.2, 3);
  Track track(base);
  append_all(track, std::vector<GPSPoint>(walk.begin(), walk.begin() + 189));
  ASSERT_EQ(track.level_count(1), 189);
  {
    FileSizeLimit full(1000);  // level 1 writes part of its buffer, then the disk is "full"
    EXPECT_FALSE(track.append_fix(POSITION, walk[189]));
  }
  EXPECT_EQ(track.level_count(0), 189);
  EXPECT_EQ(track.level_count(1), 189);
  expect_pyramid(track);
  // With room again the point goes in whole.
  ASSERT_TRUE(track.append_fix(POSITION, walk[189]));
  EXPECT_EQ(track.level_count(0), 190);
  EXPECT_EQ(track.level_count(1), 190);
  expect_pyramid(track);
  EXPECT_TRUE(track.flush());
}

TEST(Track, OpenedForReadingItCreatesCutsAndWritesNothing) {
  TempDir dir;
  const std::wstring none = track_base(dir.path(), "none");
  {
    Track track(none, Track::Access::read);
    EXPECT_EQ(track.level_count(0), 0);
    EXPECT_FALSE(track.append_fix(POSITION, make_point(1, 1)));
    EXPECT_TRUE(track.check_consistency());
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));

  const std::wstring base = track_base(dir.path(), "t");
  {
    Track track(base);
    append_all(track, random_walk(3, 40, 1.2, 3));
  }
  std::ofstream(level_file(base, 0), std::ios::binary | std::ios::app) << "torn";
  const std::vector<std::string> damaged = files_of(base);
  {
    Track track(base, Track::Access::read);
    EXPECT_FALSE(track.is_busy());
    EXPECT_EQ(track.level_count(0), 40);
    std::wstring problem;
    EXPECT_FALSE(track.check_consistency(&problem));
    EXPECT_EQ(problem, L"level 00 ends in a torn record of 4 octets");
    EXPECT_FALSE(track.append_fix(POSITION, make_point(1, 1)));
    EXPECT_FALSE(track.rebuild_levels());
    // A reader beside a writer: the writer is not refused.
    Track writer(base);
    EXPECT_TRUE(writer.is_open());
  }
  // The writer cut the torn record; the reader changed nothing else.
  std::vector<std::string> cut = damaged;
  cut[0].resize(cut[0].size() - 4);
  EXPECT_TRUE(same_files(files_of(base), cut));
}

TEST(Track, ALevelFileThatCannotOpenCountsAsEmptyAndRefusesAppends) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  fs::create_directory(level_file(base, 5));
  Track track(base);
  EXPECT_FALSE(track.is_open());
  EXPECT_EQ(track.level_count(5), 0);
  EXPECT_FALSE(track.append_fix(POSITION, make_point(1, 1)));
}

using TrackLog = montaro::testing::LogCapture;

TEST_F(TrackLog, OpeningClosingAndCutsAreLogged) {
  set_switch(montaro::testing::log_on);
  const std::wstring base = track_base(dir.path(), "t");
  {
    Track track(base);
    append_all(track, {make_point(1, 1)});
  }
  append_octets(level_file(base, 0), "abc");
  {
    Track track(base);
    EXPECT_TRUE(track.is_open());  // the files open, and the torn record is cut, at the first use
  }
  get_log().flush();
  EXPECT_EQ(log_text(), L"Track::Track {" + base + L"}\nTrack::~Track {" + base + L"}\nTrack::Track {" + base +
                            L"}\nTrack: cut a torn record off {" + base + L".00}\nTrack::~Track {" + base + L"}\n");
}

TEST(Track, BoundingBox) {
  struct Case {
    const char* name;
    std::vector<GPSPoint> points;
    double latitude, longitude, radius;
  };
  const double metres_per_degree_east = 111321.37777777777;
  const GPSPoint a = make_point(46, 179.9), b = make_point(46, -179.9);
  const Case cases[] = {
      {"one point", {make_point(10, 20)}, 10, 20, 0.5},
      {"across the antimeridian", {a, moved(a, 0, 0.5), b}, 46, 180,
       0.1 * std::cos(46 * 0.017453292519943295) * metres_per_degree_east + 0.5},
      {"across the 0 meridian", {make_point(0, -0.2), make_point(0.01, 0.3)}, 0.005, 0.05,
       0.25 * metres_per_degree_east + 0.5},
      {"western points", {make_point(-30, -70), make_point(-30.2, -70.1)}, -30.1, -70.05, 0.1 * 111134.86111111111 + 0.5},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Track track(track_base(dir.path(), "t"));
    append_all(track, c.points);
    GPSPoint centre;
    double radius = 0;
    ASSERT_TRUE(track.bounding_box(centre, radius, 500)) << c.name;
    EXPECT_NEAR(centre.latitude, c.latitude, 1e-6) << c.name;
    EXPECT_NEAR(std::remainder(centre.longitude - c.longitude, 360.0), 0, 1e-6) << c.name;
    EXPECT_NEAR(radius, c.radius, 0.05) << c.name;
  }
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  GPSPoint centre;
  double radius = 0;
  EXPECT_FALSE(track.bounding_box(centre, radius, 500));  // empty
  append_all(track, {make_point(1, 1)});
  EXPECT_FALSE(track.bounding_box(centre, radius, 0));
}

TEST(Track, BoundingBoxOfALongTrackComesFromACoarseLevel) {
  TempDir dir;
  Track track(track_base(dir.path(), "t"));
  const std::vector<GPSPoint> walk = random_walk(8, 4000, 2, 4);
  append_all(track, walk);
  int level = 0;
  while (track.level_count(level) > 100) ++level;
  GPSPoint centre;
  double radius = 0;
  ASSERT_TRUE(track.bounding_box(centre, radius, 100));
  // Every point of the track lies within the box's radius, give or take the level's threshold.
  for (const GPSPoint& p : walk) {
    GPSPoint c = p;
    c.latitude = centre.latitude;
    c.longitude = centre.longitude;
    EXPECT_LE(GPSPoint::distance(c, p), radius * std::sqrt(2.0) + 2 * Track::threshold(level));
  }
  EXPECT_GE(radius, Track::threshold(level) * 0.5);
}

TEST(Track, ReopenMovesTheFilesAndKeepsTheData) {
  TempDir dir;
  const std::wstring from = track_base(dir.path(), "old");
  const std::wstring to = track_base(dir.path(), "new");
  const std::vector<GPSPoint> walk = random_walk(3, 500, 0.5, 5);
  Track track(from);
  append_all(track, std::vector<GPSPoint>(walk.begin(), walk.begin() + 300));
  const std::vector<std::int32_t> before = counts(track);
  ASSERT_TRUE(track.reopen(to));
  EXPECT_EQ(track.path(), to);
  EXPECT_EQ(counts(track), before);
  for (int i = 0; i < Track::levels; ++i) {
    EXPECT_FALSE(fs::exists(level_file(from, i))) << i;
    EXPECT_TRUE(fs::exists(level_file(to, i))) << i;
  }
  append_all(track, std::vector<GPSPoint>(walk.begin() + 300, walk.end()));
  expect_pyramid(track);
}

TEST(Track, AFailedReopenMovesNothingAndOverwritesNothing) {
  TempDir dir;
  const std::wstring from = track_base(dir.path(), "old");
  const std::wstring to = track_base(dir.path(), "taken");
  // Another trip's file stands where level 7 would go.
  std::ofstream(level_file(to, 7)) << "another trip";
  Track track(from);
  append_all(track, random_walk(6, 800, 0.5, 5));
  const std::vector<std::int32_t> before = counts(track);
  EXPECT_FALSE(track.reopen(to));
  EXPECT_EQ(track.path(), from);
  EXPECT_EQ(file_bytes(level_file(to, 7)), "another trip");
  for (int i = 0; i < Track::levels; ++i) {
    EXPECT_TRUE(fs::exists(level_file(from, i))) << i;
    if (i != 7) {
      EXPECT_FALSE(fs::exists(level_file(to, i))) << i;
    }
  }
  EXPECT_EQ(counts(track), before);
  EXPECT_TRUE(track.check_consistency());
  expect_pyramid(track);
}

TEST(Track, ReopenAcrossFileSystemsCopiesTheFiles) {
  TempDir dir;
  const fs::path shm = "/dev/shm";
  struct stat a{}, b{};
  if (::stat(shm.c_str(), &b) != 0 || ::stat(dir.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  const fs::path other = shm / ("montaro-track-" + dir.path().filename().string());
  fs::create_directory(other);
  const std::wstring from = track_base(dir.path(), "t");
  const std::wstring to = track_base(other, "t");
  {
    Track track(from);
    append_all(track, random_walk(12, 700, 0.5, 5));
    ASSERT_TRUE(track.flush());
    const std::vector<std::string> before = files_of(from);
    ASSERT_TRUE(track.reopen(to));
    EXPECT_TRUE(same_files(files_of(to), before));
    EXPECT_FALSE(fs::exists(level_file(from, 0)));
  }
  fs::remove_all(other);
}

// The level files open at the first use that needs them. A track only made and ended, written
// out or flushed touches no file and holds no lock: what a crash left stays for the first use.
TEST(Track, AnUnusedTrackOpensNothingAndTouchesNoFile) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  {
    Track track(base);
    append_all(track, random_walk(8, 60, 1.2, 3));
  }
  append_octets(level_file(base, 3), "torn");
  const std::vector<std::string> damaged = files_of(base);
  const std::wstring none = track_base(dir.path(), "none");
  {
    Track track(base);
    Track missing(none);
    EXPECT_TRUE(track.flush());
    EXPECT_TRUE(track.write_behind());
    EXPECT_TRUE(missing.flush());
    EXPECT_FALSE(track.is_loaded());
    EXPECT_FALSE(missing.is_loaded());
    // Not locked: another writer opens the files meanwhile (and cuts the torn record).
    Track writer(base);
    EXPECT_TRUE(writer.is_open());
  }
  EXPECT_FALSE(fs::exists(level_file(none, 0)));
  std::vector<std::string> cut = damaged;
  cut[3].resize(cut[3].size() - 4);
  EXPECT_TRUE(same_files(files_of(base), cut));

  // Each first use opens the files and cuts what a crash left before it acts.
  using Use = bool (*)(Track&);
  const struct {
    const char* name;
    Use use;
  } uses[] = {
      {"count", [](Track& t) { return t.level_count(0) == 60; }},
      {"read", [](Track& t) {
         GPSPoint p;
         return t.read_point(59, p);
       }},
      {"check", [](Track& t) { return t.check_consistency(); }},
      {"append", [](Track& t) { return t.append_fix(POSITION, make_point(47, 10)) && t.level_count(0) == 61; }},
      {"box", [](Track& t) {
         GPSPoint centre;
         double radius = 0;
         return t.bounding_box(centre, radius, 500);
       }},
  };
  for (const auto& u : uses) {
    append_octets(level_file(base, 3), "torn");
    Track track(base);
    EXPECT_TRUE(u.use(track)) << u.name;
    EXPECT_TRUE(track.is_loaded()) << u.name;
    EXPECT_EQ(fs::file_size(level_file(base, 3)) % Track::index_record_size, 0u) << u.name;
    EXPECT_TRUE(track.check_consistency()) << u.name;
  }
}

// The writer's lock is taken when the files open: a track whose files another writer opened first
// is refused at its first use, whatever the use, and changes none of the files.
TEST(Track, ATrackOpenedLateBesideAWriterIsRefusedAndChangesNothing) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  const std::wstring to = track_base(dir.path(), "moved");
  using Use = bool (*)(Track&, const std::wstring&);
  const struct {
    const char* name;
    Use use;
  } uses[] = {
      {"append", [](Track& t, const std::wstring&) { return t.append_fix(POSITION, make_point(47, 10)); }},
      {"rebuild", [](Track& t, const std::wstring&) { return t.rebuild_levels(); }},
      {"move", [](Track& t, const std::wstring& to) { return t.reopen(to); }},
      {"delete", [](Track& t, const std::wstring&) { return t.delete_files(); }},
  };
  for (const auto& u : uses) {
    Track late(base);
    Track writer(base);
    append_all(writer, random_walk(9, 30, 1.2, 3));
    ASSERT_TRUE(writer.flush());
    const std::vector<std::string> before = files_of(base);
    EXPECT_FALSE(u.use(late, to)) << u.name;
    EXPECT_TRUE(late.is_busy()) << u.name;
    EXPECT_FALSE(late.is_open()) << u.name;
    EXPECT_EQ(late.path(), base) << u.name;
    EXPECT_TRUE(same_files(files_of(base), before)) << u.name;
    EXPECT_FALSE(fs::exists(level_file(to, 0))) << u.name;
  }
}

// Moving and deleting a track whose files were never opened: they are opened (locked, crash
// leftovers cut) first, then moved or deleted whole.
TEST(Track, MovingOrDeletingATrackNotOpenedYetTakesEveryLevel) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  const std::wstring to = track_base(dir.path(), "moved");
  {
    Track track(base);
    append_all(track, random_walk(10, 80, 1.2, 3));
  }
  const std::vector<std::string> whole = files_of(base);
  append_octets(level_file(base, 0), "torn");
  {
    Track track(base);
    ASSERT_TRUE(track.reopen(to));
    EXPECT_EQ(track.path(), to);
    EXPECT_EQ(track.level_count(0), 80);
  }
  EXPECT_TRUE(same_files(files_of(to), whole));
  for (int i = 0; i < Track::levels; ++i) EXPECT_FALSE(fs::exists(level_file(base, i))) << i;
  {
    Track track(to);
    ASSERT_TRUE(track.delete_files());
  }
  for (int i = 0; i < Track::levels; ++i) EXPECT_FALSE(fs::exists(level_file(to, i))) << i;
}

TEST(Track, DeletedFilesLeaveATrackWithoutLevels) {
  TempDir dir;
  const std::wstring base = track_base(dir.path(), "t");
  Track track(base);
  append_all(track, random_walk(2, 50, 0.5, 5));
  ASSERT_TRUE(track.delete_files());
  for (int i = 0; i < Track::levels; ++i) EXPECT_FALSE(fs::exists(level_file(base, i))) << i;
  EXPECT_EQ(track.level_count(0), 0);
  EXPECT_FALSE(track.append_fix(POSITION, make_point(1, 1)));
  GPSPoint p;
  EXPECT_FALSE(track.read_point(0, p));
}

}  // namespace
