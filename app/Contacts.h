// The device's contacts, for picking the recipients of position messages. The contact picker owns
// the one `ContactManager` while it is open: it reads every contact of the contacts folder (vCard
// files, platform/contacts/VCard.h) and keeps them sorted by display name, case not counting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::contacts {
struct Card;
}

namespace skinner {
class Form;
}

namespace app {

class Contact {
 public:
  std::wstring last_name;
  std::wstring first_name;
  std::wstring middle_name;
  std::wstring company;
  std::wstring mobile_number;  // the SMS address
  std::int32_t id = -1;

  // "Last, First Middle (Company)", leaving out what is empty; built once and then kept.
  const std::wstring& display_name();
  // Fills the record from a card of the contacts folder; `id` numbers the contact in the store.
  void read(const platform::contacts::Card& card, std::int32_t id);

 private:
  std::wstring m_display_name;
  std::int32_t m_display_stamp = -1;
};

class ContactManager {
 public:
  // Becomes the one manager; a second one at the same time is a broken invariant (fatal report).
  ContactManager();
  ~ContactManager();
  ContactManager(const ContactManager&) = delete;
  ContactManager& operator=(const ContactManager&) = delete;

  static ContactManager* instance() { return s_instance; }

  // Reads the contacts. The device logged on to its address book with the form's window; the
  // contacts folder needs no such step, so the form is not used.
  void open(skinner::Form& form);
  // Reads every contact of the contacts folder and sorts them; a missing folder gives none.
  void load();
  // The same from cards already read (the contacts folder's reader gives them).
  void load(std::vector<platform::contacts::Card> cards);

  std::int32_t count() const { return static_cast<std::int32_t>(m_contacts.size()); }
  // 0 .. count() - 1; the caller keeps to that range.
  Contact& contact_at(std::int32_t i) { return m_contacts[static_cast<std::size_t>(i)]; }
  std::int32_t stamp() const { return m_stamp; }

 private:
  static inline ContactManager* s_instance = nullptr;
  std::vector<Contact> m_contacts;
  std::int32_t m_stamp = 0;
};

}  // namespace app
