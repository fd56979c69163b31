// Feeds arbitrary octets to the XML layer as outside text (an SMS, a file from another device):
// a load either fails or gives a document that can be walked, read with every typed attribute
// reader, printed, and read back to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/Xml.h"
#include "platform/text/Text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void walk(const liba::ComHolder& node, int depth) {
  if (depth > 64) return;
  const int n = liba::xml_child_count(node);
  for (int i = 0; i < n; ++i) {
    const liba::ComHolder child = liba::xml_child_at(node, i);
    check(!child.empty());
    const std::wstring name = liba::xml_node_name(child);
    check(liba::xml_find_child(node, name).empty() == false);
    for (const std::wstring& attribute : liba::xml_attribute_names(child)) {
      std::wstring text;
      check(liba::xml_get_attribute_text(child, attribute, text));
      int i_value = 0;
      double d_value = 0;
      bool b_value = false;
      liba::DateTime t;
      platform::gfx::Point p;
      liba::xml_get_attribute(child, attribute, i_value);
      liba::xml_get_attribute(child, attribute, d_value);
      liba::xml_get_attribute(child, attribute, b_value);
      liba::xml_get_attribute(child, attribute, t);
      liba::xml_get_attribute(child, attribute, p);
    }
    walk(child, depth + 1);
  }
  check(liba::xml_child_at(node, n).empty());
}

void load(const std::wstring& text) {
  const liba::ComHolder doc = liba::xml_load_string(text);
  if (doc.empty()) return;
  check(doc.is_document());
  walk(doc, 0);
  const std::wstring printed = liba::xml_get_xml(doc);
  const liba::ComHolder again = liba::xml_load_string(printed);
  check(!again.empty());
  check(liba::xml_get_xml(again) == printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view octets(reinterpret_cast<const char*>(data), size);
  load(platform::text::from_utf8(octets));
  load(platform::text::from_cp1252(octets));
  return 0;
}
