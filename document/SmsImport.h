// Import of received position and label messages from the SMS inbox into the label store.
//
// One call imports at most one message, the first of the inbox that is a position or a label
// message from an accepted sender:
// - a label message becomes a label (a stored label equal to it is replaced, not doubled);
// - a position message becomes, or moves, the label named after the sender address, with the icon
//   "default".
// The label store is written before the message is deleted, and the message is deleted only when
// that write succeeded, so a received label is never lost; a message that cannot be read, that is
// neither kind, or whose sender is not accepted stays in the inbox untouched.
//
// Senders can be forged, so only the addresses the user sends to (the setting SMS/Address) are
// accepted, unless the setting SMS/AcceptAll says every sender is. The log gets the sender and the
// kind of the messages acted on, escaped, never a message's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/SMSStore.h"
#include "maps/Labels.h"

class SettingNode;

namespace document {

// Who may send positions and labels.
class SmsSenderPolicy {
 public:
  SmsSenderPolicy() = default;
  SmsSenderPolicy(std::vector<std::wstring> addresses, bool accept_all);
  // From the "SMS" settings branch: its "Address" list (entries each followed by
  // address_separator; a last one without it counts too, as for sending) and its "AcceptAll" flag
  // (false when absent or unreadable).
  static SmsSenderPolicy from_settings(const SettingNode& sms);

  // Whether `sender` is an accepted address. Numbers are compared without the blanks, dashes,
  // dots and brackets people write them with; everything else exactly.
  bool accepts(std::wstring_view sender) const;

 private:
  std::vector<std::wstring> m_addresses;  // normalised
  bool m_accept_all = false;
};

enum class SmsImportResult {
  nothing,         // no message to import (the inbox may hold others)
  label_imported,  // a label message was added
  label_added,     // a position from a new sender made a label
  label_moved,     // a position moved the sender's label
  save_failed,     // the labels could not be written; the message stays for the next import
};

// Imports at most one message (see above). Labels are changed in memory even when saving fails;
// the next import of the same message gives the same store.
SmsImportResult import_sms_message(SMSStore& store, Labels& labels, const SmsSenderPolicy& policy);

}  // namespace document
