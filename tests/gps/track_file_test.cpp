// The level file of a track: write-behind buffering, reads across the platform part and the
// buffer, seek and truncate rules, index records, and what a medium that refuses octets does.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "gps/Track.h"
#include "platform/text/Text.h"
#include "tests/gps/track_test_support.h"
#include "tests/support/TempDir.h"

namespace {

using File = gps::Track::correct_appending_file;
using montaro::testing::file_bytes;
using montaro::testing::FileSizeLimit;
using montaro::testing::TempDir;

std::wstring wide(const std::filesystem::path& p) { return platform::text::from_utf8(p.string()); }

std::string pattern(std::size_t n, char first) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + static_cast<char>(i % 23));
  return s;
}

std::string read_all(File& f, std::uint64_t from, std::size_t n) {
  std::string out(n, '\0');
  EXPECT_TRUE(f.seek(from));
  out.resize(f.read(out.data(), n));
  return out;
}

TEST(TrackLevelFile, BufferFillsBeforeThePlatformFileIsWritten) {
  // Each row: octets buffered first, then one write; what the platform file and the buffer hold.
  struct Case {
    std::size_t first, second, on_disk, buffered;
  } cases[] = {
      {100, 16, 0, 116},   // fits: nothing reaches the platform file
      {100, 100, 160, 40}, // 60 complete the buffer, which is written out whole; 40 wait
      {0, 160, 160, 0},    // exactly one buffer
      {10, 400, 320, 90},  // two whole buffers on the way
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir / "f.00";
    const std::string a = pattern(c.first, 'a'), b = pattern(c.second, 'A');
    File f(wide(path), 160);
    ASSERT_TRUE(f.is_open());
    if (c.first) {
      ASSERT_EQ(f.write(a.data(), a.size()), a.size());
    }
    ASSERT_EQ(f.write(b.data(), b.size()), b.size());
    EXPECT_EQ(std::filesystem::file_size(path), c.on_disk) << c.first << "+" << c.second;
    EXPECT_EQ(f.buffered(), c.buffered);
    EXPECT_EQ(f.size(), c.first + c.second);
    EXPECT_EQ(f.tell(), c.first + c.second);
    // A read at the old end returns the octets just written, wherever they are.
    EXPECT_EQ(read_all(f, c.first, c.second), b);
    EXPECT_EQ(read_all(f, 0, c.first + c.second), a + b);
  }
}

TEST(TrackLevelFile, ReadsSpanThePlatformPartAndTheBuffer) {
  TempDir dir;
  const std::string data = pattern(200, 'a');
  File f(wide(dir / "f.00"), 64);
  ASSERT_EQ(f.write(data.data(), data.size()), data.size());  // 192 on disk, 8 buffered
  ASSERT_EQ(f.buffered(), 8u);
  EXPECT_EQ(read_all(f, 180, 20), data.substr(180));
  EXPECT_EQ(f.tell(), 200u);
  // Reading beyond the end gives what there is, then nothing.
  EXPECT_EQ(read_all(f, 195, 50), data.substr(195));
  char c;
  EXPECT_EQ(f.read(&c, 1), 0u);
  // Writes go to the end whatever the position.
  ASSERT_TRUE(f.seek(10));
  ASSERT_EQ(f.write("xyz", 3), 3u);
  EXPECT_EQ(f.tell(), 203u);
  EXPECT_EQ(read_all(f, 0, 203), data + "xyz");
}

TEST(TrackLevelFile, SeekStaysWithinTheDataAndSkipDoesNotCheck) {
  TempDir dir;
  File f(wide(dir / "f.00"), 64);
  ASSERT_EQ(f.write("0123456789", 10), 10u);
  EXPECT_TRUE(f.seek(10));
  EXPECT_EQ(f.tell(), 10u);
  EXPECT_FALSE(f.seek(11));
  EXPECT_EQ(f.tell(), 10u);
  ASSERT_TRUE(f.seek(2));
  EXPECT_EQ(f.skip(20), 20);
  EXPECT_EQ(f.tell(), 22u);
  char c;
  EXPECT_EQ(f.read(&c, 1), 0u);
}

TEST(TrackLevelFile, ReopeningKeepsWhatWasWrittenAndTheDestructorWritesTheBuffer) {
  TempDir dir;
  const std::string data = pattern(150, 'k');
  {
    File f(wide(dir / "f.00"), 64);
    ASSERT_EQ(f.write(data.data(), data.size()), data.size());
  }
  EXPECT_EQ(file_bytes(dir / "f.00"), data);
  File g(wide(dir / "f.00"), 64);
  EXPECT_EQ(g.size(), 150u);
  EXPECT_EQ(g.buffered(), 0u);
  EXPECT_EQ(read_all(g, 0, 150), data);
}

TEST(TrackLevelFile, TruncateCutsWhereverOctetNLiesAndNeverGrows) {
  struct Case {
    std::uint64_t cut;
    bool ok;
    std::uint64_t size;
  } cases[] = {{0, true, 0}, {50, true, 50}, {130, true, 130}, {140, true, 140}, {141, false, 140}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string data = pattern(140, 'p');
    File f(wide(dir / "f.00"), 64);
    ASSERT_EQ(f.write(data.data(), data.size()), data.size());
    EXPECT_EQ(f.truncate(c.cut), c.ok) << c.cut;
    EXPECT_EQ(f.size(), c.size) << c.cut;
    if (c.ok) {
      EXPECT_EQ(f.tell(), 0u);
    }
    EXPECT_EQ(read_all(f, 0, 200), data.substr(0, c.size));
    // Appending goes on right after the cut.
    ASSERT_EQ(f.write("end", 3), 3u);
    EXPECT_EQ(read_all(f, 0, 300), data.substr(0, c.size) + "end");
    ASSERT_TRUE(f.flush());
    EXPECT_EQ(file_bytes(dir / "f.00"), data.substr(0, c.size) + "end") << c.cut;
  }
}

TEST(TrackLevelFile, AFileThatCannotOpenIsEmptyAndRefusesWrites) {
  TempDir dir;
  File f(wide(dir / "missing-folder" / "f.00"), 64);
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(f.has_error());
  EXPECT_EQ(f.size(), 0u);
  EXPECT_EQ(f.write("abc", 3), 0u);
  EXPECT_FALSE(f.flush());
  EXPECT_FALSE(f.truncate(0));
}

TEST(TrackLevelFile, IndexRecordsAreSixteenLittleEndianOctets) {
  TempDir dir;
  File f(wide(dir / "f.01"), 3040);
  const gps::Track::IndexRecord r{-2, 0x01020304, 7, -2147483647 - 1};
  ASSERT_TRUE(gps::Track::write_index_record(r, f));
  ASSERT_TRUE(f.flush());
  const std::string expected("\xFE\xFF\xFF\xFF\x04\x03\x02\x01\x07\x00\x00\x00\x00\x00\x00\x80", 16);
  EXPECT_EQ(file_bytes(dir / "f.01"), expected);
  gps::Track::IndexRecord back;
  ASSERT_TRUE(f.seek(0));
  ASSERT_TRUE(gps::Track::read_index_record(f, back));
  EXPECT_EQ(back.longitude, r.longitude);
  EXPECT_EQ(back.latitude, r.latitude);
  EXPECT_EQ(back.index, r.index);
  EXPECT_EQ(back.parent, r.parent);
  // A record cut short reads as nothing, and leaves no error behind.
  ASSERT_EQ(f.write("12345678", 8), 8u);
  ASSERT_TRUE(f.seek(16));
  EXPECT_FALSE(gps::Track::read_index_record(f, back));
  EXPECT_FALSE(f.has_error());
}

TEST(TrackLevelFile, ARecordTheMediumRefusesIsTakenBackWholeAndTheOthersStay) {
  TempDir dir;
  const auto path = dir / "f.00";
  std::string written;
  {
    FileSizeLimit limit(100);
    File f(wide(path), 64);
    // Records of 16 octets: the first buffer (64) goes out whole, the second fills at 128 and the
    // medium takes only 36 of its 64 octets.
    for (int i = 0; i < 7; ++i) {
      const std::string record = pattern(16, static_cast<char>('a' + i));
      ASSERT_EQ(f.write(record.data(), record.size()), 16u) << "record " << i;
      written += record;
    }
    const std::string refused = pattern(16, 'z');
    EXPECT_EQ(f.write(refused.data(), refused.size()), 0u);
    EXPECT_EQ(f.size(), 112u);
    EXPECT_EQ(read_all(f, 0, 200), written);
    // Nothing of the refused record is on the platform file: it ends where the medium stopped,
    // and the rest of the earlier records wait in the buffer.
    EXPECT_EQ(std::filesystem::file_size(path), 100u);
    EXPECT_EQ(f.buffered(), 12u);
    EXPECT_FALSE(f.flush());
    EXPECT_EQ(f.buffered(), 12u);
    // Cutting back to whole records on disk drops the buffered tail.
    ASSERT_TRUE(f.truncate(96));
    EXPECT_EQ(f.size(), 96u);
    EXPECT_EQ(f.buffered(), 0u);
  }
  EXPECT_EQ(file_bytes(path), written.substr(0, 96));
}

TEST(TrackLevelFile, OctetsStillRefusedWhenTheFileClosesAreLostButNothingElse) {
  TempDir dir;
  const auto path = dir / "f.00";
  const std::string data = pattern(90, 'q');
  {
    FileSizeLimit limit(70);
    File f(wide(path), 64);
    ASSERT_EQ(f.write(data.data(), 60), 60u);
    // Fills the buffer; the medium takes 64, the limit is not reached yet.
    ASSERT_EQ(f.write(data.data() + 60, 30), 30u);
    EXPECT_EQ(std::filesystem::file_size(path), 64u);
    EXPECT_EQ(f.buffered(), 26u);
  }
  // The destructor wrote what the medium took (up to 70) and dropped the rest.
  EXPECT_EQ(file_bytes(path), data.substr(0, 70));
}

}  // namespace
