// Import of received positions and labels: messages sent by one device (its Outbox) delivered into
// another device's Inbox, imported into that device's labels, and hostile messages left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/SMSStore.h"
#include "document/SmsImport.h"
#include "document/SmsMessages.h"
#include "maps/Labels.h"
#include "platform/messaging/MessageStore.h"
#include "platform/text/Text.h"
#include "tests/base/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using montaro::testing::ScopedEnv;
namespace msg = platform::messaging;

// The policy below lists this number as "+49 170 123-45-67", so the tests that accept it also rely
// on punctuation being ignored.
constexpr const wchar_t* friend_number = L"+491701234567";
constexpr const wchar_t* stranger = L"+15550100";

// Plays two devices in one process: a device is whatever folder XDG_DATA_HOME names at the moment.
// Tests put messages into this device's Inbox, call import_sms_message, which handles at most one
// message a call, and then compare its result with the labels in memory, the labels file and what
// is left in the inbox. The log is captured as well, since some tests check what it may and may
// not contain.
class SmsImportTest : public montaro::testing::LogCapture {
 protected:
  SmsImportTest() {
    set_switch(montaro::testing::log_on);
    // Saving labels does not create this folder; AFailedSaveKeepsTheMessageForTheNextImport
    // removes it to make a save fail.
    std::filesystem::create_directories(dir / "labels");
  }

  // Sends `text` from the other device and delivers what its Outbox holds into this device's Inbox
  // as a message from `from`.
  void send_and_deliver(const std::wstring& text, const std::wstring& from) {
    // Collected first and delivered only after the block: inside it XDG_DATA_HOME names the peer's
    // folder, and deliver() would open the peer's Inbox.
    std::vector<msg::Message> sent;
    {
      ScopedEnv peer{"XDG_DATA_HOME", (dir / "peer").string()};
      SMSStore peer_store;
      ASSERT_TRUE(peer_store.send(L"+490000", text));
      auto outbox = msg::Folder::open(L"SMS", L"Outbox");
      ASSERT_TRUE(outbox.has_value());
      for (const std::string& id : outbox->list()) {
        msg::Message m;
        ASSERT_TRUE(outbox->read(id, m));
        sent.push_back(m);
        // Emptied as it is read, or the next call would deliver the earlier messages a second
        // time.
        outbox->remove(id);
      }
    }
    for (msg::Message& m : sent) {
      // Turns a sent message into a received one: the sender becomes the address the test wants,
      // and the peer's recipient goes.
      m.sender = from;
      m.recipient.clear();
      deliver(m);
    }
  }

  // A message straight into this device's Inbox, after those already there.
  void deliver(msg::Message m) {
    // Messages delivered here all carry this one time, so the time does not tell them apart, yet
    // tests such as ASecondPositionMovesTheSendersLabel count on the order of delivery.
    m.time = platform::LocalTime{2026, 12, 22, 0, 0, 0, 0};
    auto inbox = msg::Folder::open(L"SMS", L"Inbox");
    ASSERT_TRUE(inbox.has_value());
    ASSERT_TRUE(inbox->add(m).has_value());
  }
  // Takes the text as it stands, without the peer's store, which suits texts that no sender of
  // ours would write.
  void deliver(const std::wstring& text, const std::wstring& from) {
    msg::Message m;
    m.sender = from;
    m.text = text;
    deliver(m);
  }

  // Entries that cannot be read are passed over, so the result can be shorter than store.count().
  std::vector<std::wstring> inbox_texts() {
    std::vector<std::wstring> texts;
    for (int i = 0; i < store.count(); ++i) {
      SMSEntryId id;
      std::wstring sender, text;
      if (store.entry_id(i, id) && store.read(id, sender, text)) texts.push_back(text);
    }
    return texts;
  }

  std::wstring labels_path() const { return platform::text::from_utf8((dir / "labels" / "labels.lbl").string()); }

  // Declared before store, so that the store is constructed with the variable already naming this
  // device's folder.
  ScopedEnv data{"XDG_DATA_HOME", (dir / "device").string()};
  SMSStore store;
  Labels labels{labels_path()};
  // The second argument is the accept-all switch; with false, only the two listed addresses count.
  document::SmsSenderPolicy policy{{L"+49 170 123-45-67", L"+4930111"}, false};
};

TEST_F(SmsImportTest, PositionFromANewSenderAddsALabelAndDeletesOnlyThatMessage) {
  // Three messages stand ahead of the position, one of them well-formed XML with a foreign root,
  // so the import has to look past them and still delete only the fourth.
  deliver(L"See you at 5", friend_number);
  deliver(L"<NotOurs/>", friend_number);
  deliver(L"call me", friend_number);
  send_and_deliver(make_position_message(8.5, 47.25), friend_number);

  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_added);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].name, friend_number);
  // A position message carries no icon, so the new label gets this one.
  EXPECT_EQ(labels[0].icon, L"default");
  EXPECT_DOUBLE_EQ(labels[0].point.longitude, 8.5);
  EXPECT_DOUBLE_EQ(labels[0].point.latitude, 47.25);
  EXPECT_EQ(inbox_texts(), (std::vector<std::wstring>{L"See you at 5", L"<NotOurs/>", L"call me"}));

  // Saved before the message went: a fresh store from the file holds the label.
  Labels reloaded(labels_path());
  ASSERT_EQ(reloaded.size(), 1);
  EXPECT_EQ(reloaded[0].name, friend_number);

  // Nothing else to import; the other messages stay.
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::nothing);
  EXPECT_EQ(store.count(), 3);

  // The log names the sender and kind, never the texts of private messages.
  const std::wstring log = log_text();
  EXPECT_NE(log.find(L"read_sms0"), std::wstring::npos);
  EXPECT_NE(log.find(L"Label added"), std::wstring::npos);
  EXPECT_EQ(log.find(L"See you at 5"), std::wstring::npos);
  EXPECT_EQ(log.find(L"call me"), std::wstring::npos);
}

TEST_F(SmsImportTest, ASecondPositionMovesTheSendersLabel) {
  // Both positions wait in the inbox before the first import. The first call makes a label named
  // after the sender; the second finds that name and moves the label to -3.75, 40.5 instead of
  // adding another.
  send_and_deliver(make_position_message(8.5, 47.25), friend_number);
  send_and_deliver(make_position_message(-3.75, 40.5), friend_number);

  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_added);
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_moved);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_DOUBLE_EQ(labels[0].point.longitude, -3.75);
  EXPECT_DOUBLE_EQ(labels[0].point.latitude, 40.5);
  EXPECT_EQ(store.count(), 0);
  Labels reloaded(labels_path());
  ASSERT_EQ(reloaded.size(), 1);
  EXPECT_DOUBLE_EQ(reloaded[0].point.latitude, 40.5);
  // Longitude comes first, then latitude, with six decimals each.
  EXPECT_NE(log_text().find(L"Coord updated-3.750000 40.500000"), std::wstring::npos);
}

TEST_F(SmsImportTest, LabelsAreImportedOneAtATimeAndAnEqualLabelIsReplaced) {
  Label hut;
  hut.point.latitude = 46.5;
  hut.point.longitude = 7.25;
  hut.name = L"Hut";
  hut.icon = L"flag";
  // The label is there already, so importing its twin leaves the size at 1. The second message
  // differs only in its name, which is enough to make it a label of its own, and the size goes to
  // 2.
  labels.append(hut);
  Label other = hut;
  other.name = L"Lift";
  send_and_deliver(make_label_message(hut), L"+4930111");
  send_and_deliver(make_label_message(other), L"+4930111");

  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_imported);
  EXPECT_EQ(labels.size(), 1);
  EXPECT_EQ(store.count(), 1);
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_imported);
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[1].name, L"Lift");
  EXPECT_EQ(store.count(), 0);
  EXPECT_EQ(Labels(labels_path()).size(), 2);
}

TEST_F(SmsImportTest, HostileMessagesAreLeftAloneAndHarmNothing) {
  Label home;
  home.name = stranger;  // a label a forged sender would move
  home.icon = L"default";
  labels.append(home);
  // Expanded, the name would be 8 times the ten letters of entity a, 80 characters, so this text
  // is small either way, unlike the 20000 letters further down.
  const std::wstring bomb =
      L"<!DOCTYPE GPSLabel [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"&b;\"/>";
  deliver(make_position_message(1, 2), stranger);  // a sender not on the list
  deliver(bomb, friend_number);
  deliver(L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"" + std::wstring(20000, L'x') + L"\"/>", friend_number);
  // 1e999 is beyond the range of a double, whose largest value is about 1.8e308.
  deliver(L"<GPSPosition Lon=\"1e999\" Lat=\"2\"/>", friend_number);

  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::nothing);
  EXPECT_EQ(store.count(), 4);
  ASSERT_EQ(labels.size(), 1);
  // The position 1, 2 came from the very number this label is named after; had it been accepted,
  // the label would have moved from 0, 0.
  EXPECT_EQ(labels[0].point.latitude, 0);
  EXPECT_EQ(labels[0].point.longitude, 0);
  const std::wstring log = log_text();
  EXPECT_EQ(log.find(L"xxxxxxxx"), std::wstring::npos);
  EXPECT_NE(log.find(L"not an accepted sender"), std::wstring::npos);
}

TEST_F(SmsImportTest, ALabelFromASenderNotOnTheListIsLeftAlone) {
  Label label;
  label.name = L"Meeting point";
  label.icon = L"default";
  label.point.latitude = 52.5;
  label.point.longitude = 13.4;
  send_and_deliver(make_label_message(label), stranger);
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::nothing);
  EXPECT_EQ(store.count(), 1) << "left in the inbox";
  EXPECT_EQ(labels.size(), 0);
  // Nothing was taken, so nothing was saved: a refused message does not even create the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "labels" / "labels.lbl"));
  EXPECT_NE(log_text().find(L"not an accepted sender"), std::wstring::npos);
  // The same message from a listed sender is taken.
  send_and_deliver(make_label_message(label), friend_number);
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_imported);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].name, L"Meeting point");
  EXPECT_EQ(inbox_texts(), std::vector<std::wstring>{make_label_message(label)}) << "the stranger's stays";
}

TEST_F(SmsImportTest, LabelsWithAPathForAnIconOrAnInvisibleNameAreLeftAlone) {
  deliver(L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"x\" Icon=\"../../../../etc/passwd\"/>", friend_number);
  deliver(L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"x\" Icon=\"/etc/shadow\"/>", friend_number);
  // The name consists of a zero-width space, a byte-order mark and a delete character, so nothing
  // is left of it once cleaned.
  deliver(L"<GPSLabel Lon=\"1\" Lat=\"2\" Name=\"&#x200B;&#xFEFF;&#x7F;\"/>", friend_number);
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::nothing);
  EXPECT_EQ(store.count(), 3);
  EXPECT_EQ(labels.size(), 0);
}

TEST_F(SmsImportTest, AcceptAllTakesEverySender) {
  deliver(make_position_message(1, 2), stranger);
  // The address list is empty, so the switch alone lets the sender in.
  EXPECT_EQ(document::import_sms_message(store, labels, document::SmsSenderPolicy({}, true)), document::SmsImportResult::label_added);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].name, stranger);
}

TEST_F(SmsImportTest, AFailedSaveKeepsTheMessageForTheNextImport) {
  // The labels file cannot be written while its folder is missing.
  std::filesystem::remove_all(dir / "labels");
  send_and_deliver(make_position_message(8.5, 47.25), friend_number);
  // The label is already in memory at this point although the file was not written; only the
  // message is certain to remain.
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::save_failed);
  EXPECT_EQ(store.count(), 1);

  std::filesystem::create_directories(dir / "labels");
  // Moved, not added: the failed attempt left its label in memory, and the retry finds it by the
  // sender's name. This is why there is one label at the end and not two.
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_moved);
  EXPECT_EQ(store.count(), 0);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(Labels(labels_path()).size(), 1);
}

TEST_F(SmsImportTest, AnUnreadableMessageIsSkipped) {
  deliver(make_position_message(1, 2), friend_number);
  auto inbox = msg::Folder::open(L"SMS", L"Inbox");
  ASSERT_TRUE(inbox.has_value());
  const std::vector<std::string> ids = inbox->list();
  // The single id is needed to name the broken file, which gets the same name with a 0 in front.
  ASSERT_EQ(ids.size(), 1u);
  // A message file that is not one (no header end), placed before the good one.
  std::ofstream(inbox->path() / ("0" + ids[0]), std::ios::binary) << "From: +491701234567";
  // The temporary stream above is closed at the end of its statement, so the broken file is
  // complete on disk before the import runs.
  EXPECT_EQ(document::import_sms_message(store, labels, policy), document::SmsImportResult::label_added);
  // The unreadable file is neither imported nor deleted, and it still counts as an entry.
  EXPECT_EQ(store.count(), 1);
}

TEST(SmsSenderPolicy, AddressesComeFromTheSettingsList) {
  const document::SmsSenderPolicy none;
  EXPECT_FALSE(none.accepts(friend_number));
  // The list has an empty entry on purpose: it must not make the empty sender in the cases below
  // acceptable.
  const document::SmsSenderPolicy policy({L"+49 (170) 123.45.67", L"", L"Car"}, false);
  struct Case {
    const wchar_t* sender;
    bool accepted;
  } cases[] = {
      {L"+491701234567", true}, {L"+49-170-1234567", true}, {L"Car", true},
      {L"car", false},          {L"+49170123456", false},   {L"", false},
  };
  // Numbers match whatever their punctuation, but in full: +49170123456 lacks the last digit and
  // is refused. A name such as Car has to match in case too.
  for (const Case& c : cases) EXPECT_EQ(policy.accepts(c.sender), c.accepted) << c.sender;
}

}  // namespace
