// The registry file is the user's to edit, so any octets may sit there. Reading must never crash,
// and whatever reads must write back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/RegistryFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::registry;
  const ParseResult first = parse_registry_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.tree) return 0;
  const std::string text = format_registry_text(*first.tree);
  const ParseResult second = parse_registry_text(text);
  if (!second.tree || !(*second.tree == *first.tree)) std::abort();
  if (format_registry_text(*second.tree) != text) std::abort();
  return 0;
}
