// The contacts as the picker lists them: display names, their order, and the contacts folder.
#include <fstream>

#include <gtest/gtest.h>

#include "app/Contacts.h"
#include "base/Log.h"
#include "platform/contacts/VCard.h"
#include "tests/support/TempDir.h"

namespace {

using app::Contact;
using app::ContactManager;
using platform::contacts::Card;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

// Each row gives a card's surname, given name, middle name, company and mobile number, then the
// text expected from them. A comma follows the surname only when another personal name comes after
// it, and the company goes in brackets only when there is a personal name before it.
TEST(Contacts, DisplayNames) {
  struct Case {
    Card card;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {{L"Smith", L"John", L"Quincy", L"Acme", L""}, L"Smith, John Quincy (Acme)"},
      {{L"Smith", L"John", L"", L"", L""}, L"Smith, John"},
      {{L"Smith", L"", L"Quincy", L"", L""}, L"Smith, Quincy"},
      {{L"Smith", L"", L"", L"Acme", L""}, L"Smith (Acme)"},
      {{L"", L"John", L"", L"", L""}, L"John"},
      {{L"", L"John", L"Quincy", L"Acme", L""}, L"John Quincy (Acme)"},
      {{L"", L"", L"", L"Acme", L""}, L"Acme"},
      {{L"", L"", L"", L"", L"+49 170 1"}, L""},
  };
  ContactManager manager;
  for (const Case& c : cases) {
    Contact contact;
    contact.read(c.card, 0);
    EXPECT_EQ(contact.display_name(), c.shown);
    EXPECT_EQ(contact.mobile_number, c.card.mobile);
  }
}

// The nameless card sorts first because its display name is the empty string. "A" and "a" compare
// equal, so their input order decides, and the numbers 1 and 1b tell them apart.
TEST(Contacts, SortedByDisplayNameCaseNotCounting) {
  ContactManager manager;
  manager.load({{L"b", L"", L"", L"", L"2"}, {L"A", L"", L"", L"", L"1"}, {L"c", L"", L"", L"", L"3"},
                {L"", L"", L"", L"", L"empty"}, {L"a", L"", L"", L"", L"1b"}});
  // Stops the test on a wrong count, before the loop asks for entries up to index 4.
  ASSERT_EQ(manager.count(), 5);
  const wchar_t* order[] = {L"", L"A", L"a", L"b", L"c"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(manager.contact_at(i).display_name(), order[i]);
  // Equal names keep the order they were read in, and each keeps its own number.
  EXPECT_EQ(manager.contact_at(1).mobile_number, L"1");
  EXPECT_EQ(manager.contact_at(2).mobile_number, L"1b");
  EXPECT_EQ(manager.contact_at(1).id, 1);
}

TEST(Contacts, LoadsTheContactsFolder) {
  TempDir data;
  ScopedEnv env("XDG_DATA_HOME", data.str());
  {
    // The block ends this manager's life before the next one is made, since two at a time are
    // fatal.
    ContactManager manager;
    manager.load();
    EXPECT_EQ(manager.count(), 0);  // no folder yet
  }
  std::filesystem::create_directories(data / "montaro/contacts");
  // The unnamed stream closes at the end of this statement, so the file is complete before load()
  // reads it. Zeta is written first, so finding Alpha at index 0 shows the sorting.
  std::ofstream(data / "montaro/contacts/export.vcf")
      << "BEGIN:VCARD\nVERSION:3.0\nN:zeta;Zoe\nTEL;TYPE=CELL:+1 2\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:3.0\nN:Alpha;Al\nEND:VCARD\n";
  ContactManager manager;
  manager.load();
  ASSERT_EQ(manager.count(), 2);
  EXPECT_EQ(manager.contact_at(0).display_name(), L"Alpha, Al");
  EXPECT_EQ(manager.contact_at(0).mobile_number, L"");  // listed without a mobile number
  EXPECT_EQ(manager.contact_at(1).display_name(), L"zeta, Zoe");
  EXPECT_EQ(manager.contact_at(1).mobile_number, L"+1 2");
}

TEST(ContactsDeathTest, ASecondManagerIsAFatalReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, which must exit with this status and print the message on
  // standard error. Neither manager ever exists in the parent.
  EXPECT_EXIT(
      {
        ContactManager first;
        ContactManager second;
      },
      ::testing::ExitedWithCode(gluck_exit_status), "Only one instance of ContactManager is allowed");
  ContactManager again;  // the first one gone, a new one is fine
  EXPECT_EQ(ContactManager::instance(), &again);
}

}  // namespace
