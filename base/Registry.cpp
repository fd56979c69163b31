/*
 * Splits a full key path into a root and a subkey, hands both to the platform's user registry, and
 * converts between stored octets and C++ values. Reads pass through read_value and writes through
 * write_value; both give up before reaching the store when parse_key_path finds no root. The read
 * functions assign their output only after the checks have passed, which is what lets callers
 * preset a default.
 */
#include "base/Registry.h"

#include <optional>

#include "platform/registry/Registry.h"

namespace os {
namespace {

using platform::registry::Root;
using platform::registry::Value;

// `subkey` is a view into the caller's path and must not outlive that text; it is empty when the
// path names the root itself.
struct KeyPath {
  Root root;
  std::wstring_view subkey;
};

std::optional<KeyPath> parse_key_path(std::wstring_view path) {
  for (Root r : platform::registry::all_roots) {  // the device's order, compared exactly
    const std::wstring_view name = platform::registry::root_name(r);
    // substr clamps its length, so a path shorter than the root's name simply compares unequal.
    if (path.substr(0, name.size()) != name) continue;
    if (path.size() == name.size()) return KeyPath{r, {}};
    // The root name must end there: "HKEY_USERSX\A" names no key rather than HKEY_USERS\A.
    if (path[name.size()] != L'\\') return std::nullopt;
    // Skips the separator: "HKEY_CURRENT_USER" has 17 characters, so in
    // "HKEY_CURRENT_USER\Software" the subkey starts at 18.
    return KeyPath{r, path.substr(name.size() + 1)};
  }
  return std::nullopt;
}

// Opens the key as the device's registry did: created when missing.
std::optional<KeyPath> open_key(std::wstring_view path) {
  auto key = parse_key_path(path);
  if (!key || !platform::registry::user_registry().create_key(key->root, key->subkey)) return std::nullopt;
  return key;
}

std::optional<Value> read_value(std::wstring_view path, std::wstring_view name) {
  auto key = parse_key_path(path);
  if (!key) return std::nullopt;
  return platform::registry::user_registry().open_and_get_value(key->root, key->subkey, name);
}

bool write_value(std::wstring_view path, std::wstring_view name, const Value& value) {
  auto key = open_key(path);
  return key && platform::registry::user_registry().set_value(key->root, key->subkey, name, value);
}

}  // namespace

bool registry_read_dword(std::wstring_view key_path, std::wstring_view value_name, std::uint32_t& out) {
  auto v = read_value(key_path, value_name);
  // The size is checked along with the type because the four octets are indexed directly below.
  if (!v || v->type != platform::registry::type_dword || v->data.size() != 4) return false;
  // Lowest octet first: 2C 01 00 00 gives 0x2C + 0x100 = 300. Each octet is widened before its
  // shift so that the top one cannot run into an int's sign bit.
  out = static_cast<std::uint32_t>(v->data[0]) | (static_cast<std::uint32_t>(v->data[1]) << 8) |
        (static_cast<std::uint32_t>(v->data[2]) << 16) | (static_cast<std::uint32_t>(v->data[3]) << 24);
  return true;
}

bool registry_write_dword(std::wstring_view key_path, std::wstring_view value_name, std::uint32_t value) {
  return write_value(key_path, value_name, Value::dword(value));
}

bool registry_read_string(std::wstring_view key_path, std::wstring_view value_name, std::wstring& out) {
  auto v = read_value(key_path, value_name);
  if (!v) return false;
  // Comes before the conversion, so a value too short for one UTF-16 character reads as empty,
  // whatever its type, instead of failing.
  if (v->data.size() <= 1) {
    out.clear();
    return true;
  }
  auto text = v->text();
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool registry_write_string(std::wstring_view key_path, std::wstring_view value_name, std::wstring_view text) {
  return write_value(key_path, value_name, Value::string(text));
}

bool registry_read_binary(std::wstring_view key_path, std::wstring_view value_name, std::vector<std::uint8_t>& buffer) {
  auto v = read_value(key_path, value_name);
  if (!v) return false;
  // Comes before the type check, so success does not promise any octets; callers must check the
  // size before they index the buffer.
  if (v->data.empty()) {
    buffer.clear();
    return true;
  }
  if (v->type != platform::registry::type_binary) return false;
  buffer = std::move(v->data);
  return true;
}

std::vector<std::wstring> registry_enum_subkeys(std::wstring_view key_path) {
  auto key = parse_key_path(key_path);
  if (!key) return {};
  // A failed listing and a key without subkeys look the same to the caller.
  return platform::registry::user_registry().subkeys(key->root, key->subkey).value_or(std::vector<std::wstring>{});
}

}  // namespace os
