// Import of position and label messages: see SmsImport.h.
#include "document/SmsImport.h"

#include <algorithm>
#include <cstdio>

#include "base/Log.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/SmsMessages.h"

namespace document {

namespace {

// "+00 (12) 34-5" becomes "+0012345". The plus sign is kept, so the same number written without it
// does not match.
std::wstring normalise_address(std::wstring_view address) {
  std::wstring out;
  for (wchar_t c : address) {
    if (c == L' ' || c == L'-' || c == L'.' || c == L'(' || c == L')') continue;
    out += c;
  }
  return out;
}

// "%f" prints six decimals, so 12.5 becomes "12.500000".
std::wstring format_coordinate(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return liba::to_wide(text);
}

enum class Kind { none, label, position };

// A fresh label as an import starts it: empty name, icon "default", no comment, a default point.
Label fresh_label() {
  Label label;
  // The label parser keeps what the label already holds when an attribute is absent, so this icon
  // stands for a message that names none.
  label.icon = L"default";
  return label;
}

// A failed label parse leaves the label untouched, so the position parse still starts from a fresh
// one. A position fills in the coordinates only; the caller supplies the name.
Kind parse_message(const std::wstring& text, Label& label) {
  if (parse_label_message(label, text)) return Kind::label;
  if (parse_position_message(label.point.longitude, label.point.latitude, text)) return Kind::position;
  return Kind::none;
}

void log_message(const std::wstring& sender, const wchar_t* what) {
  // The sender comes from outside, so it is escaped to keep control characters from breaking up
  // the log line.
  get_log() << (L"SMS from={" + escape_for_log(sender) + L"} " + what + L"\n");
}

// Writes the store and deletes the message when that worked.
bool save_then_remove(SMSStore& store, Labels& labels, const SMSEntryId& id) {
  if (!labels.save()) {
    get_log() << L"SMS import: the labels could not be written; the message stays in the inbox\n";
    return false;
  }
  // A failed deletion still counts as success because the labels are stored. The message is then
  // met again at the next import, where a position finds its label by name and sets the same
  // point.
  if (!store.remove(id)) get_log() << L"SMS import: the imported message could not be deleted\n";
  return true;
}

}  // namespace

SmsSenderPolicy::SmsSenderPolicy(std::vector<std::wstring> addresses, bool accept_all) : m_accept_all(accept_all) {
  for (const std::wstring& address : addresses) {
    std::wstring normal = normalise_address(address);
    // An entry made only of separators, such as "--", normalises to nothing and is dropped.
    if (!normal.empty()) m_addresses.push_back(std::move(normal));
  }
}

// Without an "Address" node the list stays empty, so no sender is accepted unless "AcceptAll" is
// set.
SmsSenderPolicy SmsSenderPolicy::from_settings(const SettingNode& sms) {
  std::vector<std::wstring> addresses;
  if (const SettingNode* node = sms.find(L"Address")) {
    std::wstring text;
    node->get(text);
    liba::split_list(text, addresses);
  }
  bool accept_all = false;
  if (const SettingNode* node = sms.find(L"AcceptAll")) accept_all = node->as_bool(false);
  return SmsSenderPolicy(std::move(addresses), accept_all);
}

bool SmsSenderPolicy::accepts(std::wstring_view sender) const {
  // This comes before the empty check, so with the flag set even a blank sender passes; the import
  // itself then refuses a position from it.
  if (m_accept_all) return true;
  const std::wstring normal = normalise_address(sender);
  if (normal.empty()) return false;
  return std::find(m_addresses.begin(), m_addresses.end(), normal) != m_addresses.end();
}

SmsImportResult import_sms_message(SMSStore& store, Labels& labels, const SmsSenderPolicy& policy) {
  get_log() << L"read_sms0\n";
  // Messages are tried in the store's order. Each skip leaves the inbox as it is, and the function
  // returns after its first removal, so the index never runs over a shifted list.
  for (int i = 0; i < store.count(); ++i) {
    SMSEntryId id;
    if (!store.entry_id(i, id)) continue;
    std::wstring sender;
    std::wstring text;
    if (!store.read(id, sender, text)) continue;
    Label label = fresh_label();
    const Kind kind = parse_message(text, label);
    // The kind is tested before the sender, so ordinary messages are passed over without a log
    // entry.
    if (kind == Kind::none) continue;
    if (!policy.accepts(sender)) {
      log_message(sender, L"not an accepted sender; left in the inbox");
      continue;
    }
    if (kind == Kind::label) {
      log_message(sender, L"GPSLabel");
      // The label is in memory before the save, and a failed save does not take it out again.
      labels.add(label);
      if (!save_then_remove(store, labels, id)) return SmsImportResult::save_failed;
      get_log() << L"Label imported\n";
      return SmsImportResult::label_imported;
    }
    // A position names its label after the sender, which must be fit to be a name too.
    const std::wstring name = strip_control_characters(sender);
    // The limit applies to the raw sender, before control characters are stripped from it.
    if (name.empty() || sender.size() > sms_max_name_length) {
      log_message(sender, L"GPSPosition with an unusable sender; left in the inbox");
      continue;
    }
    log_message(sender, L"GPSPosition");
    label.name = name;
    const std::int32_t index = labels.find(name);
    SmsImportResult result = SmsImportResult::label_added;
    if (index < 0) {
      labels.append(label);
    } else {
      // Working on a copy of the stored label keeps its icon and its other fields; only the point
      // changes.
      Label moved = labels[index];
      // Clearing the point first stops anything else the old one held from staying beside the new
      // coordinates.
      moved.point = GPSPoint();
      moved.point.latitude = label.point.latitude;
      moved.point.longitude = label.point.longitude;
      labels.replace(index, moved);
      result = SmsImportResult::label_moved;
    }
    if (!save_then_remove(store, labels, id)) return SmsImportResult::save_failed;
    if (result == SmsImportResult::label_added) {
      get_log() << L"Label added\n";
    } else {
      get_log() << (L"Coord updated" + format_coordinate(label.point.longitude) + L" " +
                    format_coordinate(label.point.latitude) + L"\n");
    }
    return result;
  }
  return SmsImportResult::nothing;
}

}  // namespace document
