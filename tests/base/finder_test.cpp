/*
 * Checks the folder search, its wildcard masks and the listing of storage cards. A search walks a
 * folder and hands each hit to on_file or on_folder, whose result says whether to go on at that
 * level. Most tests build a small tree, run a search with a Recorder or a FilesCollector and
 * compare the whole list, so order and omissions count as much as the hits. The cases with links,
 * mounts and odd names show what the walk must leave out.
 */
#include "base/Finder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/File.h"
#include "base/Path.h"
#include "tests/support/TempDir.h"

using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

// Records every callback as "F <path>" or "D <path>", relative to `root`, and can stop at one.
class Recorder : public os::Finder {
 public:
  // The root is cut off the recorded paths, because the temporary folder's name is of no interest
  // to the expected lists.
  explicit Recorder(std::wstring root) : m_root(std::move(root)) {}
  bool on_file(const std::wstring& path) override { return record(L"F ", path); }
  bool on_folder(const std::wstring& path) override { return record(L"D ", path); }
  std::vector<std::wstring> events;
  std::wstring stop_at;

 private:
  bool record(const wchar_t* kind, const std::wstring& path) {
    // A path outside the root is marked with "?", so a search that strays shows up in the
    // comparison.
    const std::wstring shown = path.starts_with(m_root) ? path.substr(m_root.size()) : L"?" + path;
    events.push_back(kind + shown);
    // The event is stored before the answer is given, so the one that stops the search is itself
    // in the list.
    return events.back() != stop_at;
  }
  std::wstring m_root;
};

}  // namespace

TEST(Finder, FilesBeforeFoldersRecursively) {
  TempDir dir;
  const auto trips = dir / "Storage Card" / "My Documents" / "My Montaro";
  touch(trips / "Trips" / "a.stat");
  touch(trips / "Trips" / "Old" / "b.STAT");
  touch(trips / "z.stat");
  touch(trips / "b.stat");
  touch(trips / "notes.txt");
  touch(trips / "stat");
  fs::create_directory(trips / "Empty");
  Recorder finder(trips.wstring());
  // The file mask doesn't apply to folders, so Empty is reported although it holds no match.
  // notes.txt and the file named just "stat" don't fit the mask.
  EXPECT_TRUE(finder.search(trips.wstring(), L"*.stat", L"*", true));
  const std::vector<std::wstring> expected = {
      L"F /b.stat", L"F /z.stat",                       // the folder's files, sorted
      L"D /Empty",
      L"D /Trips", L"F /Trips/a.stat",                  // reported, then searched
      L"D /Trips/Old", L"F /Trips/Old/b.STAT",          // masks ignore letter case
  };
  EXPECT_EQ(finder.events, expected);
}

TEST(Finder, NotRecursiveStaysInTheFolder) {
  TempDir dir;
  touch(dir / "a.stat");
  touch(dir / "sub" / "b.stat");
  Recorder finder(dir.path().wstring());
  finder.search(dir.path().wstring(), L"*.stat", L"*", false);
  // The sub-folder is still reported; only its contents are left out.
  EXPECT_EQ(finder.events, (std::vector<std::wstring>{L"F /a.stat", L"D /sub"}));
}

TEST(Finder, FalseFromACallbackEndsOnlyThatFolder) {
  TempDir dir;
  touch(dir / "a" / "1.stat");
  touch(dir / "a" / "2.stat");
  touch(dir / "a" / "inner" / "3.stat");
  touch(dir / "b" / "4.stat");
  touch(dir / "top.stat");
  {
    // A file callback that says stop skips the rest of that folder, its sub-folders included...
    Recorder finder(dir.path().wstring());
    // Stopping at 1.stat loses 2.stat and inner, but b belongs to the level above and is still
    // searched.
    finder.stop_at = L"F /a/1.stat";
    finder.search(dir.path().wstring(), L"*.stat", L"*", true);
    EXPECT_EQ(finder.events, (std::vector<std::wstring>{L"F /top.stat", L"D /a", L"F /a/1.stat", L"D /b",
                                                        L"F /b/4.stat"}));
  }
  {
    // ...a folder callback that says stop skips that folder and the later ones of its level.
    Recorder finder(dir.path().wstring());
    // The files of a come before its folders, so both are already reported when inner stops the
    // search there.
    finder.stop_at = L"D /a/inner";
    finder.search(dir.path().wstring(), L"*.stat", L"*", true);
    EXPECT_EQ(finder.events, (std::vector<std::wstring>{L"F /top.stat", L"D /a", L"F /a/1.stat", L"F /a/2.stat",
                                                        L"D /a/inner", L"D /b", L"F /b/4.stat"}));
  }
  {
    Recorder finder(dir.path().wstring());
    finder.stop_at = L"F /top.stat";  // at the top: the folders are not visited at all
    finder.search(dir.path().wstring(), L"*.stat", L"*", true);
    EXPECT_EQ(finder.events, (std::vector<std::wstring>{L"F /top.stat"}));
  }
}

TEST(Finder, SymbolicLinksNeverLeadIntoFolders) {
  TempDir dir;
  touch(dir / "real" / "inside.stat");
  touch(dir / "top.stat");
  fs::create_directory_symlink("..", dir / "real" / "up");          // a loop back to the top
  fs::create_directory_symlink(dir / "real", dir / "again");         // the same folder twice
  fs::create_symlink("top.stat", dir / "linked.stat");               // a link to a file is a file
  fs::create_symlink("nowhere.stat", dir / "dangling.stat");
  fs::create_symlink("loop2.stat", dir / "loop1.stat");
  fs::create_symlink("loop1.stat", dir / "loop2.stat");
  ASSERT_EQ(::mkfifo((dir / "pipe.stat").c_str(), 0600), 0);            // would block whoever opened it
  Recorder finder(dir.path().wstring());
  // The mask "*" fits all the names, so what is missing from the list was left out for its kind.
  // The links up and again are not even reported as folders, and the broken and circular links and
  // the pipe are skipped too.
  finder.search(dir.path().wstring(), L"*", L"*", true);
  EXPECT_EQ(finder.events, (std::vector<std::wstring>{L"F /linked.stat", L"F /top.stat", L"D /real",
                                                      L"F /real/inside.stat"}));
}

TEST(Finder, BindMountOfAParentIsNotEnteredAgain) {
  TempDir dir;
  touch(dir / "a" / "f.stat");
  fs::create_directory(dir / "a" / "mirror");
  const std::string source = (dir / "a").string();
  const std::string target = (dir / "a" / "mirror").string();
  // A bind mount is no symbolic link, so it has to be recognised in another way. Entering mirror
  // would report f.stat a second time.
  if (std::system(("mount --bind '" + source + "' '" + target + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "bind mounts need privileges";
  }
  Recorder finder(dir.path().wstring());
  finder.search(dir.path().wstring(), L"*.stat", L"*", true);
  // A mount point can't be removed, so this has to run before dir is cleaned up. An ASSERT between
  // mount and umount could return early and leave the mount behind.
  std::system(("umount '" + target + "'").c_str());
  EXPECT_EQ(finder.events, (std::vector<std::wstring>{L"D /a", L"F /a/f.stat", L"D /a/mirror"}));
}

TEST(Finder, NamesWithABackslashAreLeftOut) {
  TempDir dir;
  // Since paths here may use backslashes as separators, this name would read as two folders up and
  // lead to the victim.stat at the top, outside the card.
  touch(dir / "card" / "My Montaro" / "..\\..\\victim.stat");  // one file name on the card
  touch(dir / "card" / "My Montaro" / "ride.stat");
  touch(dir / "victim.stat");
  os::FilesCollector collector;
  collector.search((dir / "card" / "My Montaro").wstring(), L"*.stat", L"*", true);
  EXPECT_EQ(collector.files(), std::vector<std::wstring>{(dir / "card" / "My Montaro" / "ride.stat").wstring()});
}

TEST(Finder, MissingFolderAndMacroPaths) {
  TempDir dir;
  touch(dir / "skins" / "Blue" / "blue.skin");
  ScopedEnv hook("MONTARO_MODULE_PATH", (dir / "montaro").string());
  os::FilesCollector collector;
  EXPECT_TRUE(collector.search(L"%app_path%\\skins", L"*.skin", L"*", true));
  // The collected paths are already expanded, with the macro replaced and forward slashes.
  EXPECT_EQ(collector.files(), std::vector<std::wstring>{(dir / "skins" / "Blue" / "blue.skin").wstring()});

  os::FilesCollector none;
  // A missing folder and a search without hits both return true, so only the collected list tells
  // whether something was found.
  EXPECT_TRUE(none.search(L"%app_path%/missing", L"*", L"*", true));
  EXPECT_TRUE(none.search(L"%app_path%/skins", L"find.nothing", L"*", true));
  EXPECT_TRUE(none.files().empty());
}

TEST(Finder, WildcardMasks) {
  // "*.*" also fits names without a dot, while "?" needs exactly one character. For "abcbc" and
  // "a*bc" the star must be tried again: ending it at the first "bc" leaves "bc" over, so it has
  // to take that in and match the last one. Letter case is ignored beyond ASCII as well.
  struct Case {
    const wchar_t* name;
    const wchar_t* mask;
    bool matches;
  } cases[] = {
      {L"x.stat", L"*.stat", true},     {L"x.stat", L"*.STAT", true},    {L"X.Stat", L"*.stat", true},
      {L"x.stat~", L"*.stat", false},   {L"stat", L"*.stat", false},     {L".stat", L"*.stat", true},
      {L"README", L"*.*", true},        {L"a.b.c", L"*.*", true},        {L"README", L"*", true},
      {L"", L"*", true},                {L"", L"?", false},              {L"ab", L"a?", true},
      {L"a", L"a?", false},             {L"english.lng", L"*.lng", true}, {L"a.lng.bak", L"*.lng", false},
      {L"aXbXc", L"a*b*c", true},       {L"abcbc", L"a*bc", true},        {L"ab", L"a*b*c", false},
      {L"\u00c9t\u00e9.lng", L"\u00e9T\u00c9.*", true},                   {L"x", L"find.nothing", false},
      {L"*x", L"*", true},              {L"a*b", L"a*", true},            {L"a?", L"a*?", true},  // wildcards in names
  };
  for (const Case& c : cases) EXPECT_EQ(os::matches_mask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(StorageCardsEnumeration, NamesInOrderUntilTheFinderStops) {
  TempDir dir;
  touch(dir / "SD" / "My Montaro" / "ride.stat");
  touch(dir / "Storage Card" / "My Documents" / "My Montaro" / "2024" / "old.stat");
  ScopedEnv user("USER", "montaro-test-user-without-media");
  // The colon separates the cards, and their order here is the order of the reports, although SD
  // was created first and sorts first.
  ScopedEnv cards("MONTARO_STORAGE_CARDS", (dir / "Storage Card").string() + ":" + (dir / "SD").string());

  // As the trip search does: each card's trips folders, through the card's root.
  class CardTrips : public os::Finder {
   public:
    bool on_folder(const std::wstring& card) override {
      names.push_back(card);
      // The callback gets a card's name, not a path, so the root has to be looked up before
      // searching.
      const std::wstring root = os::storage_card_root(card);
      // One collector serves all the searches, so its list grows from card to card. A folder that
      // a card doesn't have adds nothing.
      trips.search(liba::join_path(root, L"My Documents\\My Montaro"), L"*.stat", L"*", true);
      trips.search(liba::join_path(root, L"My Montaro"), L"*.stat", L"*", true);
      // With max_cards = 1 the first card gives 1 < 1, which is false, so SD is not reported.
      return names.size() < max_cards;
    }
    std::vector<std::wstring> names;
    os::FilesCollector trips;
    std::size_t max_cards = 10;
  } finder;
  EXPECT_TRUE(os::enumerate_storage_cards(finder));
  EXPECT_EQ(finder.names, (std::vector<std::wstring>{L"Storage Card", L"SD"}));
  EXPECT_EQ(finder.trips.files(),
            (std::vector<std::wstring>{(dir / "Storage Card" / "My Documents" / "My Montaro" / "2024" / "old.stat").wstring(),
                                       (dir / "SD" / "My Montaro" / "ride.stat").wstring()}));

  CardTrips first_only;
  first_only.max_cards = 1;
  os::enumerate_storage_cards(first_only);
  EXPECT_EQ(first_only.names, std::vector<std::wstring>{L"Storage Card"});
}
