// Registry values by one text path: each operation names its key by a full path that begins with a
// root key's name ("HKEY_CURRENT_USER\Software\Kelvora\GPS"), does one thing and is done, so no
// caller ever holds a key. The store is the registry file of platform/registry.
//
// Opening a key for a read or a write creates it when it is missing, as the device's registry
// call did, so reading a value under a missing key leaves that key behind, empty, in an existing
// registry file; a read never creates the file itself. Listing subkeys creates nothing. A path that begins with no root name (compared exactly, case included, and
// followed by '\' or nothing), names no key: every operation on it fails. No operation logs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// A REG_DWORD into `out`, which otherwise keeps its value (callers preset the default); true when read.
bool registry_read_dword(std::wstring_view key_path, std::wstring_view value_name, std::uint32_t& out);
[[nodiscard]] bool registry_write_dword(std::wstring_view key_path, std::wstring_view value_name, std::uint32_t value);

// A REG_SZ: `out` = its text up to the first zero character, true. A value of at most one octet,
// of any type: `out` = empty, true. Missing, or any other type: false, `out` unchanged.
bool registry_read_string(std::wstring_view key_path, std::wstring_view value_name, std::wstring& out);
// A REG_SZ of the text and its terminating zero.
[[nodiscard]] bool registry_write_string(std::wstring_view key_path, std::wstring_view value_name,
                                         std::wstring_view text);

// A REG_BINARY: `buffer` = a copy of its octets, true. An empty value of any type: `buffer` emptied,
// true. Otherwise false, `buffer` unchanged.
bool registry_read_binary(std::wstring_view key_path, std::wstring_view value_name, std::vector<std::uint8_t>& buffer);

// The names of the key's direct subkeys in the registry's order; empty when the key is missing.
std::vector<std::wstring> registry_enum_subkeys(std::wstring_view key_path);

}  // namespace os
