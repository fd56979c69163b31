// Sending positions by SMS in the running program on every device kind: "menuSendPosition" opens
// the SMS dialog, a number is typed into its last row or picked in the contact picker, a period is
// chosen, and OK, "btnSend" or Cancel decide what is stored and sent; "menuCancelSendPosition"
// stops the periodic sending. Received positions and labels from accepted senders become labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/DialogContacts.h"
#include "app/DialogSendSMS.h"
#include "app/MainForm.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/SmsMessages.h"
#include "maps/LabelDialogs.h"
#include "platform/messaging/MessageStore.h"
#include "tests/app/AddressBook.h"
#include "tests/app/AppDriver.h"
#include "tests/app/Outbox.h"
#include "tests/app/FakeReceiver.h"
#include "tests/support/FileContents.h"
#include "tests/support/Golden.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
namespace pm = platform::messaging;

// Joins the numbers in the "Address" setting. The form the program stores has one after each
// number and one more to close the list, so two numbers read
// +4100|*separator*|+4200|*separator*||*separator*|. A hand-edited value may lack the trailing
// ones and still loads.
const std::wstring separator(liba::address_separator);

// Drives the whole program through `app`. `sms`, `dialog` and `translated` reach into the live
// program, so the tests call them inside `app.ui`; `setting`, `rows` and `remove_enabled` make
// that call themselves and return copies, which can be compared outside it.
class SmsTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  SmsTest() : app(GetParam().config) {}
  // A failed ASSERT leaves the test halfway, perhaps with a dialog open, so the program is ended
  // here if it still runs. The body runs before the members are destroyed, which keeps the
  // receiver's port alive until the program has exited.
  ~SmsTest() override {
    if (app.running()) {
      app.command(L"menuExit");
      app.wait_exit();
    }
  }

  bool touch() const { return !GetParam().config.is_smartphone(); }

  // The port in the registry and the receiver behind it must both be there before the program
  // starts, and both must name the same port and speed.
  void start_with_receiver() {
    app.write_registry(L"COM0:", 9600);
    receiver = std::make_unique<FakeReceiver>(L"COM0:", 9600);
    receiver->set_speed_knots(5);
    ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  }
  // Waits until a fix with a position has come through the filter.
  void wait_for_position() {
    // The text awaited is that of 5 knots, 5 * 1852 / 3600 = 2.57 m/s, the speed
    // `start_with_receiver` gives the receiver. Change both together, or the wait below fails.
    const std::wstring speed = app.ui([] { return Document::instance()->format_speed(5 * 1852.0 / 3600.0, 1); });
    ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == speed; }));
  }
  static SettingNode& sms(const wchar_t* name) { return Document::instance()->settings()[L"SMS"][name]; }
  std::wstring setting(const wchar_t* name) {
    return app.ui([name] { return sms(name).value(); });
  }
  // The settings file's text, whichever encoding the store wrote it in.
  std::wstring settings_file() const {
    // A file that does not exist yet reads as empty text, not as a failure.
    const fs::path file = app.folder() / "settings.ini";
    const std::string octets = fs::exists(file) ? read_file(file) : std::string();
    // The bytes FF FE are the UTF-16LE byte order mark; they are cut off before decoding so that
    // they don't become a character of the text. Without the mark the bytes are taken as UTF-8.
    if (octets.size() >= 2 && octets[0] == '\xff' && octets[1] == '\xfe') return platform::text::from_utf16le(octets.substr(2));
    return platform::text::from_utf8(octets);
  }
  static std::wstring translated(const wchar_t* key) { return Document::instance()->translator().translate_text(key); }

  // Null when no "SendSMS" form is found. `rows` checks for that; `edit_row` does not and needs
  // the dialog open.
  app::DialogSendSMS* dialog() { return dynamic_cast<app::DialogSendSMS*>(AppDriver::form_named(L"SendSMS")); }
  std::vector<std::wstring> rows() {
    // An empty vector means there is no dialog. An open dialog without numbers gives one empty
    // string, the row for adding a number.
    return app.ui([&] { return dialog() ? dialog()->address_list().items : std::vector<std::wstring>{}; });
  }
  bool remove_enabled() {
    // False also when the button is not found, not only when it is disabled.
    return app.ui([] {
      skinner::Control* c = AppDriver::find_control(L"SendSMS", L"btnRemove");
      return c && c->is_enabled();
    });
  }
  void type(const std::wstring& text) {
    app.ui([&] { app.driver().type(text); });
    app.ui([] {});
  }
  // Edits row `row` of the address list as the device's user does (a tap on a touch screen, the
  // row selected and Enter on the keys-only device) and types `text` over what it held.
  void edit_row(std::int32_t row, const std::wstring& text) {
    if (touch()) {
      app.ui([&] {
        app::DialogSendSMS::AddressList& list = dialog()->address_list();
        const std::int32_t h = list.row_height(row);
        // Aims at the middle of the row, in the window's coordinates: with rows 20 high, the top
        // row 0 and `row` 2, y is 2 * 20 + 10 = 50 below the list's upper edge. This holds only
        // for a row that is in view and when the rows above it have the same height.
        const skinner::Point p =
            list.painter().position() + skinner::Point{list.painter().size().x / 2, (row - list.get_top_row()) * h + h / 2};
        app.driver().tap(pw::client_to_screen(dialog()->window(), p));
      });
      app.ui([] {});
    } else {
      app.ui([&] {
        app::DialogSendSMS::AddressList& list = dialog()->address_list();
        // The Enter key below goes to the control with the focus, so the list must have it first.
        list.set_focus();
        list.set_selected(row);
      });
      app.key(pw::vk::enter);
    }
    // Checked before typing, because without an open editor the keys would go to some other
    // control. A failure here returns from `edit_row` with nothing typed.
    ASSERT_TRUE(app.ui([&] {
      app::DialogSendSMS::AddressList& list = dialog()->address_list();
      return list.editor() != nullptr && list.editor() == list.editor_control();
    })) << "the row is edited in place";
    // Typing an empty string presses no key and would leave the old number in place, so emptying a
    // row takes a Backspace.
    if (text.empty())
      app.key(pw::vk::backspace);  // the whole text is selected
    else
      type(text);
    // Enter ends the edit, and only then does the list decide about the text: a number is kept, an
    // emptied row is dropped, and text with a separator is refused.
    app.key(pw::vk::enter);
  }

  // The sending entry "menuMenu" offers (only one of the two is there).
  std::wstring send_entry() {
    // Stays empty when the menu has neither entry. The loop goes on after a hit so that a second
    // entry is noticed.
    std::wstring found;
    for (const std::wstring& entry : app.menu_entries(L"menuMenu"))
      if (entry == L"menuSendPosition" || entry == L"menuCancelSendPosition") {
        EXPECT_TRUE(found.empty()) << "both sending entries";
        found = entry;
      }
    return found;
  }

  std::vector<pm::Message> outbox() const { return sent_messages(); }

  AppDriver app;
  // Null in the tests that start the program without a receiver.
  std::unique_ptr<FakeReceiver> receiver;
};

TEST_P(SmsTest, ATypedNumberWithAMinutePeriodGetsOnePositionAMinuteLaterAndCancelStopsIt) {
  start_with_receiver();
  EXPECT_EQ(send_entry(), L"menuSendPosition");
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  EXPECT_TRUE(app.visible(L"SendSMS", L"cmbPeriod"));
  EXPECT_TRUE(app.visible(L"SendSMS", L"labSendPosition"));
  EXPECT_EQ(app.selected_item(L"SendSMS", L"cmbPeriod"), app.ui([] { return translated(L"SEND_PERIOD_NEVER"); }));
  EXPECT_EQ(rows(), std::vector<std::wstring>{L""}) << "only the row to add a number";
  EXPECT_FALSE(remove_enabled());

  edit_row(0, L"+41791234567");
  // Filling the last row turns it into a number and puts a new empty row below it.
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+41791234567", L""}));
  ASSERT_TRUE(app.select_item(L"SendSMS", L"cmbPeriod", app.ui([] { return translated(L"SEND_PERIOD_1_MIN"); })));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  // The period is stored in seconds, so the one-minute entry gives 60, and "never" is 0.
  EXPECT_EQ(setting(L"Period"), L"60");
  EXPECT_EQ(setting(L"Address"), L"+41791234567" + separator + separator);
  // Read while the program still runs: OK must have written the file itself, not left it to the
  // exit.
  const std::wstring file = settings_file();
  EXPECT_NE(file.find(L"<Period value=\"60\" />"), std::wstring::npos) << platform::text::to_utf8(file);
  EXPECT_NE(file.find(L"<Address value=\"+41791234567" + separator + separator + L"\" />"), std::wstring::npos);
  EXPECT_EQ(send_entry(), L"menuCancelSendPosition");

  // There is nothing to send without a position, so the minute is counted only once one has
  // arrived.
  wait_for_position();
  // In milliseconds: one second past the first period of 60 s and well short of the second at 120
  // s, so exactly one message is due.
  app.advance(61000);
  std::vector<pm::Message> sent = outbox();
  ASSERT_EQ(sent.size(), 1u) << "one position message after a minute";
  EXPECT_EQ(sent[0].recipient, L"+41791234567");
  // Neither value can be a coordinate. The test asks only whether the text parses as a position,
  // not which position it holds.
  double longitude = 1000, latitude = 1000;
  EXPECT_TRUE(parse_position_message(longitude, latitude, sent[0].text)) << platform::text::to_utf8(sent[0].text);

  app.command(L"menuCancelSendPosition");
  EXPECT_EQ(setting(L"Period"), L"0");
  EXPECT_NE(settings_file().find(L"<Period value=\"0\" />"), std::wstring::npos);
  EXPECT_EQ(send_entry(), L"menuSendPosition");
  // Long enough for two more one-minute periods, so a timer still sending would show in the count.
  app.advance(125000);
  EXPECT_EQ(outbox().size(), 1u) << "nothing more once sending is off";
}

TEST_P(SmsTest, ANumberPickedFromTheContactsIsSentToAtOnceBySend) {
  // Comes first because `std::ofstream` creates no folders, and the extra card below is written
  // into the contacts folder this call leaves behind.
  write_address_book(app.folder() / "data");
  // A card whose number holds the list's separator: stored, it would split into other numbers.
  std::ofstream(app.folder() / "data" / "montaro" / "contacts" / "zz.vcf", std::ios::binary)
      << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zz;Hostile\r\nTEL;TYPE=CELL:+41|*separator*|+4190\r\nEND:VCARD\r\n";
  start_with_receiver();
  wait_for_position();
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  app.click(L"btnContacts");
  ASSERT_TRUE(app.wait_form(L"Contacts"));
  const std::vector<std::wstring> shown = app.ui([] {
    std::vector<std::wstring> out;
    auto* picker = dynamic_cast<app::DialogContacts*>(AppDriver::form_named(L"Contacts"));
    // Without a picker the loop does not run, and the comparison below fails on an empty list
    // instead of crashing on a null pointer.
    for (std::int32_t i = 0; picker && i < picker->contacts().count(); ++i)
      out.push_back(app::ControlContactGrid::row_text(picker->contacts().contact_at(i)));
    return out;
  });
  // A row is the name, a space and the mobile number. Zoe Desk has no mobile number, so her row
  // ends with the space.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Brown, Anna +41 79 222 22 22", L"Desk, Zoe ", L"Müller, Jürg +49 170 1111111",
                                              L"Zz, Hostile +41|*separator*|+4190"}));
  // Enter without a selection selects the top row; Down moves to the next.
  app.key(pw::vk::enter);
  // Enter selected row 0, and the two Downs lead over row 1 to row 2, Jürg Müller.
  app.key(pw::vk::down);
  app.key(pw::vk::down);
  EXPECT_EQ(app.ui([] { return dynamic_cast<app::DialogContacts*>(AppDriver::form_named(L"Contacts"))->grid().get_selected(); }), 2);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+49 170 1111111", L""}));
  EXPECT_TRUE(remove_enabled()) << "the picked number is selected";

  // Picks that add nothing.
  struct Pick {
    const char* what;
    std::int32_t row;
    const wchar_t* button;
  };
  // The rows are those of the list above. Row 0 has a good number, so only the Cancel button keeps
  // it out; rows 1 and 3 are confirmed with OK and must be turned down for what they hold.
  const Pick nothing_added[] = {
      {"a contact without a mobile number", 1, L"btnOk"},
      {"the picker cancelled", 0, L"btnCancel"},
      {"a number holding the separator", 3, L"btnOk"},
  };
  for (const Pick& pick : nothing_added) {
    SCOPED_TRACE(pick.what);
    app.click(L"btnContacts");
    ASSERT_TRUE(app.wait_form(L"Contacts"));
    app.ui([&] { dynamic_cast<app::DialogContacts*>(AppDriver::form_named(L"Contacts"))->grid().set_selected(pick.row); });
    app.click(pick.button);
    ASSERT_TRUE(app.wait_form(L"SendSMS"));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+49 170 1111111", L""}));
  }

  app.click(L"btnSend");
  ASSERT_TRUE(app.wait_form(L"Main"));
  // No time is advanced after the click, so this message comes from the button and not from the
  // timer.
  std::vector<pm::Message> sent = outbox();
  ASSERT_EQ(sent.size(), 1u) << "sent at once";
  EXPECT_EQ(sent[0].recipient, L"+49 170 1111111");
  EXPECT_EQ(setting(L"Address"), L"+49 170 1111111" + separator + separator);
  EXPECT_EQ(setting(L"Period"), L"0") << "the period stays never";
  app.advance(125000);
  EXPECT_EQ(outbox().size(), 1u) << "no periodic sending";
}

// Changes both the numbers and the period in the dialog before cancelling, so either one leaking
// into the settings, the file or the timer would show.
TEST_P(SmsTest, CancelAfterEditsLeavesTheSettingsAndTheirFileAsTheyWere) {
  start_with_receiver();
  wait_for_position();
  app.ui([] {
    sms(L"Period").set(300);
    // Edited by hand: the last number has no separator after it.
    sms(L"Address").set(L"+4100" + separator + L"+4200");
    EXPECT_TRUE(Document::instance()->settings().save());
  });
  // Taken after the save above, so any difference later comes from the dialog.
  const std::wstring file_before = settings_file();
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4100", L"+4200", L""}));
  EXPECT_EQ(app.selected_item(L"SendSMS", L"cmbPeriod"), app.ui([] { return translated(L"SEND_PERIOD_5_MIN"); }));

  // A separator typed into a number is refused; an emptied row goes; a new number is added.
  edit_row(2, L"+43" + separator + L"44");
  // The refused text leaves the row for adding as it was. Stored, it would come back as two
  // numbers, +43 and 44.
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4100", L"+4200", L""}));
  edit_row(0, L"");
  // Dropping row 0 moves +4200 up to row 0 and the row for adding to row 1, which is why the next
  // edit goes to row 1.
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4200", L""}));
  edit_row(1, L"+4500");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4200", L"+4500", L""}));
  // The row for adding can be selected like the others, but there is nothing in it to remove.
  app.ui([] { dynamic_cast<app::DialogSendSMS*>(AppDriver::form_named(L"SendSMS"))->address_list().set_selected(2); });
  EXPECT_FALSE(remove_enabled()) << "the last row is no number";
  app.ui([] { dynamic_cast<app::DialogSendSMS*>(AppDriver::form_named(L"SendSMS"))->address_list().set_selected(0); });
  ASSERT_TRUE(remove_enabled());
  app.click(L"btnRemove");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4500", L""}));
  ASSERT_TRUE(app.select_item(L"SendSMS", L"cmbPeriod", app.ui([] { return translated(L"SEND_PERIOD_1_MIN"); })));

  app.click(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(setting(L"Period"), L"300");
  EXPECT_EQ(setting(L"Address"), L"+4100" + separator + L"+4200");
  EXPECT_EQ(settings_file(), file_before);
  // 70 s is past the one minute picked in the cancelled dialog and far below the stored 300 s, so
  // a message now would mean the cancelled period was in use.
  app.advance(70000);
  EXPECT_TRUE(outbox().empty()) << "the five-minute period goes on";

  // OK after the same load keeps the hand-edited last number and writes the stored form.
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  // Only OK rewrites the setting: +4200, which had no separator after it, now gets its own and the
  // closing one.
  EXPECT_EQ(setting(L"Address"), L"+4100" + separator + L"+4200" + separator + separator);
  EXPECT_EQ(setting(L"Period"), L"300");
}

TEST_P(SmsTest, TheStoredPeriodSelectsItsEntryAndAnyOtherValueShowsNever) {
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  struct Case {
    const wchar_t* stored;
    const wchar_t* shown;
  };
  // The value is matched as a number, so 60.000000 finds the one-minute entry. 120 is a valid
  // number but has no entry, and "often" is no number; both show "never".
  const Case cases[] = {
      {L"300", L"SEND_PERIOD_5_MIN"},  {L"60.000000", L"SEND_PERIOD_1_MIN"}, {L"3600", L"SEND_PERIOD_60_MIN"},
      {L"120", L"SEND_PERIOD_NEVER"},  {L"often", L"SEND_PERIOD_NEVER"},     {L"0", L"SEND_PERIOD_NEVER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(c.stored));
    app.ui([&] { sms(L"Period").set(c.stored); });
    app.command(L"menuSendPosition");
    ASSERT_TRUE(app.wait_form(L"SendSMS"));
    EXPECT_EQ(app.selected_item(L"SendSMS", L"cmbPeriod"), app.ui([&] { return translated(c.shown); }));
    app.click(L"btnCancel");
    ASSERT_TRUE(app.wait_form(L"Main"));
    // Cancel must leave the text itself alone: 60.000000 is not tidied to 60, nor 120 replaced by
    // the 0 of the "never" shown.
    EXPECT_EQ(setting(L"Period"), c.stored);
  }
}

// The map page sends a label as the edit form's "btnSend" asks, through the program's seam: the
// SMS dialog in label mode (no period), then one label message per number.
TEST_P(SmsTest, ALabelSentFromItsEditFormLeavesOneLabelMessageAndKeepsThePeriod) {
  start_with_receiver();
  app.ui([] {
    // A telling value: if label mode stored the period of its hidden box, the 120 would turn into
    // 0.
    sms(L"Period").set(120);  // by hand: no period of the table
    sms(L"Address").set(L"+4100" + separator);
  });
  Label label;
  label.point.latitude = 47.25;
  label.point.longitude = 11.375;
  label.name = L"Hut";
  label.icon = L"default";
  // The lambda is still inside `do_modal_edit` while the test goes on below and clicks in the
  // form. The form lives in the lambda, and once "btnSend" closes it, the same lambda opens the
  // SMS dialog.
  app.ui([this, label] {
    skinner::DialogAddLabel form(app.main_form(), Document::instance()->translator(), L"AddLabelDialog",
                                 L"SelectIconDialog");
    if (form.do_modal_edit(label) == L"btnSend") skinner::DialogAddLabel::send_label()(*app.main_form(), form.label());
  });
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  EXPECT_TRUE(app.visible(L"AddLabelDialog", L"btnSend")) << "the program can send";
  app.click(L"btnSend");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  EXPECT_FALSE(app.visible(L"SendSMS", L"cmbPeriod"));
  EXPECT_FALSE(app.visible(L"SendSMS", L"labSendPosition"));
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4100", L""}));
  // Removing the only number leaves the row for adding as row 0, where the new number is then
  // typed.
  app.ui([] { dynamic_cast<app::DialogSendSMS*>(AppDriver::form_named(L"SendSMS"))->address_list().set_selected(0); });
  app.click(L"btnRemove");
  edit_row(0, L"+4200");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"+4200", L""}));
  app.click(L"btnSend");
  ASSERT_TRUE(app.wait_form(L"Main"));

  const std::vector<pm::Message> sent = outbox();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].recipient, L"+4200");
  Label received;
  ASSERT_TRUE(parse_label_message(received, sent[0].text)) << platform::text::to_utf8(sent[0].text);
  EXPECT_EQ(received.name, L"Hut");
  // An exact comparison works because 47.25 is 189 / 4 and has no rounding error in binary.
  EXPECT_EQ(received.point.latitude, 47.25);
  EXPECT_EQ(setting(L"Address"), L"+4200" + separator + separator);
  EXPECT_EQ(setting(L"Period"), L"120") << "label mode leaves the period as it was";
}

// What another device sends lands in the inbox; the timer polls it at the receive period.
TEST_P(SmsTest, PositionsAndLabelsFromAcceptedSendersBecomeLabelsOthersStayInTheInbox) {
  start_with_receiver();
  app.ui([] {
    // Edited by hand: the last recipient has no separator after it and is accepted all the same,
    // as it is sent to.
    sms(L"Address").set(L"+4100" + separator + L"+41791234567");
    // In seconds, like "Period"; each 61 s step below therefore contains a poll.
    sms(L"SMSReceive").set(60);
  });
  std::optional<pm::Folder> inbox = pm::Folder::open(L"SMS", L"Inbox");
  ASSERT_TRUE(inbox.has_value());
  Label label;
  label.point.latitude = 46.5;
  label.point.longitude = 7.25;
  label.name = L"Hut";
  label.icon = L"default";
  struct Case {
    const char* what;
    std::wstring sender;
    std::wstring text;
    std::wstring label;  // the label it becomes; empty: it stays in the inbox
  };
  // A position has no name of its own, so its label is named after the sender. The first sender is
  // written with spaces and the stored number without, and they must still match.
  const Case cases[] = {
      {"a position from a recipient", L"+41 79 123 45 67", make_position_message(8.5, 47.25), L"+41 79 123 45 67"},
      {"a label from a recipient", L"+41791234567", make_label_message(label), L"Hut"},
      {"a position from a stranger", L"+15550100", make_position_message(1, 2), L""},
      {"a label from a stranger", L"+15550100", make_label_message(label), L""},
  };
  // Counted from what the document already holds, so labels present at the start do no harm.
  std::size_t labels = app.ui([] { return static_cast<std::size_t>(Document::instance()->labels().size()); });
  std::size_t staying = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One message at a time, so each case is judged by its own poll.
    ASSERT_TRUE(inbox->add(pm::Message{c.sender, L"", std::nullopt, c.text}).has_value());
    app.advance(61000);
    if (c.label.empty()) {
      ++staying;
    } else {
      ++labels;
    }
    const std::vector<std::wstring> names = app.ui([] {
      std::vector<std::wstring> out;
      Labels& all = Document::instance()->labels();
      for (int i = 0; i < all.size(); ++i) out.push_back(all[i].name);
      return out;
    });
    // Over the four cases the count rises by 1, 1, 0 and 0. The stranger's label is called "Hut"
    // like the accepted one before it, so only the count shows that it was not taken.
    EXPECT_EQ(names.size(), labels);
    if (!c.label.empty()) {
      EXPECT_NE(std::find(names.begin(), names.end(), c.label), names.end());
    }
    // An accepted message leaves the inbox and a stranger's stays, so the sizes are 0, 0, 1 and 2.
    EXPECT_EQ(inbox->list().size(), staying);
  }
}

// A long contact list on the keys: without a selection Up and Down scroll by a page and Enter
// selects the top visible row; Left clears the selection again.
TEST_P(SmsTest, WithoutASelectionTheContactListScrollsByPagesAndEnterSelectsTheTopRow) {
  const fs::path folder = app.folder() / "data" / "montaro" / "contacts";
  fs::create_directories(folder);
  std::ofstream cards(folder / "many.vcf", std::ios::binary);
  // Forty contacts, 10 to 49: with two digits throughout, sorting by name and by number gives the
  // same order.
  for (int i = 10; i < 50; ++i)
    cards << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person " << i << ";\r\nTEL;TYPE=CELL:+41" << i << "\r\nEND:VCARD\r\n";
  // Writes out what is still buffered, so the program finds all the cards when it reads the
  // folder.
  cards.close();
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  app.click(L"btnContacts");
  ASSERT_TRUE(app.wait_form(L"Contacts"));
  const auto grid = [] { return &dynamic_cast<app::DialogContacts*>(AppDriver::form_named(L"Contacts"))->grid(); };
  const auto top = [&] { return app.ui([&] { return grid()->get_top_row(); }); };
  const auto selected = [&] { return app.ui([&] { return grid()->get_selected(); }); };
  const std::int32_t page = app.ui([&] {
    grid()->set_focus();
    return grid()->vertical_bar().get_page();
  });
  // With a page of one row, paging would look like moving by a row; with 40 or more, the whole
  // list would fit and nothing would scroll.
  ASSERT_GT(page, 1);
  ASSERT_LT(page, 40);
  EXPECT_EQ(top(), 0);
  app.key(pw::vk::down);
  EXPECT_EQ(top(), page);
  EXPECT_EQ(selected(), -1);
  // With a page of 10 the top row goes 0, 10, 20 and back to 10.
  app.key(pw::vk::down);
  app.key(pw::vk::up);
  EXPECT_EQ(top(), page);
  app.key(pw::vk::enter);
  EXPECT_EQ(selected(), page) << "the top visible row";
  app.key(pw::vk::left);
  EXPECT_EQ(selected(), -1);
  // Up pages again only because Left has cleared the selection; with a row selected the arrows
  // move the selection instead.
  app.key(pw::vk::up);
  EXPECT_EQ(top(), 0);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  EXPECT_EQ(rows(), std::vector<std::wstring>{L""}) << "OK without a selection picks nothing";
  app.click(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"Main"));
}

// The dialog with two numbers, the second selected, and the period; the picker over it with its
// first contact selected (so the tinted odd row shows below it).
TEST_P(SmsTest, TheDialogAndThePickerMatchTheirGoldens) {
  write_address_book(app.folder() / "data");
  app.write_registry(L"COM0:", 9600);
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  // Set before the dialog opens, since it fills its rows and its period from the settings at that
  // moment.
  app.ui([] {
    sms(L"Period").set(300);
    sms(L"Address").set(L"+41 79 123 45 67" + separator + L"+49 170 7654321" + separator);
  });
  // The goldens' device names: pocketpc, pocketpc-toolbar, smartphone.
  std::string device = GetParam().name;
  // The cast to unsigned char matters because `std::tolower` is undefined for negative values,
  // which a plain char may hold.
  for (char& c : device) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Turns "pocketpctoolbar" into "pocketpc-toolbar"; names without "toolbar" stay as they are.
  if (const std::size_t at = device.find("toolbar"); at != std::string::npos) device.insert(at, "-");
  app.command(L"menuSendPosition");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  app.ui([&] { dialog()->address_list().set_selected(1); });
  app.advance(500);
  EXPECT_TRUE(matches_golden(as_stored_png(app.ui([&] { return app.driver().screen(); })),
                             "tests/app/golden/send-sms-" + device + ".png"));
  app.click(L"btnContacts");
  ASSERT_TRUE(app.wait_form(L"Contacts"));
  app.ui([] { dynamic_cast<app::DialogContacts*>(AppDriver::form_named(L"Contacts"))->grid().set_selected(0); });
  app.advance(500);
  EXPECT_TRUE(matches_golden(as_stored_png(app.ui([&] { return app.driver().screen(); })),
                             "tests/app/golden/contacts-" + device + ".png"));
  app.click(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"SendSMS"));
  app.click(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"Main"));
}

// Runs each test above once per device kind, so both the tap and the key branch of `edit_row` are
// used.
INSTANTIATE_TEST_SUITE_P(Devices, SmsTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
