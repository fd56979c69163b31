/*
 * Turns address cards into contacts sorted for display. The manager reads the cards, lets each
 * contact copy its fields, then sorts by the lowered display names. Building those names for the
 * sort also fills each contact's kept name, so later calls return it at once.
 */
#include "app/Contacts.h"

#include <algorithm>

#include "base/Log.h"
#include "base/Text.h"
#include "platform/contacts/VCard.h"

namespace app {

const std::wstring& Contact::display_name() {
  const ContactManager* manager = ContactManager::instance();
  const std::int32_t stamp = manager ? manager->stamp() : 0;
  // The kept stamp starts at -1, below the manager's 0 (also used without a manager), so the first
  // call builds the name. Changing a name field afterwards does not rebuild it; only read() resets
  // the stamp.
  if (m_display_stamp >= stamp) return m_display_name;
  std::wstring name = last_name;
  std::wstring given = first_name;
  if (!first_name.empty() && !middle_name.empty()) given += L' ';
  given += middle_name;
  if (name.empty()) name = given;
  else if (!given.empty()) name += L", " + given;
  // A contact with nothing but a company shows it bare, without brackets.
  if (name.empty()) name = company;
  else if (!company.empty()) name += L" (" + company + L")";
  m_display_name = std::move(name);
  m_display_stamp = stamp;
  return m_display_name;
}

void Contact::read(const platform::contacts::Card& card, std::int32_t contact_id) {
  m_display_stamp = -1;
  last_name = card.last_name;
  first_name = card.first_name;
  middle_name = card.middle_name;
  company = card.company;
  mobile_number = card.mobile;
  id = contact_id;
}

ContactManager::ContactManager() {
  if (s_instance) gluck(L"ContactManager::ContactManager()", L"Only one instance of ContactManager is allowed");
  s_instance = this;
}

ContactManager::~ContactManager() {
  if (s_instance == this) s_instance = nullptr;
}

void ContactManager::open(skinner::Form&) { load(); }

void ContactManager::load() {
  const auto folder = platform::contacts::contacts_folder();
  load(folder ? platform::contacts::read_contacts(*folder) : std::vector<platform::contacts::Card>{});
}

void ContactManager::load(std::vector<platform::contacts::Card> cards) {
  m_contacts.clear();
  m_contacts.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    Contact c;
    // The id is the position in the cards as read, so after sorting it no longer matches the index
    // for contact_at().
    c.read(cards[i], static_cast<std::int32_t>(i));
    m_contacts.push_back(std::move(c));
  }
  // By display name, case not counting (whatever the process locale), equal names in file order.
  std::vector<std::pair<std::wstring, std::size_t>> keys;
  keys.reserve(m_contacts.size());
  for (std::size_t i = 0; i < m_contacts.size(); ++i) keys.emplace_back(liba::to_lower(m_contacts[i].display_name()), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Contact> sorted;
  sorted.reserve(m_contacts.size());
  // Each index occurs once in the keys, so no contact is moved from twice. Names "beta", "Alpha"
  // give the order 1, 0.
  for (const auto& key : keys) sorted.push_back(std::move(m_contacts[key.second]));
  m_contacts = std::move(sorted);
}

}  // namespace app
