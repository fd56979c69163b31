// Contact files are whatever an address book (or anybody) left in the contacts folder. Reading
// must never crash, and every text it gives stays within its cap and free of control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/contacts/VCard.h"

namespace {

void check(const std::wstring& text) {
  if (text.size() > platform::contacts::max_text_length) std::abort();
  for (wchar_t c : text)
    if (c < 0x20 || c == 0x7F) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::contacts;
  const std::vector<Card> cards = parse_vcards(std::string_view(reinterpret_cast<const char*>(data), size), 64);
  if (cards.size() > 64) std::abort();
  for (const Card& c : cards) {
    check(c.last_name);
    check(c.first_name);
    check(c.middle_name);
    check(c.company);
    check(c.mobile);
  }
  return 0;
}
