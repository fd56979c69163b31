// The constant tables through which words that a skin spells ("MIN_SIDE", "CENTER") become
// numbers: entries of {value, narrow name, wide name or null}, ended by an entry without a narrow
// name, matched exactly and case-sensitively, first match wins.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skinner {

struct NameEntry {
  std::uint32_t value = 0;
  const char* narrow = nullptr;
  const wchar_t* wide = nullptr;
};

// The value of the first entry whose name (the wide one when present, else the narrow one) equals
// `text`; nothing when none does.
std::optional<std::uint32_t> find_name(const NameEntry* table, std::wstring_view text);

}  // namespace skinner
