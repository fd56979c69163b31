/*
 * Drives FileHandle through opening, positioning, reading, writing, locking, moving and closing on
 * real files. Tests that write close the handle first and then read the file back by its path, so
 * they judge what reached the file and not what the handle reports. open answers with an error
 * code, while the other calls report failure through a count of 0, an empty optional or false, and
 * a closed handle answers in the same way. Who may follow a symbolic link, and which permissions a
 * file ends up with, both depend on the open mode.
 */
#include "platform/fs/File.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using platform::fs::FileHandle;
using platform::fs::OpenMode;
using platform::fs::SeekFrom;
using montaro::testing::TempDir;
using montaro::testing::read_file;
using montaro::testing::write_file;

// Each row gets a fresh folder, so a file made by one mode cannot serve as the "missing" file of
// the next. For a missing file only `read` fails, and it must not create the file on the way.
TEST(FileHandle, OpenModesOnExistingAndMissingFiles) {
  struct Case {
    OpenMode mode;
    bool existing;
    bool opens;
    std::uint64_t position;  // right after opening
    std::string after_writing_xy;
  } cases[] = {
      {OpenMode::read, true, true, 0, "abc"},        // the write is refused
      {OpenMode::read, false, false, 0, ""},
      {OpenMode::create, true, true, 0, "xy"},       // truncated
      {OpenMode::create, false, true, 0, "xy"},
      {OpenMode::append, true, true, 3, "abcxy"},
      {OpenMode::append, false, true, 0, "xy"},
      {OpenMode::read_write, true, true, 0, "xyc"},  // overwrites in place
      {OpenMode::read_write, false, true, 0, "xy"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir / "f.bin";
    if (c.existing) write_file(path, "abc");
    FileHandle file;
    const std::error_code error = file.open(path.wstring(), c.mode);
    const auto label = ::testing::Message() << "mode " << static_cast<int>(c.mode) << " existing " << c.existing;
    ASSERT_EQ(!error, c.opens) << label;
    if (!c.opens) {
      EXPECT_EQ(error.value(), ENOENT) << label;
      EXPECT_FALSE(file.is_open());
      EXPECT_FALSE(std::filesystem::exists(path)) << label;
      continue;
    }
    // Seeking by 0 from the current position reads the position without changing it. For append on
    // "abc" it is already 3, before anything is written.
    EXPECT_EQ(file.seek(0, SeekFrom::current), c.position) << label;
    EXPECT_EQ(file.size_at_open(), file.size()) << label;  // after a truncation, not before
    // The result is not checked because it differs by mode; for `read` the unchanged "abc"
    // afterwards shows the refusal.
    file.write("xy", 2);
    file.close();
    EXPECT_EQ(read_file(path), c.after_writing_xy) << label;
  }
}

// The modes that may write refuse a link with ELOOP, and so does read_no_link.
TEST(FileHandle, OnlyPlainReadingFollowsASymbolicLink) {
  const struct {
    OpenMode mode;
    bool opens;
  } cases[] = {
      {OpenMode::read, true},          {OpenMode::read_no_link, false}, {OpenMode::create, false},
      {OpenMode::append, false},       {OpenMode::read_write, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "victim", "precious");
    std::filesystem::create_symlink(dir / "victim", dir / "link");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    const auto label = ::testing::Message() << "mode " << static_cast<int>(c.mode);
    FileHandle file;
    const std::error_code error = file.open((dir / "link").wstring(), c.mode);
    EXPECT_EQ(!error, c.opens) << label;
    if (!c.opens) {
      EXPECT_EQ(error.value(), ELOOP) << label;
    }
    // Only `read` gets here with an open handle, and it has reached the victim through the link,
    // so the write has to be refused for the contents to survive.
    if (file.is_open()) file.write("xy", 2);
    file.close();
    // Fails in every mode, but for different reasons: `read` finds no target, while the others
    // refuse the link and so do not create "nowhere" through it.
    EXPECT_NE(file.open((dir / "dangling").wstring(), c.mode).value(), 0) << label;
    EXPECT_EQ(read_file(dir / "victim"), "precious") << label;
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << label;
  }
}

// The lock belongs to the opening, not to the process. POSIX record locks would not do, since they
// never conflict within one process.
TEST(FileHandle, TheLockHoldsAgainstEveryOtherOpening) {
  TempDir dir;
  FileHandle first, second;
  ASSERT_FALSE(first.open((dir / "f").wstring(), OpenMode::read_write));
  ASSERT_FALSE(second.open((dir / "f").wstring(), OpenMode::read_write));
  EXPECT_TRUE(first.try_lock());
  EXPECT_TRUE(first.try_lock());   // taking it again is harmless
  EXPECT_FALSE(second.try_lock());  // another opening, even in the same process
  // Closing gives the lock up, so the second handle can take it without being reopened.
  first.close();
  EXPECT_TRUE(second.try_lock());
  FileHandle closed;
  EXPECT_FALSE(closed.try_lock());
}

TEST(FileHandle, ReadSeekSizeTruncate) {
  TempDir dir;
  write_file(dir / "f", "0123456789");
  FileHandle file;
  ASSERT_FALSE(file.open((dir / "f").wstring(), OpenMode::read_write));
  EXPECT_EQ(file.size(), 10u);
  char buffer[16] = {};
  EXPECT_EQ(file.seek(4, SeekFrom::start), 4u);
  EXPECT_EQ(file.read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "456");
  // The size is 10, so two before the end is 8, and the next read gets only "89" and stops at 10.
  EXPECT_EQ(file.seek(-2, SeekFrom::end), 8u);
  EXPECT_EQ(file.read(buffer, 16), 2u);  // short at the end
  // 10 - 20 would be -10. The refusal leaves the position at 10.
  EXPECT_EQ(file.seek(-20, SeekFrom::current), std::nullopt);  // before the start
  EXPECT_EQ(file.seek(0, SeekFrom::current), 10u);             // and the position stayed
  // The position is still 10, now past the new end at 5; truncating depends only on the given
  // size.
  EXPECT_TRUE(file.truncate(5));
  EXPECT_EQ(file.size(), 5u);
  EXPECT_TRUE(file.flush());
  file.close();
  EXPECT_EQ(read_file(dir / "f"), "01234");
  // From here on the handle is closed, and each call must fail quietly instead of acting on a
  // descriptor it no longer owns.
  EXPECT_EQ(file.read(buffer, 1), 0u);
  EXPECT_EQ(file.size(), std::nullopt);
  EXPECT_FALSE(file.truncate(0));
  EXPECT_FALSE(file.flush());
}

TEST(FileHandle, ReadAtLeavesThePositionAlone) {
  TempDir dir;
  write_file(dir / "f", "0123456789");
  FileHandle file;
  ASSERT_FALSE(file.open((dir / "f").wstring(), OpenMode::read_write));
  ASSERT_EQ(file.seek(2, SeekFrom::start), 2u);
  char buffer[16] = {};
  // Offset 6 gives "678", while the handle's own position stays at 2 through all the read_at
  // calls.
  EXPECT_EQ(file.read_at(buffer, 3, 6), 3u);
  EXPECT_EQ(std::string(buffer, 3), "678");
  EXPECT_EQ(file.read_at(buffer, 16, 8), 2u);  // short at the end
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file.read_at(buffer, 4, 10), 0u);  // at the end
  // 2^63 is one more than a signed 64-bit file offset can hold and would turn negative if
  // converted, so it has to be caught as out of range.
  EXPECT_EQ(file.read_at(buffer, 4, 1ull << 63), 0u);  // beyond what a file can hold
  EXPECT_EQ(file.seek(0, SeekFrom::current), 2u);
  EXPECT_EQ(file.read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "23");
  // The read of "23" moved the position from 2 to 4, so "ab" replaces "45".
  EXPECT_EQ(file.write("ab", 2), 2u);  // writes go on at the position
  file.close();
  EXPECT_EQ(read_file(dir / "f"), "0123ab6789");
  EXPECT_EQ(file.read_at(buffer, 1, 0), 0u);
}

TEST(FileHandle, MoveTransfersOwnership) {
  TempDir dir;
  FileHandle a;
  ASSERT_FALSE(a.open((dir / "f").wstring(), OpenMode::create));
  FileHandle b(std::move(a));
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.write("z", 1), 1u);
  FileHandle c;
  // The position travels with the handle: b wrote the first "z" at 0 and c goes on at 1, giving
  // "zz". The handle moved from must no longer own the file, or it could be closed twice.
  c = std::move(b);
  EXPECT_EQ(c.write("z", 1), 1u);
  c.close();
  EXPECT_EQ(read_file(dir / "f"), "zz");
}

TEST(FileHandle, OnlyRegularFilesOpen) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  FileHandle file;
  // A pipe without a writer would block a plain open for reading forever.
  EXPECT_EQ(file.open((dir / "pipe").wstring(), OpenMode::read).value(), EINVAL);
  // POSIX lets a folder be opened for reading, so the error for it needs a check of its own.
  EXPECT_EQ(file.open(dir.path().wstring(), OpenMode::read).value(), EISDIR);
  EXPECT_FALSE(file.is_open());
}

TEST(FileHandle, PermissionsOfCreatedAndRewrittenFiles) {
  TempDir dir;
  const auto path = dir / "private.txt";
  FileHandle file;
  ASSERT_FALSE(file.open(path.wstring(), OpenMode::create, platform::fs::private_file_permissions));
  file.close();
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));

  // Widened on purpose, so that the two openings below can be told apart: append must keep 0644,
  // create must bring back 0600.
  std::filesystem::permissions(path, std::filesystem::perms(0644));
  ASSERT_FALSE(file.open(path.wstring(), OpenMode::append, platform::fs::private_file_permissions));
  file.close();  // appending leaves an existing file's permissions alone
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0644));
  ASSERT_FALSE(file.open(path.wstring(), OpenMode::create, platform::fs::private_file_permissions));
  file.close();  // writing it anew makes it private again
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
}
