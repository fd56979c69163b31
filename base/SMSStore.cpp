/*
 * Keeps the inbox and outbox folders open for the life of an SMSStore and carries out its
 * operations on them. Indexes refer to a cached inbox listing: count() renews it, entry_id() reads
 * it, and remove() takes the deleted id out of it. Reading and removing go by id, so they need no
 * listing.
 */
#include "base/SMSStore.h"

#include <optional>
#include <vector>

#include "platform/messaging/MessageStore.h"

namespace {

constexpr wchar_t store_name[] = L"SMS";

liba::DateTime to_date_time(const platform::LocalTime& t) {
  liba::DateTime value;
  // If either part is refused the whole value is dropped, so a date without its time never gets
  // out.
  if (!value.set_date(t.year, t.month, t.day) || !value.set_time(t.hour, t.minute, t.second)) return {};
  return value;
}

}  // namespace

// The open folders of the store, each empty when opening it failed.
class SMSStoreImpl {
 public:
  std::optional<platform::messaging::Folder> inbox = platform::messaging::Folder::open(store_name, L"Inbox");
  std::optional<platform::messaging::Folder> outbox = platform::messaging::Folder::open(store_name, L"Outbox");
  // The inbox listing taken by the last count().
  std::optional<std::vector<std::string>> listing;
};

SMSStore::SMSStore() : m_impl(std::make_unique<SMSStoreImpl>()) {}

// Defined here because unique_ptr needs the complete SMSStoreImpl to delete it, and the header
// only declares that class.
SMSStore::~SMSStore() = default;

int SMSStore::count() {
  if (!m_impl || !m_impl->inbox) return 0;
  m_impl->listing = m_impl->inbox->list();
  return static_cast<int>(m_impl->listing->size());
}

bool SMSStore::entry_id(int index, SMSEntryId& out) {
  if (!m_impl || !m_impl->inbox || index < 0) return false;
  // Without an earlier count() the first call takes the listing itself. Later calls reuse it, so
  // newly arrived messages show only after the next count().
  if (!m_impl->listing) m_impl->listing = m_impl->inbox->list();
  if (static_cast<std::size_t>(index) >= m_impl->listing->size()) return false;
  out.assign((*m_impl->listing)[static_cast<std::size_t>(index)]);
  return true;
}

bool SMSStore::read(const SMSEntryId& id, std::wstring& sender, std::wstring& text) {
  liba::DateTime time;
  return read(id, sender, text, time);
}

bool SMSStore::read(const SMSEntryId& id, std::wstring& sender, std::wstring& text, liba::DateTime& time) {
  if (!m_impl || !m_impl->inbox) return false;
  platform::messaging::Message message;
  if (!m_impl->inbox->read(id.octets(), message)) return false;
  sender = std::move(message.sender);
  text = std::move(message.text);
  time = message.time ? to_date_time(*message.time) : liba::DateTime();
  return true;
}

bool SMSStore::remove(const SMSEntryId& id) {
  if (!m_impl || !m_impl->inbox || !m_impl->inbox->remove(id.octets())) return false;
  // Keeps the listing in step without reading the folder again. After removing index 0 of {a, b,
  // c}, index 0 is b, so a loop that deletes while counting upwards would skip b.
  if (m_impl->listing) std::erase(*m_impl->listing, std::string(id.octets()));
  return true;
}

bool SMSStore::send(const std::wstring& number, const std::wstring& text) {
  // Only an empty number is turned away here; any other refusal shows as an empty result from
  // add().
  if (!m_impl || !m_impl->outbox || number.empty()) return false;
  platform::messaging::Message message;
  message.recipient = number;
  message.text = text;
  message.time = platform::local_time();
  return m_impl->outbox->add(message).has_value();
}
