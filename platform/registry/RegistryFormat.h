// The registry's key tree and its text file form. The device kept its registry in the system; here it
// lives in a REGEDIT4-style text file that a user can read and edit:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Kelvora]
//   "Log"=dword:00000001
//   "Name"="text with \"quotes\" and \\ backslashes"
//   @="the key's unnamed default value"
//   "Owner"=hex:41,00,42,00,00,00
//   "Path"=hex(2):25,00,00,00
//
// The file is UTF-8. A quoted text is a REG_SZ whose data is the UTF-16LE text with its terminating
// zero, as the device stored it; `dword:` takes one to eight hex digits; `hex:` is REG_BINARY and
// `hex(N):` (N in hex) any other type, both listing the value's octets as stored (so strings of other
// types appear as UTF-16LE octets). Lines starting with ';' are comments; a long hex list continues
// on the next line after a trailing backslash. Key and value names compare without regard to ASCII
// case, as the device's registry did; the four root names are matched exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Value types, numbered as the device's registry numbered them.
inline constexpr std::uint32_t type_none = 0;
inline constexpr std::uint32_t type_string = 1;         // REG_SZ
inline constexpr std::uint32_t type_expand_string = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t type_binary = 3;         // REG_BINARY
inline constexpr std::uint32_t type_dword = 4;          // REG_DWORD, little-endian

// Limits of the device's registry; a file beyond them is malformed, an operation beyond them fails.
inline constexpr std::size_t max_key_name_length = 255;      // UTF-16 units per key name
inline constexpr std::size_t max_value_name_length = 16383;  // UTF-16 units
inline constexpr std::size_t max_key_depth = 512;            // key names below a root
inline constexpr std::size_t max_file_size = 4u << 20;       // octets of the text file

enum class Root { classes_root, local_machine, users, current_user };
inline constexpr Root all_roots[] = {Root::classes_root, Root::local_machine, Root::users, Root::current_user};
std::wstring_view root_name(Root root);

struct Value {
  std::uint32_t type = type_none;
  std::vector<std::uint8_t> data;  // the octets as the device stored them

  static Value dword(std::uint32_t v);
  // REG_SZ: UTF-16LE of the text plus the terminating zero, 2 * (length + 1) octets.
  static Value string(std::wstring_view text);
  static Value binary(std::vector<std::uint8_t> octets);

  // A REG_SZ's text up to its first zero character (an odd last octet is no character); nothing
  // for other types.
  std::optional<std::wstring> text() const;

  bool operator==(const Value&) const = default;
};

struct NamedValue {
  std::wstring name;  // empty: the key's default value, written @
  Value value;
  bool operator==(const NamedValue&) const = default;
};

struct Key {
  std::wstring name;
  std::vector<NamedValue> values;  // in the order they were set
  std::vector<Key> subkeys;        // in the order they were created

  Key* find_subkey(std::wstring_view name);
  const Key* find_subkey(std::wstring_view name) const;
  Key& subkey(std::wstring_view name);  // found or appended
  const Value* find_value(std::wstring_view name) const;
  // Sets or replaces; answers whether anything changed.
  bool set_value(std::wstring_view name, const Value& value);

  bool operator==(const Key&) const = default;
};

struct Tree {
  Key roots[4];  // indexed by Root

  Key& root(Root r) { return roots[static_cast<int>(r)]; }
  const Key& root(Root r) const { return roots[static_cast<int>(r)]; }
  bool operator==(const Tree&) const = default;
};

// ASCII case-insensitive equality of key and value names.
bool same_name(std::wstring_view a, std::wstring_view b);

// Splits "A\B\C" into its key names. Fails on an empty name, a name longer than
// max_key_name_length, or more than max_key_depth names; an empty path gives no names.
std::optional<std::vector<std::wstring>> split_subkey(std::wstring_view subkey);

struct ParseResult {
  std::optional<Tree> tree;  // absent when the text is malformed
  std::size_t line = 0;      // where it is malformed
  std::string problem;
};

// Reads the text file form. Empty text (or only blanks) is an empty tree.
ParseResult parse_registry_text(std::string_view text);

// Writes the text file form: every key that has values, or that has neither values nor subkeys
// (so that empty keys survive), under its full path; roots in the order of all_roots.
std::string format_registry_text(const Tree& tree);

}  // namespace platform::registry
