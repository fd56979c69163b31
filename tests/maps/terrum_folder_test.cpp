/*
 * Builds map set files octet by octet in a temporary directory and reads them back through three
 * layers: integers from a stream, one file's header, then a whole folder search. A stream is
 * handed to MapSetFile::read, and the folder collects the resulting maps and offers them again
 * through its view. Two kinds of failure are kept apart: a bad file is left out, with a log line
 * if its header is broken, while a caller asking a stream for the impossible ends the process.
 * Where log lines are checked, the recorder is made before the folder.
 */
#include "maps/TerrumFolder.h"

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/maps/LogRecorder.h"
#include "tests/maps/MapSetBytes.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using atlas::engine::MapSetFile;
using atlas::engine::TerrumFolder;
using montaro::testing::LogRecorder;
using montaro::testing::map_set_header;
using montaro::testing::six_integers;
using montaro::testing::TempDir;
using montaro::testing::write_file;

namespace {

std::wstring wide(const std::filesystem::path& p) { return platform::text::from_utf8(p.string()); }

// A process killed by a signal does not count as failed here; it must have exited by itself with a
// non-zero status.
bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

}  // namespace

TEST(OctetStreamMemory, IntegersOfEachWidth) {
  const unsigned char octets[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  // The lowest octet comes first, so two octets FE FF give 0xFFFE, and a width of 0 reads nothing
  // and gives 0. Widths 1 to 3 cannot go negative; width 4 fills the whole int, so its top bit is
  // the sign.
  EXPECT_EQ(atlas::OctetStreamMemory::read(octets, 0), 0);
  EXPECT_EQ(atlas::OctetStreamMemory::read(octets, 1), 0xFE);
  EXPECT_EQ(atlas::OctetStreamMemory::read(octets, 2), 0xFFFE);      // unsigned
  EXPECT_EQ(atlas::OctetStreamMemory::read(octets, 3), 0xFFFFFE);    // unsigned
  EXPECT_EQ(atlas::OctetStreamMemory::read(octets, 4), -2);          // signed
}

TEST(MapSetFile, HeadersOfEveryWidthAreRead) {
  struct Case {
    unsigned width;
    std::uint32_t octets;
    std::int32_t value;
  };
  const std::vector<Case> cases = {
      {0, 0, 0}, {1, 0xC8, 200}, {2, 0xFFFE, 65534}, {3, 0xFFFFFE, 16777214}, {4, 0xFFFFFFFE, -2}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // A body follows the header; it is never read.
    write_file(dir / "a.mgm", map_set_header(c.width, six_integers(c.width, c.octets)) + "body that is not read");
    atlas::OctetStreamFile stream(wide(dir / "a.mgm"));
    const std::unique_ptr<MapSetFile> map = MapSetFile::read(stream);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->is_map_set());
    for (std::int32_t v : map->integers()) EXPECT_EQ(v, c.value);
    // Place i holds value i up to 255, so a block read one octet off, or as signed characters,
    // fails here.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(map->block()[static_cast<std::size_t>(i)], i);
    // The map refers to the caller's stream and not to a copy, so the stream must outlive any use
    // of map->stream().
    EXPECT_EQ(&map->stream(), &stream);
  }
}

// Files that are no map sets stay listed with their header unread; files that claim to be one
// (the magic) but cannot hold their header are left out without reading past their end.
TEST(TerrumFolder, ForeignFilesStayUnreadAndBrokenHeadersAreLeftOut) {
  struct Case {
    const char* name;
    std::string content;
    bool listed;
  };
  // The cuts follow the header's layout: 4 octets of magic, a block of 256, then the width at
  // offset 260 and six integers. Width 4 needs 24 octets of integers, so 23 is one short. Width
  // 255 would need 6 * 255 = 1530 and gets 2000, so it is refused for the width itself and not for
  // missing data.
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"two octets", "\x01\xEC", true},
      {"other first word", map_set_header(4, six_integers(4, 7), 0x7FABEC02), true},
      {"magic alone", map_set_header(0, "").substr(0, 4), false},
      {"block cut short", map_set_header(0, "").substr(0, 200), false},
      {"no width", map_set_header(0, "").substr(0, 260), false},
      {"width 5", map_set_header(5, six_integers(5, 1)), false},
      {"width 255", map_set_header(255, std::string(2000, 'x')), false},
      {"integers cut short", map_set_header(4, six_integers(4, 1).substr(0, 23)), false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "m.mgm", c.content);
    // Made anew for each case, so a broken header line from an earlier case cannot satisfy the
    // check.
    LogRecorder log;
    TerrumFolder folder;
    folder.add_file(wide(dir / "m.mgm"));
    ASSERT_EQ(folder.maps().size(), c.listed ? 1u : 0u);
    EXPECT_EQ(folder.view().maps().size(), folder.maps().size());
    if (c.listed) {
      EXPECT_FALSE(folder.maps()[0]->is_map_set());
      for (std::int32_t v : folder.maps()[0]->integers()) EXPECT_EQ(v, 0);
    } else {
      EXPECT_TRUE(log.contains(L"broken header")) << platform::text::to_utf8(log.text());
    }
  }
}

TEST(TerrumFolder, FindsMapSetsToAnyDepthAndSkipsWhatItCannotOpen) {
  TempDir dir;
  std::filesystem::create_directories(dir / "terrum" / "north" / "deep");
  write_file(dir / "terrum" / "b.mgm", map_set_header(1, six_integers(1, 2)));
  write_file(dir / "terrum" / "A.MGM", map_set_header(1, six_integers(1, 1)));
  // The header is valid, so it is the name that keeps this file out. A.MGM above is found, so the
  // ending is matched in either case.
  write_file(dir / "terrum" / "notes.txt", map_set_header(1, six_integers(1, 9)));
  write_file(dir / "terrum" / "north" / "deep" / "c.mgm", map_set_header(1, six_integers(1, 3)));
  // A link back up must not make the search go round.
  std::filesystem::create_directory_symlink(dir / "terrum", dir / "terrum" / "north" / "loop");
  // A dangling link named like a map set cannot be opened.
  std::filesystem::create_symlink(dir / "nowhere.mgm", dir / "terrum" / "gone.mgm");

  LogRecorder log;
  TerrumFolder folder;
  folder.add_folder(wide(dir / "terrum") + L"/");
  folder.add_folder(wide(dir / "missing"));
  std::vector<std::int32_t> found;
  for (const auto& map : folder.maps()) found.push_back(map->integers()[0]);
  // The first integer tells the files apart: 1 is A.MGM, 2 is b.mgm, 3 is the deep c.mgm. Going
  // round the loop would repeat them, and the order is part of the check.
  EXPECT_EQ(found, (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_EQ(folder.view().maps().size(), 3u);
  // The view lists the folder's own objects through plain pointers, which do not keep them alive.
  EXPECT_EQ(folder.view().maps()[2], folder.maps()[2].get());
  // Every listed file stays open for reading.
  for (const auto& map : folder.maps()) EXPECT_TRUE(map->stream().good());
}

TEST(TerrumFolder, ConstructionWritesItsProgressLines) {
  LogRecorder log;
  TerrumFolder folder;
  const auto first = log.text().find(L" WinMain: TerrumFolder::TerrumFolder 1\n");
  const auto second = log.text().find(L" WinMain: TerrumFolder::TerrumFolder 2\n");
  ASSERT_NE(first, std::wstring::npos);
  ASSERT_NE(second, std::wstring::npos);
  EXPECT_LT(first, second);
}

// Asking a stream for octets that are not there is a broken invariant of the caller.
TEST(OctetStreamFileDeathTest, ShortReadsAndWideIntegersAreFatal) {
  // In this style the child process runs the test again from its start, so the directory and file
  // are made anew there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  write_file(dir / "three", "abc");
  const std::wstring path = wide(dir / "three");
  EXPECT_EXIT(
      {
        atlas::OctetStreamFile s(path);
        char buffer[4];
        s.read(buffer, 4);
      },
      failed, "Gluck: OctetStreamFile could not read @ \n");
  EXPECT_EXIT(
      {
        atlas::OctetStreamFile s(path);
        s.read_int(4);
      },
      failed, "Gluck: OctetStreamFile could not read @ \n");
  // The file is too short for five octets as well, yet the message is about the width, so the
  // width is checked before anything is read. The expected text is a pattern, hence the escaped
  // brackets.
  EXPECT_EXIT(
      {
        atlas::OctetStreamFile s(path);
        s.read_int(5);
      },
      failed, "Gluck: OctetStreamMemory::read - octets > sizeof\\(int\\) @ \n");
  EXPECT_EXIT(
      {
        atlas::OctetStreamFile s(path);
        s.skip(-10);
      },
      failed, "Gluck: OctetStreamFile could not skip @ \n");

  atlas::OctetStreamFile s(path);
  EXPECT_EQ(s.read_int(3), 'a' | 'b' << 8 | 'c' << 16);
  // Seeking works after the stream was read to its end. From octet 1, skipping one lands on octet
  // 2, the 'c'.
  EXPECT_TRUE(s.seek(1));
  EXPECT_EQ(s.skip(1), 1);
  EXPECT_EQ(s.read_int(1), 'c');
}
