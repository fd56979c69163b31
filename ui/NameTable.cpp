// Lookups in the skin's word tables.
#include "ui/NameTable.h"

namespace skinner {
namespace {

// Narrow names are plain ASCII, so widening is one character per octet.
bool equals_narrow(const char* narrow, std::wstring_view text) {
  std::size_t i = 0;
  for (; narrow[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    if (static_cast<wchar_t>(static_cast<unsigned char>(narrow[i])) != text[i]) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<std::uint32_t> find_name(const NameEntry* table, std::wstring_view text) {
  for (const NameEntry* e = table; e->narrow != nullptr; ++e) {
    const bool match = e->wide != nullptr ? text == std::wstring_view(e->wide) : equals_narrow(e->narrow, text);
    if (match) return e->value;
  }
  return std::nullopt;
}

}  // namespace skinner
