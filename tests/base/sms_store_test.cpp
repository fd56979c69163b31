/*
 * Runs SMSStore against real message files below a temporary XDG_DATA_HOME. The fixture writes
 * files into the inbox folder, and the tests then go from a list index to an SMSEntryId and from
 * that id to read or remove. Indices follow the current listing, so they change after a removal,
 * while an id names one message file. Sending goes the other way, into an outbox that the count
 * leaves out.
 */
#include "base/SMSStore.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "tests/support/TempDir.h"

using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

class SMSStoreTest : public ::testing::Test {
 protected:
  TempDir data;
  // Declared after data because members are initialised in order and this one needs the folder's
  // path. It is also destroyed first, so the folder outlasts the setting.
  ScopedEnv env{"XDG_DATA_HOME", data.str()};
  std::filesystem::path inbox = data / "montaro/messages/SMS/Inbox";
  std::filesystem::path outbox = data / "montaro/messages/SMS/Outbox";

  void deliver(const std::string& file, const std::string& octets) {
    std::filesystem::create_directories(inbox);
    // The unnamed stream closes at the end of the statement, so the whole message is on disk
    // before a store looks for it.
    std::ofstream(inbox / file, std::ios::binary) << octets;
  }

  std::wstring sender_of(SMSStore& store, int index) {
    SMSEntryId id;
    std::wstring sender, text;
    if (!store.entry_id(index, id) || !store.read(id, sender, text)) return L"<none>";
    return sender;
  }
};

}  // namespace

TEST_F(SMSStoreTest, AReceivedMessageIsCountedReadAndDeleted) {
  deliver("20240501-101500-00001.msg",
          "From: +491701234567\nDate: 2024-05-01 10:15:00\n\n<GPSPosition latitude=\"47.5\" longitude=\"11.2\"/>");
  SMSStore store;
  ASSERT_EQ(store.count(), 1);
  SMSEntryId id;
  ASSERT_TRUE(store.entry_id(0, id));
  std::wstring sender, text;
  liba::DateTime time;
  ASSERT_TRUE(store.read(id, sender, text, time));
  EXPECT_EQ(sender, L"+491701234567");
  EXPECT_EQ(text, L"<GPSPosition latitude=\"47.5\" longitude=\"11.2\"/>");
  EXPECT_EQ(time.to_text(), "2024 05 01 10 15 00");
  EXPECT_TRUE(store.remove(id));
  EXPECT_FALSE(std::filesystem::exists(inbox / "20240501-101500-00001.msg"));
  EXPECT_EQ(store.count(), 0);
  // The id outlives its message, and using it again reports failure.
  EXPECT_FALSE(store.remove(id));
  EXPECT_FALSE(store.read(id, sender, text));
}

TEST_F(SMSStoreTest, IndicesRunOverTheListingAndShiftAfterADelete) {
  deliver("1.msg", "From: a\n\n1");
  deliver("2.msg", "From: b\n\n2");
  deliver("3.msg", "From: c\n\n3");
  SMSStore store;
  ASSERT_EQ(store.count(), 3);
  SMSEntryId id;
  // Valid indices run from 0 to count() - 1, so with three messages both 3 and -1 are refused.
  EXPECT_FALSE(store.entry_id(3, id));
  EXPECT_FALSE(store.entry_id(-1, id));
  ASSERT_TRUE(store.entry_id(1, id));
  ASSERT_TRUE(store.remove(id));
  EXPECT_EQ(sender_of(store, 0), L"a");
  EXPECT_EQ(sender_of(store, 1), L"c");  // the later message moved down by one
  EXPECT_FALSE(store.entry_id(2, id));
  EXPECT_EQ(store.count(), 2);
}

TEST_F(SMSStoreTest, SendingWritesAWellFormedMessageIntoTheOutbox) {
  platform::FakeClock clock;
  // The store is not handed this clock, so the time must be set before send. It shows up twice, in
  // the file name and in the Date line.
  clock.set_local_time({2024, 6, 30, 8, 5, 9, 0, 0});
  SMSStore store;
  ASSERT_TRUE(store.send(L"+491707654321", L"<GPSLabel name=\"H\u00fctte\"/>"));
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(outbox)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "20240630-080509-00001.msg");
  std::ifstream in(files[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "To: +491707654321\nDate: 2024-06-30 08:05:09\n\n<GPSLabel name=\"H\xC3\xBCtte\"/>");
  EXPECT_EQ(store.count(), 0);  // sent messages do not appear in the inbox

  // A line end in the recipient would close the To line early and let "From: +1" pass as a header
  // of its own.
  for (const std::wstring bad : {L"", L"+49\nFrom: +1", L"+49\r\n"}) {
    EXPECT_FALSE(store.send(bad, L"x"));
  }
  // Still one file, so the refused sends left nothing behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outbox), {}), 1);
}

TEST_F(SMSStoreTest, ManyHugeAndBinaryMessagesDoNoHarm) {
  for (int i = 0; i < 500; ++i) {
    char name[32];
    // Padding to five digits makes name order equal number order, and digits sort before letters.
    // Index 499 is therefore 00499.msg, with huge.msg and junk.msg after it.
    std::snprintf(name, sizeof name, "%05d.msg", i);
    deliver(name, "From: " + std::to_string(i) + "\n\ntext");
  }
  deliver("huge.msg", "From: big\n\n" + std::string(1 << 20, 'x'));
  std::string binary(8192, '\0');
  // Octet values run from 0 to 250 with 10 replaced by 0, so the message has no line feed
  // anywhere.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i % 251 == 10 ? 0 : i % 251);
  deliver("junk.msg", binary);

  SMSStore store;
  ASSERT_EQ(store.count(), 502);
  EXPECT_EQ(sender_of(store, 0), L"0");
  EXPECT_EQ(sender_of(store, 499), L"499");
  std::wstring sender = L"kept", text = L"kept";
  for (const char* file : {"huge.msg", "junk.msg"}) {
    SMSEntryId id;
    // Index 500 serves both rounds: once huge.msg is removed, junk.msg moves down into its place.
    ASSERT_TRUE(store.entry_id(500, id));
    EXPECT_EQ(id.octets(), file);
    EXPECT_FALSE(store.read(id, sender, text)) << file;
    EXPECT_EQ(sender, L"kept");
    EXPECT_TRUE(store.remove(id)) << file;  // an unreadable message can still be cleared away
  }
  EXPECT_EQ(store.count(), 500);
}

TEST_F(SMSStoreTest, WithoutAUsableStoreNothingIsThere) {
  // A plain file occupies the folder's name, so no inbox or outbox can exist or be created below
  // it.
  std::ofstream(data / "montaro") << "a file where the folder should be";
  SMSStore store;
  EXPECT_EQ(store.count(), 0);
  SMSEntryId id;
  EXPECT_FALSE(store.entry_id(0, id));
  EXPECT_FALSE(store.send(L"+49", L"x"));
  std::wstring sender, text;
  id.assign("x.msg");
  EXPECT_FALSE(store.read(id, sender, text));
  EXPECT_FALSE(store.remove(id));
}
