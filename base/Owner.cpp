#include "base/Owner.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "base/Registry.h"
#include "platform/registry/Account.h"
#include "platform/text/Text.h"

namespace {

constexpr std::size_t record_octets = 640;

// Where each field's text starts, in UTF-16 characters.
constexpr std::size_t name_at = 0;
constexpr std::size_t company_at = 36;
constexpr std::size_t address_at = 72;
constexpr std::size_t telephone_at = 258;
constexpr std::size_t email_at = 283;

// The text from character `at` up to its terminating zero, or up to the record's end when the
// record lacks one.
std::wstring field(const std::vector<std::uint8_t>& record, std::size_t at) {
  const std::size_t chars = record.size() / 2;
  std::size_t end = at;
  while (end < chars && (record[2 * end] | record[2 * end + 1]) != 0) ++end;
  return platform::text::from_utf16le(
      std::string_view(reinterpret_cast<const char*>(record.data()) + 2 * at, 2 * (end - at)));
}

}  // namespace

Owner::Owner() {
  std::vector<std::uint8_t> record;
  if (!os::registry_read_binary(L"HKEY_CURRENT_USER\\ControlPanel\\Owner", L"Owner", record)) {
    get_log() << L"Owner::Owner() Read failed\n";
    name = platform::registry::account_full_name();
    return;
  }
  // The device also logged the whole record as text: binary with zeros, and private; left out.
  if (record.size() < record_octets) {
    get_log() << L"Owner::Owner() Size too small" << static_cast<int>(record.size()) << L"\n";
    return;
  }
  name = field(record, name_at);
  company = field(record, company_at);
  address = field(record, address_at);
  telephone = field(record, telephone_at);
  email = field(record, email_at);
  // Private details: the log says only which fields are set.
  const auto state = [](const std::wstring& text) { return text.empty() ? L"<empty>" : L"<set>"; };
  get_log() << L"Owner::Owner()\n";
  get_log() << L"Name: " << state(name) << L"\n";
  get_log() << L"Company: " << state(company) << L"\n";
  get_log() << L"Address: " << state(address) << L"\n";
  get_log() << L"Telephone: " << state(telephone) << L"\n";
  get_log() << L"Email: " << state(email) << L"\n";
}
