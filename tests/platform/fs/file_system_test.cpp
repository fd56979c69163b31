/*
 * Runs the path-based functions of platform::fs against real temporary trees: look-ups, listings,
 * removal, moves, folder creation, free space and whole-file replacement. A test lays out files,
 * calls the function with a wide path, and where the disk should have changed or stayed as it was,
 * confirms that with std::filesystem or read_file instead of the code under test. Returned error
 * codes are false on success and are compared with an exact errno value on failure. The moves
 * between devices share a fixture that needs a second file system and skips without one; one of
 * them also needs a helper that gives up root rights in a child process.
 */
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

namespace pfs = platform::fs;
using montaro::testing::TempDir;
using montaro::testing::read_file;
using montaro::testing::write_file;
namespace fs = std::filesystem;

namespace {

// Follows links, so the answer is the target's mode. The mask keeps the set-id and sticky bits, so
// a comparison with 0600 fails if one of those is set as well.
fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

// Directory iteration has no defined order, hence the sort before comparing with a literal list.
// Names starting with a dot are included, so a leftover temporary file shows up as an extra
// element.
std::vector<fs::path> names_in(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(EntryInfo, KindsSizesAndLinks) {
  TempDir dir;
  write_file(dir / "file", "12345");
  fs::create_directory(dir / "folder");
  fs::create_symlink("file", dir / "to_file");
  fs::create_symlink("folder", dir / "to_folder");
  // A link stores its target as plain text, so the target need not exist. The two loop links name
  // each other and can never be resolved, yet the look-up must still succeed and describe the link
  // itself.
  fs::create_symlink("nowhere", dir / "dangling");
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  struct Case {
    const char* name;
    // The target's kind where the link can be followed, otherwise `other`; is_link tells
    // separately whether the name itself is a link.
    pfs::EntryKind kind;
    bool is_link;
    // For an unresolvable link this is the length of its text: "loop_b" gives 6 for loop_a.
    std::uint64_t size;
  } cases[] = {
      {"file", pfs::EntryKind::file, false, 5},
      {"folder", pfs::EntryKind::folder, false, 0},
      {"to_file", pfs::EntryKind::file, true, 5},
      {"to_folder", pfs::EntryKind::folder, true, 0},
      {"dangling", pfs::EntryKind::other, true, 7},  // the link's own size: its target's length
      {"loop_a", pfs::EntryKind::other, true, 6},
      {"pipe", pfs::EntryKind::other, false, 0},
  };
  for (const Case& c : cases) {
    pfs::EntryInfo info;
    ASSERT_FALSE(pfs::entry_info((dir / c.name).wstring(), info)) << c.name;
    EXPECT_EQ(info.kind, c.kind) << c.name;
    EXPECT_EQ(info.is_link, c.is_link) << c.name;
    // A folder's size depends on the file system, so the table's 0 for folders is not compared.
    if (c.kind != pfs::EntryKind::folder) {
      EXPECT_EQ(info.size, c.size) << c.name;
    }
  }

  pfs::EntryInfo file, link;
  ASSERT_FALSE(pfs::entry_info((dir / "file").wstring(), file));
  ASSERT_FALSE(pfs::entry_info((dir / "to_file").wstring(), link));
  // A look-up through the link yields the target's identity. Inode numbers are unique only within
  // one device, so both fields have to agree before two paths count as the same file.
  EXPECT_EQ(file.inode, link.inode);
  EXPECT_EQ(file.device, link.device);

  pfs::EntryInfo missing;
  EXPECT_EQ(pfs::entry_info((dir / "missing").wstring(), missing).value(), ENOENT);
  // Path resolution stops at "file", which is no folder, so the error differs from that of a name
  // that is simply absent.
  EXPECT_EQ(pfs::entry_info((dir / "file" / "below").wstring(), missing).value(), ENOTDIR);
}

TEST(EntryInfo, CreationTimeIsLocalTime) {
  TempDir dir;
  write_file(dir / "file", "x");
  const time_t before = ::time(nullptr);
  pfs::EntryInfo info;
  ASSERT_FALSE(pfs::entry_info((dir / "file").wstring(), info));
  struct tm now{};
  ::localtime_r(&before, &now);
  // Made a moment ago: the same local day and hour unless the test runs across an hour's end.
  EXPECT_EQ(info.created.year, now.tm_year + 1900);
  // tm_mon counts from 0 and created.month from 1, so January is 0 on one side and 1 on the other.
  EXPECT_EQ(info.created.month, now.tm_mon + 1);
  EXPECT_EQ(info.created.day, now.tm_mday);
  // Compared as minutes of the day so that an hour's end does no harm here: 10:59 and 11:00 become
  // 659 and 660, within the allowed 2.
  EXPECT_NEAR(info.created.hour * 60 + info.created.minute, now.tm_hour * 60 + now.tm_min, 2);
}

TEST(ListFolder, SortedWithoutDotsAndWithoutUnnameableEntries) {
  TempDir dir;
  write_file(dir / "b.txt", "");
  write_file(dir / "a.txt", "");
  write_file(dir / "\xC3\xA9t\xC3\xA9", "");       // UTF-8 name
  // The byte FF never occurs in UTF-8, so this name has no wide form to be listed under. Six
  // entries are made and five are expected.
  write_file(dir / "bad\xFF" "name", "");          // not UTF-8
  fs::create_directory(dir / "C");
  fs::create_symlink("C", dir / "D");
  std::vector<pfs::FolderEntry> entries;
  ASSERT_FALSE(pfs::list_folder(dir.path().wstring(), entries));
  ASSERT_EQ(entries.size(), 5u);
  // The order follows character codes, with no grouping of folders: C (67), D (68), a (97), b
  // (98), é (233).
  EXPECT_EQ(entries[0].name, L"C");
  EXPECT_EQ(entries[1].name, L"D");
  EXPECT_EQ(entries[2].name, L"a.txt");
  EXPECT_EQ(entries[3].name, L"b.txt");
  EXPECT_EQ(entries[4].name, L"\u00e9t\u00e9");
  EXPECT_EQ(entries[0].info.kind, pfs::EntryKind::folder);
  EXPECT_FALSE(entries[0].info.is_link);
  EXPECT_EQ(entries[1].info.kind, pfs::EntryKind::folder);
  EXPECT_TRUE(entries[1].info.is_link);
  EXPECT_EQ(entries[3].info.kind, pfs::EntryKind::file);

  EXPECT_EQ(pfs::list_folder((dir / "missing").wstring(), entries).value(), ENOENT);
  // The vector still held five entries from the successful call, so this shows that a failed
  // listing empties it instead of leaving old results behind.
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(pfs::list_folder((dir / "a.txt").wstring(), entries).value(), ENOTDIR);
}

// A filter on regular files' names: refused files are left out; folders, links (also to a file)
// and other entries stay whatever their name, each with what a look-up tells.
TEST(ListFolder, RegularFilesTheFilterRefusesAreLeftOut) {
  TempDir dir;
  write_file(dir / "a.stat", "");
  write_file(dir / "a.00", "");
  write_file(dir / "b.01", "");
  fs::create_directory(dir / "c.02");
  fs::create_symlink("a.00", dir / "d.03");
  ASSERT_EQ(::mkfifo((dir / "e.04").c_str(), 0600), 0);
  // Records each name handed to the filter, which shows that folders, links and pipes are never
  // put to it.
  std::vector<std::wstring> asked;
  std::vector<pfs::FolderEntry> entries;
  ASSERT_FALSE(pfs::list_folder(dir.path().wstring(), entries, [&asked](std::wstring_view name) {
    asked.emplace_back(name);
    return name.ends_with(L".stat");
  }));
  std::vector<std::wstring> names;
  for (const auto& e : entries) names.push_back(e.name);
  // The last three names do not end in ".stat" either; they stay because the filter has no say
  // over them.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.stat", L"c.02", L"d.03", L"e.04"}));
  // The order in which the filter is asked is not part of the contract, so it is sorted away
  // before comparing.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"a.00", L"a.stat", L"b.01"}));
  EXPECT_EQ(entries[0].info.kind, pfs::EntryKind::file);
  EXPECT_EQ(entries[1].info.kind, pfs::EntryKind::folder);
  EXPECT_TRUE(entries[2].info.is_link);
  EXPECT_EQ(entries[2].info.kind, pfs::EntryKind::file);
  EXPECT_EQ(entries[3].info.kind, pfs::EntryKind::other);
}

TEST(RemoveEntries, FilesAndEmptyFolders) {
  TempDir dir;
  write_file(dir / "f", "x");
  fs::create_directories(dir / "full" / "inner");
  fs::create_directory(dir / "empty");
  EXPECT_FALSE(pfs::remove_file((dir / "f").wstring()));
  EXPECT_FALSE(fs::exists(dir / "f"));
  EXPECT_EQ(pfs::remove_file((dir / "f").wstring()).value(), ENOENT);
  EXPECT_FALSE(pfs::remove_folder((dir / "empty").wstring()));
  // Removal is not recursive: a folder holding even one empty subfolder is refused and left whole.
  EXPECT_EQ(pfs::remove_folder((dir / "full").wstring()).value(), ENOTEMPTY);
  EXPECT_TRUE(fs::exists(dir / "full" / "inner"));
}

TEST(MoveEntry, RenamesButNeverReplaces) {
  TempDir dir;
  write_file(dir / "a", "first");
  write_file(dir / "b", "second");
  fs::create_directory(dir / "sub");
  // A plain POSIX rename would silently replace "b", so the refusal has to come from move_entry.
  // Both contents are read afterwards to show that neither side was touched.
  EXPECT_EQ(pfs::move_entry((dir / "a").wstring(), (dir / "b").wstring()).value(), EEXIST);
  EXPECT_EQ(read_file(dir / "a"), "first");
  EXPECT_EQ(read_file(dir / "b"), "second");
  // An existing folder as target is not read as "move into it"; the full new name must be given,
  // as in the next call.
  EXPECT_EQ(pfs::move_entry((dir / "a").wstring(), (dir / "sub").wstring()).value(), EEXIST);

  EXPECT_FALSE(pfs::move_entry((dir / "a").wstring(), (dir / "sub" / "c").wstring()));
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_EQ(read_file(dir / "sub" / "c"), "first");
  // Within one file system a folder moves together with its contents.
  EXPECT_FALSE(pfs::move_entry((dir / "sub").wstring(), (dir / "moved").wstring()));
  EXPECT_EQ(read_file(dir / "moved" / "c"), "first");
  EXPECT_EQ(pfs::move_entry((dir / "missing").wstring(), (dir / "x").wstring()).value(), ENOENT);
}

namespace {

// Runs `body` in a child process under the user and group id 65534 (nobody) when the test runs as
// root, so that permissions hold as they do for a user; otherwise here. Answers what `body` answers
// (0 to 254), -1 when the child did not end normally or could not drop its privileges.
int as_unprivileged_user(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The order matters: groups first, then the group id, then the user id, because after setuid
    // the process no longer has the right to change its groups. _exit is used so that the child
    // runs no destructors or exit handlers copied from the parent, which might delete folders the
    // parent still uses.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  // A signal can interrupt the wait, in which case it is simply started again; another failure
  // leaves status at 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit status carries only eight bits, which is why `body` must stay within 0 to 254. A small
  // errno value fits, and 255 is reserved for the failed drop of privileges.
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A second file system: /dev/shm is a tmpfs on most machines; skipped where it is the same one.
class MoveAcrossFileSystems : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat a{}, b{};
    if (::stat("/dev/shm", &b) != 0 || ::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
    ::stat(m_here.str().c_str(), &a);
    // Different device numbers are what make a plain rename fail with EXDEV and force the copying
    // path these tests are about.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "temporary folder and /dev/shm share a file system";
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal. m_there is set only after success.
    char pattern[] = "/dev/shm/montaro-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_there = pattern;
  }
  // Also runs after a skip in SetUp, when m_there is still empty and nothing may be removed. The
  // error_code overload keeps a failed clean-up from throwing.
  void TearDown() override {
    std::error_code ec;
    if (!m_there.empty()) fs::remove_all(m_there, ec);
  }
  TempDir m_here;
  fs::path m_there;
};

TEST_F(MoveAcrossFileSystems, CopiesDataPermissionsAndTimeThenDeletes) {
  const auto from = m_here / "track.00";
  // Large, with a distinct tail, so that a copy that stops early or loses its last piece is
  // noticed.
  write_file(from, std::string(200000, 'q') + "end");
  fs::permissions(from, fs::perms(0640));
  // Five hours back, so a target that merely got the time of copying cannot pass. It is set after
  // the data is written, since writing would renew it.
  const auto old_time = fs::last_write_time(from) - std::chrono::hours(5);
  fs::last_write_time(from, old_time);

  ASSERT_FALSE(pfs::move_entry(from.wstring(), (m_there / "track.00").wstring()));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(read_file(m_there / "track.00"), std::string(200000, 'q') + "end");
  EXPECT_EQ(mode_of(m_there / "track.00"), fs::perms(0640));
  EXPECT_EQ(fs::last_write_time(m_there / "track.00"), old_time);
}

TEST_F(MoveAcrossFileSystems, NeverOverwritesAndLeavesNoPartialTarget) {
  write_file(m_here / "a", "mine");
  write_file(m_there / "a", "theirs");
  EXPECT_EQ(pfs::move_entry((m_here / "a").wstring(), (m_there / "a").wstring()).value(), EEXIST);
  EXPECT_EQ(read_file(m_here / "a"), "mine");
  EXPECT_EQ(read_file(m_there / "a"), "theirs");

  fs::create_directory(m_here / "folder");
  // Only files are copied between devices. For a folder the EXDEV of the rename is handed on, with
  // the source intact and nothing begun at the target.
  EXPECT_EQ(pfs::move_entry((m_here / "folder").wstring(), (m_there / "folder").wstring()).value(), EXDEV);
  EXPECT_TRUE(fs::is_directory(m_here / "folder"));
  EXPECT_FALSE(fs::exists(m_there / "folder"));
}

TEST_F(MoveAcrossFileSystems, SourceThatCannotBeDeletedStaysTheOnlyCopy) {
  fs::create_directory(m_here / "ro");
  write_file(m_here / "ro" / "a", "data");
  // Deleting a file needs write permission on the folder that holds it, not on the file. Mode 0555
  // therefore lets the data be read but not the source be removed.
  fs::permissions(m_here / "ro", fs::perms(0555));
  // Root may delete from a read-only folder, so under root the move runs as another user, who may
  // read the source and write the target folder but not delete from the read-only one.
  fs::permissions(m_here.path(), fs::perms(0755));
  fs::permissions(m_there, fs::perms(0777));
  fs::permissions(m_here / "ro" / "a", fs::perms(0644));
  const int error = as_unprivileged_user(
      [&] { return pfs::move_entry((m_here / "ro" / "a").wstring(), (m_there / "a").wstring()).value(); });
  EXPECT_EQ(error, EACCES);
  // Write permission comes back before the checks so that the temporary tree can be deleted even
  // if one of them fails.
  fs::permissions(m_here / "ro", fs::perms(0755));
  EXPECT_EQ(read_file(m_here / "ro" / "a"), "data");
  EXPECT_FALSE(fs::exists(m_there / "a"));
}

TEST(MakeFolders, CreatesEveryMissingParent) {
  TempDir dir;
  const auto deep = dir / "a" / "b b" / "c";
  EXPECT_FALSE(pfs::make_folders(deep.wstring()));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_FALSE(pfs::make_folders(deep.wstring()));             // already there
  EXPECT_FALSE(pfs::make_folders((deep.wstring() + L"/")));    // a trailing separator
  write_file(dir / "file", "x");
  // The last component exists but is a file, so the call must not report success just because the
  // name is taken.
  EXPECT_EQ(pfs::make_folders((dir / "file").wstring()).value(), ENOTDIR);
  EXPECT_EQ(pfs::make_folders((dir / "file" / "below").wstring()).value(), ENOTDIR);
}

TEST(FreeSpace, MatchesTheVolumeAndFailsForMissingPaths) {
  TempDir dir;
  const auto free = pfs::free_space(dir.path().wstring());
  ASSERT_TRUE(free.has_value());
  // `available` is what an unprivileged process may use; `free` can be larger, as it includes
  // blocks reserved for root.
  const auto expected = fs::space(dir.path()).available;
  // Other processes write meanwhile: allow a little drift.
  EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 64.0 * 1024 * 1024);
  EXPECT_GT(*free, 0u);
  EXPECT_EQ(pfs::free_space((dir / "missing").wstring()), std::nullopt);
}

TEST(ReplaceFile, NewAndExistingFiles) {
  TempDir dir;
  const auto path = dir / "settings.ini";
  ASSERT_FALSE(pfs::replace_file(path.wstring(), "one", platform::fs::private_file_permissions));
  EXPECT_EQ(read_file(path), "one");
  EXPECT_EQ(mode_of(path), fs::perms(0600));

  // A mode unlike the 0600 set at creation, so the check after the next replacement can tell
  // keeping the old permissions from applying new ones.
  fs::permissions(path, fs::perms(0640));
  // The explicit length of 7 (3 + 1 + 3) carries the zero byte along; without it the string would
  // end after the first "two". The same holds for the expected value.
  ASSERT_FALSE(pfs::replace_file(path.wstring(), std::string("two\0two", 7)));
  EXPECT_EQ(read_file(path), std::string("two\0two", 7));
  EXPECT_EQ(mode_of(path), fs::perms(0640));  // an existing file keeps its permissions
  ASSERT_FALSE(pfs::replace_file(path.wstring(), ""));
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(names_in(dir.path()), std::vector<fs::path>{"settings.ini"});  // no temporary files left
}

TEST(ReplaceFile, NeverWritesThroughASymbolicLink) {
  TempDir dir;
  fs::create_directory(dir / "elsewhere");
  write_file(dir / "elsewhere" / "labels.lbl", "old");
  fs::create_symlink("elsewhere/labels.lbl", dir / "labels.lbl");
  fs::create_symlink("elsewhere/missing", dir / "dangling.lbl");
  // One link leads to a file and one to nothing. Both must be refused and remain links, so neither
  // the target's data nor the link itself is replaced.
  for (const char* name : {"labels.lbl", "dangling.lbl"}) {
    EXPECT_EQ(pfs::replace_file((dir / name).wstring(), "new").value(), ELOOP) << name;
    EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
  }
  EXPECT_EQ(read_file(dir / "elsewhere" / "labels.lbl"), "old");
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "missing"));
  // Shows that no temporary file was left beside the link's target either.
  EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<fs::path>{"labels.lbl"});
}

TEST(ReplaceFile, APlantedLinkAtATemporaryNameIsNotFollowed) {
  TempDir dir;
  write_file(dir / "victim", "precious");
  // Links at the names the temporary file takes next (this process, the next counter values).
  for (int n = 0; n < 400; ++n)
    fs::create_symlink(dir / "victim", dir / (".settings.ini.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)));
  const std::error_code error = pfs::replace_file((dir / "settings.ini").wstring(), "new");
  // Either a free name was found or every attempt met a taken name: never a write into the victim.
  if (!error) EXPECT_EQ(read_file(dir / "settings.ini"), "new");
  else EXPECT_EQ(error.value(), EEXIST);
  // If one of the planted names had been opened through its link, this file would now hold "new".
  EXPECT_EQ(read_file(dir / "victim"), "precious");
}

TEST(ReplaceFile, FailureLeavesTheOldFile) {
  TempDir dir;
  EXPECT_EQ(pfs::replace_file((dir / "missing" / "f").wstring(), "x").value(), ENOENT);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::create_directory(dir / "folder");
  EXPECT_EQ(pfs::replace_file((dir / "folder").wstring(), "x").value(), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));

  // Root is not bound by permission bits, so under root the read-only folder would not stop the
  // replacement.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "ro");
    write_file(dir / "ro" / "f", "old");
    fs::permissions(dir / "ro", fs::perms(0555));
    // The folder's mode is the obstacle here: a new file cannot be put into it, whatever the
    // permissions of "f".
    EXPECT_EQ(pfs::replace_file((dir / "ro" / "f").wstring(), "new").value(), EACCES);
    fs::permissions(dir / "ro", fs::perms(0755));
    EXPECT_EQ(read_file(dir / "ro" / "f"), "old");
    EXPECT_EQ(names_in(dir / "ro"), std::vector<fs::path>{"f"});
  }
}
