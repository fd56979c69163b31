// The document over its trips and its SMS inbox: the first update finds the trips, views are told
// every change in registration order, a second start reloads what the first saved, and received
// positions reach the labels only from accepted senders.
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Text.h"
#include "document/Document.h"
#include "document/SmsMessages.h"
#include "platform/messaging/MessageStore.h"
#include "tests/document/ProgramFolder.h"
#include "tests/document/RecordingView.h"
#include "tests/support/FileContents.h"
#include "tests/support/SkinFakes.h"

using montaro::testing::FakeSkinHost;
using montaro::testing::ProgramFolder;
using montaro::testing::ScopedEnv;
using montaro::testing::write_file;

namespace {

using RecordingView = montaro::testing::RecordingView<Document>;

namespace fs = std::filesystem;


// Each test drives a Document built on its own program folder, and the views write what they are
// told into the one shared log, so the order of its entries is the order of the calls. The
// constructor makes the two trip folders before a Document exists. Trips go from files to
// statistics() through update(), and back to files when the Document is destroyed. Received
// messages go from the inbox to labels() through import_sms_labels().
class DocumentTripsTest : public ::testing::Test {
 protected:
  DocumentTripsTest() {
    fs::create_directories(program / "Documents" / "My Montaro");
    fs::create_directories(program / "card" / "My Montaro");
  }
  fs::path trips_folder() const { return program / "Documents" / "My Montaro"; }
  static std::wstring wide(const fs::path& p) { return ProgramFolder::wide(p); }

  // Declaration order matters: documents takes its value from program, so program has to be
  // initialised first.
  ProgramFolder program;
  ScopedEnv documents{"XDG_DOCUMENTS_DIR", (program / "Documents").string()};
  FakeSkinHost host;
  std::vector<std::string> log;
};

// Exit predicate for the death test: a child killed by a signal gives false, because WIFEXITED
// does not hold then.
bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

TEST_F(DocumentTripsTest, TheFirstUpdateFindsTheTripsAndASecondStartReloadsThem) {
  write_file(program / "app.stat", "");
  write_file(program / "card" / "My Montaro" / "card.stat", "");
  {
    Document document(host);
    RecordingView a("a", log);
    RecordingView b("b", log);
    // The key list is a pointer that stays null until the first update, so a caller has to check
    // it before using front().
    EXPECT_EQ(document.current_value_keys(), nullptr);
    document.update(Hint::all());
    EXPECT_EQ(log, (std::vector<std::string>{"a:ASWTPL", "b:ASWTPL"}));
    ASSERT_NE(document.current_value_keys(), nullptr);
    EXPECT_EQ(document.current_value_keys()->front(), L"ValueCaloriesSkiing");
    ASSERT_EQ(document.statistics().size(), 2u);
    // The trip in the card folder comes before the one in the program folder; the second start
    // below finds the one in trips_folder() at index 0.
    EXPECT_EQ(document.statistics()[0]->file_name(), wide(program / "card" / "My Montaro" / "card.stat"));
    EXPECT_EQ(document.statistics()[1]->file_name(), wide(program / "app.stat"));
    EXPECT_EQ(document.current_statistic(), nullptr);  // no trip is current until one is selected

    // A trip made by the user, recording.
    document.statistics().push_back(std::make_unique<Statistic>(wide(trips_folder() / "new.stat"), document.trip_settings()));
    // The reference is to the heap object, not to the container's slot, so it stays valid if the
    // container grows.
    Statistic& trip = *document.statistics().back();
    trip.resume();
    GPSPoint p;
    p.latitude = 45;
    p.longitude = 7;
    p.speed = 5;
    trip.process_point(POSITION, p, liba::DateTime());
    // Cleared so that the expected list below holds only what the next update and the selection
    // cause.
    log.clear();
    Hint statistics;
    statistics.statistics = true;
    document.update(statistics);  // the new file is not there yet, and nothing is loaded twice
    EXPECT_EQ(document.statistics().size(), 3u);
    // Index 2 is the trip pushed after the two found ones. Selecting it sends the views a second
    // round of entries, this time without S.
    document.select_statistic(2);
    EXPECT_EQ(document.current_point(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:S", "b:S", "a:WTP", "b:WTP"}));
  }
  // Shut-down wrote the changed trip.
  ASSERT_TRUE(fs::exists(trips_folder() / "new.stat"));
  // The first document went out of scope at the brace above, which is what saves the trip; built
  // any earlier, this one would not find new.stat.
  Document again(host);
  again.update(Hint::all());
  ASSERT_EQ(again.statistics().size(), 3u);
  EXPECT_EQ(again.statistics()[0]->file_name(), wide(trips_folder() / "new.stat"));
  EXPECT_FALSE(again.statistics()[0]->is_paused());
  EXPECT_EQ(again.statistics()[0]->record_count(), 1);
}

TEST_F(DocumentTripsTest, ReceivedPositionsComeOnlyFromAcceptedSenders) {
  Document document(host);
  RecordingView a("a", log);
  // The setting is one text in which the separator ends an address. The number is stored without
  // spaces, while the peer's message below has them, so the match must not depend on spacing.
  document.settings()[L"SMS"][L"Address"].set(std::wstring(L"+491701234567") + std::wstring(liba::address_separator));
  auto inbox = platform::messaging::Folder::open(L"SMS", L"Inbox");
  ASSERT_TRUE(inbox.has_value());
  platform::messaging::Message stranger{L"+15550100", L"", std::nullopt, make_position_message(1, 2)};
  platform::messaging::Message peer{L"+49 170 1234567", L"", std::nullopt, make_position_message(8.5, 47.25)};
  // The refused message is one second older and is added first, so the import has to get past it
  // to reach the peer's.
  stranger.time = platform::LocalTime{2026, 1, 1, 0, 0, 0, 0};
  peer.time = platform::LocalTime{2026, 1, 1, 0, 0, 1, 0};
  ASSERT_TRUE(inbox->add(stranger).has_value());
  ASSERT_TRUE(inbox->add(peer).has_value());

  document.import_sms_labels();
  ASSERT_EQ(document.labels().size(), 1);
  // The label takes the sender as written in the message, spaces included, not the form stored in
  // the settings.
  EXPECT_EQ(document.labels()[0].name, L"+49 170 1234567");
  EXPECT_EQ(document.sms_store().count(), 1);  // the stranger's message stays
  document.import_sms_labels();                 // nothing more: the labels hint all the same
  EXPECT_EQ(log, (std::vector<std::string>{"a:L", "a:L"}));

  // The same Document takes the stranger's message on its next import, so the setting has to be
  // read again after construction.
  document.settings()[L"SMS"][L"AcceptAll"].set(true);
  document.import_sms_labels();
  EXPECT_EQ(document.labels().size(), 2);
  EXPECT_EQ(document.sms_store().count(), 0);
}

TEST_F(DocumentTripsTest, AnActivityThatIsNoneOfTheSevenIsFatal) {
  // In this style the child process runs the test again from its start instead of going on from a
  // fork, so the fixture is built anew there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The predicate takes any nonzero exit code, and the text is a pattern searched for in what the
  // child writes to stderr.
  EXPECT_EXIT(
      {
        Document document(host);
        document.settings()[L"Statistic"][L"Activity"].set(std::wstring(L"skiing"));  // case counts
        Hint activity;
        activity.activity = true;
        document.update(activity);
      },
      failed, "Gluck: Unknown activity @ Document::values");
}

}  // namespace
