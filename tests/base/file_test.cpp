/*
 * Checks the file layer on real files in a temporary folder: opening, positioning, file
 * information, removal, moving and folder operations. The fixture points the program's folder at
 * that temporary one, so the code under test gets "%app_path%" paths while the test looks at the
 * same files through std::filesystem. Failures are expected as return values, an error state or
 * last_error, not as exceptions.
 */
#include "base/File.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "base/Stream.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;
using montaro::testing::read_file;
using montaro::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The program's folder is a temporary one, so "%app_path%" names files inside it.
class ProgramFolder : public ::testing::Test {
 protected:
  // m_hook is built from m_dir, so m_dir has to stay declared first. The variable names a program
  // file, and "%app_path%" becomes the folder around it; no file called montaro has to exist.
  ProgramFolder() : m_hook("MONTARO_MODULE_PATH", (m_dir / "montaro").string()) {}
  fs::path operator/(const std::string& name) const { return m_dir / name; }
  TempDir m_dir;
  ScopedEnv m_hook;
};

}  // namespace

TEST_F(ProgramFolder, FourOpenModes) {
  struct Case {
    // Mode 3 opens without emptying the file and starts at its beginning, so writing "xy" over
    // "abc" leaves "xyc". In the read modes the write has no effect and "abc" stays.
    int mode;
    bool existing;
    bool opens;
    std::string after_writing_xy;
  } cases[] = {
      {os::File::mode_read, true, true, "abc"},
      {os::File::mode_read, false, false, ""},
      {os::File::mode_create, true, true, "xy"},
      {os::File::mode_create, false, true, "xy"},
      {os::File::mode_append, true, true, "abcxy"},
      {os::File::mode_append, false, true, "xy"},
      {os::File::mode_read_no_link, true, true, "abc"},
      {os::File::mode_read_no_link, false, false, ""},
      {3, true, true, "xyc"},
      {3, false, true, "xy"},
      {-1, true, true, "xyc"},  // any other value reads and writes
      {42, false, true, "xy"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(*this / "f.bin", ec);
    if (c.existing) write_file(*this / "f.bin", "abc");
    {
      // The scope closes the file before its contents are compared.
      os::File file(L"%app_path%/f.bin", c.mode);
      EXPECT_EQ(file.has_error(), !c.opens) << c.mode;
      file.write("xy", 2);
    }
    // A read mode must not create the missing file, while the other modes must.
    EXPECT_EQ(fs::exists(*this / "f.bin"), c.existing || c.opens) << c.mode;
    if (fs::exists(*this / "f.bin")) {
      EXPECT_EQ(read_file(*this / "f.bin"), c.after_writing_xy) << c.mode;
    }
  }
}

TEST_F(ProgramFolder, MissingFileInReadModeIsADeadStream) {
  os::File file(L"%app_path%\\missing.bin", os::File::mode_read);
  // Opening reports the failure once, and the calls below then give 0, false or empty text, so a
  // caller may check for errors at the end.
  EXPECT_EQ(file.errors(), std::vector<std::wstring>{L"can't open file"});
  char buffer[4];
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(file.read(buffer, 4), 0u);
  EXPECT_EQ(file.tell(), 0u);
  EXPECT_FALSE(file.seek(0));
  EXPECT_EQ(liba::Stream::read_text(file, liba::Stream::whole), L"");
  EXPECT_FALSE(fs::exists(*this / "missing.bin"));
}

TEST_F(ProgramFolder, BackslashPathsAndFoldersThatAreNotFiles) {
  fs::create_directory(*this / "sub");
  {
    os::File file(L"%app_path%\\sub\\f.txt", os::File::mode_create);
    EXPECT_FALSE(file.has_error());
    EXPECT_EQ(file.write("hello", 5), 5u);
  }
  EXPECT_EQ(read_file(*this / "sub" / "f.txt"), "hello");
  // POSIX lets a folder be opened for reading, so a successful open alone doesn't prove that the
  // path is a file.
  os::File folder(L"%app_path%/sub", os::File::mode_read);
  EXPECT_TRUE(folder.has_error());
}

TEST_F(ProgramFolder, PositionSkipTruncate) {
  write_file(*this / "f", "0123456789");
  os::File file(L"%app_path%/f", 3);
  char buffer[8] = {};
  EXPECT_EQ(file.read(buffer, 0), 0u);
  // skip returns the distance moved. From 0 it goes to 4, the read of two ends at 6, and -3 leads
  // back to 3.
  EXPECT_EQ(file.skip(4), 4);
  EXPECT_EQ(file.read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "45");
  EXPECT_EQ(file.skip(-3), -3);
  EXPECT_EQ(file.tell(), 3u);
  EXPECT_EQ(file.skip(0), 0);
  // The result 0 is the same as for skip(0), so only the distance asked for tells a refusal from
  // no move.
  EXPECT_EQ(file.skip(-10), 0);  // before the start: refused, the position stays
  EXPECT_EQ(file.tell(), 3u);
  // Truncating also moves the position from 3 to the new end, so the X lands right after "012345".
  EXPECT_TRUE(file.truncate(6));
  EXPECT_EQ(file.tell(), 6u);
  EXPECT_EQ(file.size(), 6u);
  EXPECT_EQ(file.write("X", 1), 1u);
  // The file is still open, so the flush is needed before read_file can see the X.
  EXPECT_TRUE(file.flush());
  EXPECT_EQ(read_file(*this / "f"), "012345X");
}

TEST_F(ProgramFolder, FileInfoOfFilesFoldersAndMissingPaths) {
  write_file(*this / "trip.stat", "12345");
  const time_t now = ::time(nullptr);
  struct tm local{};
  ::localtime_r(&now, &local);

  os::FileInfo file(L"%app_path%/trip.stat");
  EXPECT_EQ(file.path, L"%app_path%/trip.stat");  // kept as given
  EXPECT_EQ(file.attributes, os::FileInfo::attribute_normal);
  EXPECT_FALSE(file.is_directory());
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.last_error, 0u);
  // Only the date is compared, as seconds may pass between writing the file and reading the clock.
  // The expected values are local time, not UTC.
  EXPECT_EQ(file.creation_time.get_year(), local.tm_year + 1900);
  EXPECT_EQ(file.creation_time.get_month(), local.tm_mon + 1);
  EXPECT_EQ(file.creation_time.get_day(), local.tm_mday);

  os::FileInfo folder(m_dir.path().wstring());
  EXPECT_TRUE(folder.is_directory());

  os::FileInfo missing(L"%app_path%/none.stat");
  EXPECT_EQ(missing.attributes, os::FileInfo::not_found);
  EXPECT_FALSE(missing.is_directory());
  EXPECT_EQ(missing.size, 0u);
  EXPECT_EQ(missing.creation_time, liba::DateTime());
  EXPECT_EQ(missing.last_error, static_cast<std::uint32_t>(ENOENT));
}

TEST_F(ProgramFolder, FileInfoRemove) {
  write_file(*this / "f", "x");
  fs::create_directories(*this / "full" / "inner");
  fs::create_directory(*this / "target");
  fs::create_symlink("target", *this / "link");

  os::FileInfo file(L"%app_path%/f");
  EXPECT_TRUE(file.remove());
  EXPECT_FALSE(fs::exists(*this / "f"));
  // The object still holds the path after a removal, so a second call goes to the disk again and
  // fails with ENOENT.
  EXPECT_FALSE(file.remove());
  EXPECT_EQ(file.last_error, static_cast<std::uint32_t>(ENOENT));

  os::FileInfo full(L"%app_path%/full");
  EXPECT_FALSE(full.remove());
  EXPECT_EQ(full.last_error, static_cast<std::uint32_t>(ENOTEMPTY));
  // The trailing slash must not hinder the removal of an empty folder.
  os::FileInfo inner(L"%app_path%/full/inner/");
  EXPECT_TRUE(inner.remove());

  os::FileInfo link(L"%app_path%/link");
  // The information follows the link, but rmdir refuses a symbolic link, so remove can't choose
  // its call by is_directory alone.
  EXPECT_TRUE(link.is_directory());
  EXPECT_TRUE(link.remove());  // the link goes, the folder it led to stays
  EXPECT_FALSE(fs::is_symlink(*this / "link"));
  EXPECT_TRUE(fs::is_directory(*this / "target"));
}

TEST_F(ProgramFolder, FileInfoMoveNeverReplaces) {
  write_file(*this / "a.stat", "mine");
  write_file(*this / "b.stat", "theirs");
  os::FileInfo a(L"%app_path%/a.stat");
  // A plain POSIX rename would silently replace b.stat, so an existing target has to be refused
  // explicitly.
  EXPECT_FALSE(a.move_to(L"%app_path%/b.stat"));
  EXPECT_EQ(a.last_error, static_cast<std::uint32_t>(EEXIST));
  EXPECT_EQ(read_file(*this / "a.stat"), "mine");
  EXPECT_EQ(read_file(*this / "b.stat"), "theirs");

  EXPECT_TRUE(a.move_to(L"%app_path%\\c.stat"));
  EXPECT_EQ(a.last_error, 0u);
  // A successful move doesn't update path, so the object now names a file that is gone.
  EXPECT_EQ(a.path, L"%app_path%/a.stat");
  EXPECT_EQ(read_file(*this / "c.stat"), "mine");
  EXPECT_FALSE(fs::exists(*this / "a.stat"));
}

TEST_F(ProgramFolder, FolderOperationsAndFreeSpace) {
  os::make_directories(L"%app_path%\\My Montaro\\Trips\\2024");
  EXPECT_TRUE(fs::is_directory(*this / "My Montaro" / "Trips" / "2024"));
  os::make_directories(L"%app_path%/My Montaro");  // exists: ignored

  write_file(*this / "My Montaro" / "x", "x");
  os::delete_file(L"%app_path%/My Montaro/x");
  EXPECT_FALSE(fs::exists(*this / "My Montaro" / "x"));
  os::delete_file(L"%app_path%/My Montaro/x");  // missing: ignored

  EXPECT_GT(os::free_disk_space(L"%app_path%/My Montaro"), 0.0);
  // A missing folder gives 0, the same answer as a full disk.
  EXPECT_EQ(os::free_disk_space(L"%app_path%/Not Yet"), 0.0);

  EXPECT_TRUE(os::replace_file(L"%app_path%\\settings.ini", "<Settings/>"));
  EXPECT_EQ(read_file(*this / "settings.ini"), "<Settings/>");
  // replace_file doesn't create the missing folder, so callers need make_directories first.
  EXPECT_FALSE(os::replace_file(L"%app_path%/Not Yet/settings.ini", "x"));
}

TEST(StorageCardRoot, NamesMapToTheirFolders) {
  TempDir dir;
  fs::create_directory(dir / "Storage Card");
  // Names a user without media folders, so that only the folder in MONTARO_STORAGE_CARDS can
  // answer.
  ScopedEnv user("USER", "montaro-test-user-without-media");
  ScopedEnv cards("MONTARO_STORAGE_CARDS", (dir / "Storage Card").string());
  EXPECT_EQ(os::storage_card_root(L"Storage Card"), (dir / "Storage Card").wstring());
  // A name has to match in full; the beginning of a card's name gives an empty root.
  EXPECT_EQ(os::storage_card_root(L"Storage"), L"");
}
