/*
 * Decides by length, first octet and content whether a string can serve as a single file name.
 */
#include "platform/posix/PlainName.h"

namespace platform::posix {

bool is_plain_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (char c : name) {
    // Where char is signed, UTF-8 octets from 0x80 up would otherwise count as below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace platform::posix
