// The program's four operations on the device's SMS store: walk the inbox, read a message's
// sender and text, delete it, send a text to a number. The messages live in the file message
// store of the platform layer (store "SMS": folders "Inbox" for received messages and "Outbox"
// for messages to send); nothing here can send a real SMS, a modem back end takes the Outbox.
// No operation reports or logs: failures show as 0 or false.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/DateTime.h"

// Identifies one message of the store (an octet string; for the file store, the file name).
class SMSEntryId {
 public:
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_octets.data()); }
  unsigned char* data() { return reinterpret_cast<unsigned char*>(m_octets.data()); }
  std::size_t size() const { return m_octets.size(); }
  void resize(std::size_t n) { m_octets.resize(n); }
  std::string_view octets() const { return m_octets; }
  void assign(std::string_view octets) { m_octets.assign(octets); }

 private:
  std::string m_octets;
};

class SMSStoreImpl;

class SMSStore {
 public:
  // Opens the store "SMS" and its folders; when that fails, counts are 0 and sends fail.
  SMSStore();
  ~SMSStore();
  SMSStore(const SMSStore&) = delete;
  SMSStore& operator=(const SMSStore&) = delete;

  // The number of inbox messages. Each call takes a fresh listing of the inbox (its contents
  // table), which entry_id then walks; removing a message shifts the later ones down by one.
  int count();
  // The id of inbox message `index` (0-based) of the listing; false when there is no such message.
  bool entry_id(int index, SMSEntryId& out);
  // The sender's number and the text of a message; false when it cannot be read (the outputs are
  // then unchanged). The second form also gives the time the message carries (the unset value when
  // it carries none).
  bool read(const SMSEntryId& id, std::wstring& sender, std::wstring& text);
  bool read(const SMSEntryId& id, std::wstring& sender, std::wstring& text, liba::DateTime& time);
  // Deletes that one message from the inbox.
  bool remove(const SMSEntryId& id);
  // Puts a message with `text` to `number` into the Outbox, stamped with the current local time.
  // False when the number is empty or holds a line break or another control character (the
  // message could not go anywhere), or writing fails.
  bool send(const std::wstring& number, const std::wstring& text);

 private:
  std::unique_ptr<SMSStoreImpl> m_impl;
};
