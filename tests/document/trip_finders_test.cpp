// The trips folders: which "*.stat" files become trips, in which order, each once, and what a card
// cannot make the program do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/TripFinders.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

namespace {

using montaro::testing::ScopedEnv;
namespace fs = std::filesystem;

// Every test runs the finder against its own temporary tree. The environment variables set here
// replace the machine's documents folder, program path and storage cards, so a test fills folders
// with touch(), calls find_trips() and compares names().
class TripFindersTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers below, so the paths are already set. Only
  // Documents gets its trips folder here; a test that needs one on a card makes it itself.
  TripFindersTest() {
    for (const fs::path& p : {docs / "My Montaro", app, card_a, card_b}) fs::create_directories(p);
  }

  // Opening the stream truncates, so touching a file that already has content would empty it.
  static void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "";
  }
  static std::wstring wide(const fs::path& p) { return platform::text::from_utf8(p.string()); }

  std::vector<std::wstring> names() const {
    std::vector<std::wstring> out;
    for (const auto& trip : trips) out.push_back(trip->file_name());
    return out;
  }

  // Members are initialised in this order and destroyed in reverse: the paths need dir, the
  // variables need the paths, and trips goes before the settings its trips were constructed with.
  montaro::testing::TempDir dir;
  fs::path docs = dir / "Documents";
  fs::path app = dir / "app";
  fs::path card_a = dir / "media" / "CARD_A";
  fs::path card_b = dir / "media" / "CARD_B";
  ScopedEnv documents{"XDG_DOCUMENTS_DIR", docs.string()};
  ScopedEnv module{"MONTARO_MODULE_PATH", (app / "montaro").string()};
  // Two cards joined by a colon; card_a stands first, and its trips are expected before those of
  // card_b.
  ScopedEnv cards{"MONTARO_STORAGE_CARDS", card_a.string() + ":" + card_b.string()};
  document::FixedTripSettings settings;
  document::Statistics trips;
};

TEST_F(TripFindersTest, TripsAreFoundInTheFoldersInOrderEachOnce) {
  touch(app / "z_app.stat");
  touch(app / "sub" / "not_found.stat");
  touch(app / "notes.txt");
  touch(docs / "My Montaro" / "b.stat");
  touch(docs / "My Montaro" / "a.stat");
  touch(docs / "My Montaro" / "old" / "not_found.stat");
  touch(docs / "elsewhere.stat");
  touch(card_a / "My Montaro" / "2025" / "deep.stat");
  touch(card_a / "My Documents" / "My Montaro" / "doc.stat");
  touch(card_b / "My Montaro" / "b_card.stat");
  touch(card_b / "Other" / "not_found.stat");

  document::find_trips(trips, settings);
  // Documents comes first, then the cards in the order of the variable, then the program's folder.
  // Within Documents the names are sorted, as b.stat was created before a.stat. Subfolders count
  // below a card's trips folder (2025/deep.stat) but not in Documents (old) or beside the program
  // (sub).
  const std::vector<std::wstring> expected = {
      wide(docs / "My Montaro" / "a.stat"),
      wide(docs / "My Montaro" / "b.stat"),
      wide(card_a / "My Documents" / "My Montaro" / "doc.stat"),
      wide(card_a / "My Montaro" / "2025" / "deep.stat"),
      wide(card_b / "My Montaro" / "b_card.stat"),
      wide(app / "z_app.stat"),
  };
  EXPECT_EQ(names(), expected);

  // A rescan loads nothing twice; a file that appeared meanwhile comes last.
  const Statistic* first = trips[0].get();
  // By name this file would sort before a.stat, so finding it at the back shows that a rescan
  // appends and does not sort the list again.
  touch(docs / "My Montaro" / "0_new.stat");
  document::find_trips(trips, settings);
  ASSERT_EQ(trips.size(), expected.size() + 1);
  // The same object, not just the same name: a rescan must leave loaded trips in place, or
  // pointers to them would dangle.
  EXPECT_EQ(trips[0].get(), first);
  EXPECT_EQ(trips.back()->file_name(), wide(docs / "My Montaro" / "0_new.stat"));
}

TEST_F(TripFindersTest, ASecondStartReloadsTheTripsTheFirstSaved) {
  fs::create_directories(card_a / "My Montaro");
  {
    // The inner scope destroys the first run's trips before the search, so whatever is found
    // afterwards can only come from the files.
    document::Statistics first_run;
    first_run.push_back(std::make_unique<Statistic>(wide(docs / "My Montaro" / "day1.stat"), settings));
    first_run.push_back(std::make_unique<Statistic>(wide(card_a / "My Montaro" / "day2.stat"), settings));
    // Only day1 is resumed. The checks at the end therefore show that the running state travels
    // through the file, and that a trip nobody resumed comes back paused.
    first_run[0]->resume();
    for (auto& trip : first_run) ASSERT_TRUE(trip->save());
  }
  document::find_trips(trips, settings);
  ASSERT_EQ(names(), (std::vector<std::wstring>{wide(docs / "My Montaro" / "day1.stat"),
                                                 wide(card_a / "My Montaro" / "day2.stat")}));
  EXPECT_FALSE(trips[0]->is_paused());
  EXPECT_TRUE(trips[1]->is_paused());
}

TEST_F(TripFindersTest, LetterCaseTellsFilesApartAndAFoundFileKeepsItsName) {
  touch(docs / "My Montaro" / "Trip.stat");
  touch(docs / "My Montaro" / "trip.stat");
  touch(docs / "My Montaro" / "UPPER.STAT");
  document::find_trips(trips, settings);
  // The order is by character code, capitals before small letters: T, U, then t. UPPER.STAT is in
  // the list because the extension matches in either case, while the name is kept as written.
  // Trip.stat and trip.stat need a file system that tells case apart.
  EXPECT_EQ(names(), (std::vector<std::wstring>{wide(docs / "My Montaro" / "Trip.stat"),
                                                 wide(docs / "My Montaro" / "UPPER.STAT"),
                                                 wide(docs / "My Montaro" / "trip.stat")}));
}

TEST_F(TripFindersTest, OneFileReachedThroughOtherWrittenFormsIsLoadedOnce) {
  touch(docs / "My Montaro" / "a.stat");
  touch(card_a / "My Montaro" / "c.stat");
  // Both trips are in the list before the search, under spellings the folder scan would not
  // produce: a placeholder with backslashes here, then a doubled slash, a dot and a step through a
  // folder "sub" that does not exist. Comparing the raw text would load each file a second time.
  trips.push_back(std::make_unique<Statistic>(L"%my_documents%\\My Montaro\\a.stat", settings));
  trips.push_back(std::make_unique<Statistic>(wide(card_a) + L"//My Montaro/./sub/../c.stat", settings));
  // The card's trips folder reached again through a link to the card.
  fs::create_symlink(card_a, dir / "media" / "LINK");
  // Replaces the fixture's card list for this test: the same card twice, once by its real path and
  // once through the link.
  ScopedEnv more_cards{"MONTARO_STORAGE_CARDS", card_a.string() + ":" + (dir / "media" / "LINK").string()};
  document::find_trips(trips, settings);
  EXPECT_EQ(trips.size(), 2u);
}

TEST_F(TripFindersTest, ALinkOutOfItsTripsFolderIsNotLoaded) {
  const fs::path secret = dir / "secret.txt";
  std::ofstream(secret, std::ios::binary) << "private";
  touch(card_a / "My Montaro" / "real.stat");
  fs::create_symlink(secret, card_a / "My Montaro" / "evil.stat");
  fs::create_symlink(card_a / "My Montaro" / "real.stat", card_a / "My Montaro" / "alias.stat");
  fs::create_directories(card_b / "My Montaro");
  // This link does lead to a trip, but one in another card's trips folder, so card_b must not
  // contribute an entry for it.
  fs::create_symlink(card_a / "My Montaro" / "real.stat", card_b / "My Montaro" / "foreign.stat");

  document::find_trips(trips, settings);
  // The link inside the folder is the trip it leads to, loaded once under its own name.
  EXPECT_EQ(names(), (std::vector<std::wstring>{wide(card_a / "My Montaro" / "real.stat")}));
  // Saving and then destroying the trips comes before the checks, so a write through a link on
  // either occasion would show up in them.
  for (auto& trip : trips) EXPECT_TRUE(trip->save());
  trips.clear();
  std::ifstream in(secret, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "private");
  EXPECT_TRUE(fs::is_symlink(card_a / "My Montaro" / "alias.stat"));
  int evil_files = 0;
  for (const auto& entry : fs::directory_iterator(card_a / "My Montaro")) {
    // rfind with position 0 matches only at the start of the name, so this counts evil.stat and
    // any other file sharing its stem.
    if (entry.path().filename().string().rfind("evil", 0) == 0) ++evil_files;
  }
  EXPECT_EQ(evil_files, 1);  // the link itself, no track beside it
}

TEST_F(TripFindersTest, ShutDownWritesOnlyChangedOrVanishedTrips) {
  const fs::path folder = docs / "My Montaro";
  {
    document::Statistics first_run;
    for (const char* name : {"kept.stat", "fed.stat", "resumed.stat", "gone.stat"}) {
      first_run.push_back(std::make_unique<Statistic>(wide(folder / name), settings));
    }
    // The files must exist and match their trips, so that the search below loads four trips with
    // nothing to save.
    for (auto& trip : first_run) ASSERT_TRUE(trip->save());
  }
  document::find_trips(trips, settings);
  ASSERT_EQ(trips.size(), 4u);
  for (auto& trip : trips) EXPECT_FALSE(trip->is_modified()) << trip->file_name();
  // Marks that a save would overwrite.
  for (const char* name : {"kept.stat", "fed.stat", "resumed.stat"}) {
    // Appended behind the loaded trips' backs, the mark is in the file but not in memory. A file
    // that still has it was not written; one that lost it was.
    std::ofstream(folder / name, std::ios::app) << "<!--mark-->";
  }
  Statistic* fed = trips[0].get();  // name order: fed, gone, kept, resumed
  ASSERT_EQ(fed->file_name(), wide(folder / "fed.stat"));
  // One update is enough to make a trip changed, even with a default point and time; for the other
  // trip, resume() alone does it.
  fed->update_values(POSITION, GPSPoint(), liba::DateTime());
  Statistic* resumed = trips[3].get();
  ASSERT_EQ(resumed->file_name(), wide(folder / "resumed.stat"));
  resumed->resume();
  // This trip is unchanged in memory, so only the missing file can make the save write it again.
  fs::remove(folder / "gone.stat");

  EXPECT_TRUE(document::save_changed_trips(trips));
  const auto marked = [&](const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}).find("mark") != std::string::npos;
  };
  EXPECT_TRUE(marked("kept.stat"));
  EXPECT_FALSE(marked("fed.stat"));
  EXPECT_FALSE(marked("resumed.stat"));
  EXPECT_TRUE(fs::exists(folder / "gone.stat"));
  for (auto& trip : trips) EXPECT_FALSE(trip->is_modified()) << trip->file_name();
}

// Normalising resolves ".." even where the folder does not exist, turns backslashes into slashes
// and drops a trailing separator. It keeps letter case, so X.stat and x.stat stay two files, and
// an empty path stays empty.
TEST(TripPaths, NormalisedFormsCompareExactly) {
  EXPECT_EQ(document::normalise_trip_path(L"/no/such/dir/../x.stat"), L"/no/such/x.stat");
  EXPECT_EQ(document::normalise_trip_path(L"\\no\\such\\x.stat\\"), L"/no/such/x.stat");
  EXPECT_NE(document::normalise_trip_path(L"/no/such/X.stat"), document::normalise_trip_path(L"/no/such/x.stat"));
  EXPECT_EQ(document::normalise_trip_path(L""), L"");
}

}  // namespace
