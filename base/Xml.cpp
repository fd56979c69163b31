// The XML layer over pugixml: see Xml.h.
#include "base/Xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string_view>

#include "base/DateTime.h"
#include "base/File.h"
#include "base/Path.h"
#include "base/Text.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Text.h"

namespace liba {

// Builds handles and looks into them; the only place that knows what a handle holds.
struct XmlAccess {
  // An empty handle becomes pugixml's null node, which has type node_null, no children and no
  // attributes. The queries below rely on this and so need no test for emptiness of their own.
  static pugi::xml_node node(const ComHolder& h) { return pugi::xml_node(h.m_node); }

  // The raw node pointer stays valid only while the document lives, so the handle stores both. A
  // null node stores neither, so the result of a failed search does not keep the document in
  // memory.
  static ComHolder make(const std::shared_ptr<pugi::xml_document>& document, pugi::xml_node node) {
    ComHolder h;
    if (node) {
      h.m_document = document;
      h.m_node = node.internal_object();
    }
    return h;
  }
  static ComHolder make(std::shared_ptr<pugi::xml_document> document) {
    ComHolder h;
    // Taken before the next line moves `document` away and leaves it null.
    h.m_node = document->internal_object();
    h.m_document = std::move(document);
    return h;
  }
  static const std::shared_ptr<pugi::xml_document>& document(const ComHolder& h) { return h.m_document; }
};

namespace {

using platform::text::from_utf8;
using platform::text::to_utf8;

// Turns a document, a comment, text or an empty handle into the null node, so attribute reads on
// them find nothing and set_text() returns early.
pugi::xml_node element_of(const ComHolder& h) {
  const pugi::xml_node n = XmlAccess::node(h);
  return n.type() == pugi::node_element ? n : pugi::xml_node();
}

// Comments stay nodes, as the device's document model kept them. The document type declaration,
// and text at the top level (kept through the fragment mode), are parsed only so that a document
// holding them can be refused.
constexpr unsigned parse_options =
    pugi::parse_default | pugi::parse_comments | pugi::parse_doctype | pugi::parse_fragment;

// Well formed as the program needs it: one document element, and at the top level besides it only
// comments, processing instructions and the declaration.
bool acceptable(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node n : document.children()) {
    switch (n.type()) {
      case pugi::node_element: ++elements; break;
      case pugi::node_comment:
      case pugi::node_pi:
      case pugi::node_declaration: break;
      default: return false;  // a document type declaration, or text outside the document element
    }
  }
  // Fragment mode lets pugixml accept input without any element, so the count must be tested here.
  // A lone comment gives 0 and "<a/><b/>" gives 2; both are refused.
  return elements == 1;
}

// load_buffer() works on its own copy of the data, so the callers may pass local buffers. When
// parsing or acceptable() fails, the shared pointer frees the partly built document on return.
ComHolder parse(const void* data, std::size_t size, pugi::xml_encoding encoding) {
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result result = document->load_buffer(data, size, parse_options, encoding);
  if (!result || !acceptable(*document)) return ComHolder();
  return XmlAccess::make(std::move(document));
}

// Collects serialised output.
class StringWriter : public pugi::xml_writer {
 public:
  // pugixml may deliver its output in several chunks, so each one is appended.
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

// An XML name, so that what is built prints as a document that loads again: a letter, '_' or ':'
// first, then also digits, '.' and '-'; characters beyond ASCII count as letters.
bool is_name(std::wstring_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L':' || c >= 0x80;
    const bool more = (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
    // The position decides for digits, '.' and '-': "a1" passes, while "1a" fails at index 0. A
    // blank is in neither group, so "a b" fails at index 1.
    if (!letter && !(i > 0 && more)) return false;
  }
  return true;
}

// The setters for attributes end here, with `value` already in UTF-8. An existing attribute keeps
// its place and gets the new value, so setting a name twice does not add a second attribute.
// pugixml copies both strings, so `key` may be local; a null character inside `value` would end
// the stored text.
void set_text(const ComHolder& element, const std::wstring& name, const std::string& value) {
  pugi::xml_node e = element_of(element);
  if (!e || !is_name(name)) return;
  const std::string key = to_utf8(name);
  pugi::xml_attribute a = e.attribute(key.c_str());
  if (!a) a = e.append_attribute(key.c_str());
  a.set_value(value.c_str());
}

}  // namespace

bool ComHolder::is_document() const { return XmlAccess::node(*this).type() == pugi::node_document; }
bool ComHolder::is_element() const { return XmlAccess::node(*this).type() == pugi::node_element; }

// The handle is not empty although the document has no children yet. It needs one
// xml_append_element() before its saved form would pass acceptable() on loading.
ComHolder xml_create_document() { return XmlAccess::make(std::make_shared<pugi::xml_document>()); }

ComHolder xml_load_string(const std::wstring& text) {
  const std::string octets = to_utf8(text);
  // The cap counts octets after conversion, not characters: 600,000 characters of two octets each
  // make 1,200,000 octets, above the limit of 1,048,576, and are refused.
  if (octets.size() > xml_max_text_octets) return ComHolder();
  // The text is already decoded, so a declaration naming another encoding does not count.
  return parse(octets.data(), octets.size(), pugi::encoding_utf8);
}

ComHolder xml_load_file(const std::wstring& path) {
  os::File file(path, os::File::mode_read);
  const std::uint64_t size = file.size();
  // Tested before the buffer is allocated, so an oversized file costs no memory and the cast to
  // size_t below cannot lose bits.
  if (file.has_error() || size > xml_max_file_octets) return ComHolder();
  std::string octets(static_cast<std::size_t>(size), '\0');
  // A short read counts as failure, so a file that shrank after its size was taken is not parsed
  // as if it were whole.
  if (file.read(octets.data(), octets.size()) != octets.size() || file.has_error()) return ComHolder();
  return parse(octets.data(), octets.size(), pugi::encoding_auto);
}

// The whole document is serialised into memory before the file system is touched. replace_file()
// returns a value that tests true on failure, hence the negation.
bool xml_save_file(const ComHolder& document, const std::wstring& path) {
  if (!document.is_document()) return false;
  StringWriter out;
  XmlAccess::document(document)->save(out, PUGIXML_TEXT("\t"), pugi::format_default, pugi::encoding_utf8);
  return !platform::fs::replace_file(expand_path(path), out.text);
}

std::wstring xml_get_xml(const ComHolder& document) {
  if (!document.is_document()) return std::wstring();
  StringWriter out;
  // print() works from the node and does not add a declaration, as save() does. One in a loaded
  // source is not in the tree either, because the parse options do not ask pugixml to keep it.
  XmlAccess::node(document).print(out, PUGIXML_TEXT(""), pugi::format_raw | pugi::format_no_declaration,
                                  pugi::encoding_utf8);
  return from_utf8(out.text);
}

ComHolder xml_append_element(const ComHolder& parent, const std::wstring& name) {
  pugi::xml_node p = XmlAccess::node(parent);
  if (p.type() != pugi::node_element && p.type() != pugi::node_document) return ComHolder();
  // Comments beside the document element do not count here. A second element would give a file
  // that acceptable() refuses at the next load.
  if (p.type() == pugi::node_document && p.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }))
    return ComHolder();
  if (!is_name(name)) return ComHolder();
  const std::string tag = to_utf8(name);
  // pugixml copies the tag, so the local string may go. The new handle shares ownership of the
  // parent's document and stays usable after the parent handle is gone.
  return XmlAccess::make(XmlAccess::document(parent), p.append_child(tag.c_str()));
}

std::wstring xml_node_name(const ComHolder& node) {
  const pugi::xml_node n = XmlAccess::node(node);
  switch (n.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration: return from_utf8(n.name());
    case pugi::node_document: return L"#document";
    case pugi::node_pcdata: return L"#text";
    case pugi::node_cdata: return L"#cdata-section";
    case pugi::node_comment: return L"#comment";
    // Reached by the null node, so an empty handle has an empty name.
    default: return std::wstring();
  }
}

// Comparing through xml_node_name() lets "#comment" or "#text" find nodes of those kinds. Each
// child passed costs a name conversion, so a caller that needs many children does better with one
// walk over xml_children().
ComHolder xml_find_child(const ComHolder& parent, const std::wstring& name) {
  for (pugi::xml_node n : XmlAccess::node(parent).children()) {
    ComHolder child = XmlAccess::make(XmlAccess::document(parent), n);
    if (xml_node_name(child) == name) return child;
  }
  return ComHolder();
}

// Comments and text count too, so the result matches the indexes of xml_child_at(): they run from
// 0 to the count less one.
int xml_child_count(const ComHolder& node) {
  int count = 0;
  for (pugi::xml_node n = XmlAccess::node(node).first_child(); n; n = n.next_sibling()) ++count;
  return count;
}

ComHolder xml_child_at(const ComHolder& node, int index) {
  if (index < 0) return ComHolder();
  pugi::xml_node n = XmlAccess::node(node).first_child();
  // With two children, index 1 takes one step to the second, and index 2 takes another to the null
  // node, from which make() gives an empty handle.
  for (int i = 0; n && i < index; ++i) n = n.next_sibling();
  return XmlAccess::make(XmlAccess::document(node), n);
}

// The walk ends before the caller sees the list, so children appended while going through it are
// not visited.
std::vector<ComHolder> xml_children(const ComHolder& node) {
  std::vector<ComHolder> children;
  for (pugi::xml_node n = XmlAccess::node(node).first_child(); n; n = n.next_sibling())
    children.push_back(XmlAccess::make(XmlAccess::document(node), n));
  return children;
}

std::vector<std::wstring> xml_attribute_names(const ComHolder& node) {
  std::vector<std::wstring> names;
  for (pugi::xml_attribute a : element_of(node).attributes()) names.push_back(from_utf8(a.name()));
  return names;
}

namespace {

// The cast matters where char is signed: an octet such as 0xC3 would be negative there and pass as
// ASCII.
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The attribute of an element by name; a short ASCII name (every name the program reads) is looked
// up without making a string for it.
pugi::xml_attribute attribute_of(const ComHolder& node, std::wstring_view name) {
  char ascii[32];
  // One place is kept for the terminator, so 31 characters fit and 32 go through to_utf8(). The
  // range test also makes the narrowing below lossless.
  if (name.size() < sizeof ascii && std::all_of(name.begin(), name.end(), [](wchar_t c) { return c > 0 && c < 0x80; })) {
    std::transform(name.begin(), name.end(), ascii, [](wchar_t c) { return static_cast<char>(c); });
    ascii[name.size()] = '\0';
    return element_of(node).attribute(ascii);
  }
  return element_of(node).attribute(to_utf8(name).c_str());
}

}  // namespace

// An attribute with an empty value gives true and an empty text, so the result tells it apart from
// a missing one.
bool xml_get_attribute_text(const ComHolder& node, std::wstring_view name, std::wstring& out) {
  const pugi::xml_attribute a = attribute_of(node, name);
  if (!a) return false;
  out = from_utf8(a.value());
  return true;
}

void xml_set_attribute_text(const ComHolder& element, const std::wstring& name, const std::wstring& value) {
  set_text(element, name, to_utf8(value));
}

bool xml_get_attribute(const ComHolder& node, std::wstring_view name, std::wstring& out) {
  return xml_get_attribute_text(node, name, out);
}

namespace {

template <typename T>
bool get_converted(const ComHolder& node, std::wstring_view name, T& out) {
  std::wstring text;
  return xml_get_attribute_text(node, name, text) && from_string(text, out);
}

// Numbers and booleans in ASCII (as the program writes them) are read from the octets themselves,
// which reads them as their wide text would be read; other text goes through the wide text.
template <typename T>
bool get_number(const ComHolder& node, std::wstring_view name, T& out) {
  const pugi::xml_attribute a = attribute_of(node, name);
  if (!a) return false;
  // This views the document's own memory, which `node` keeps alive, so the ASCII path makes no
  // copy.
  const std::string_view octets(a.value());
  if (std::all_of(octets.begin(), octets.end(), is_ascii)) return from_string(octets, out);
  return from_string(from_utf8(octets), out);
}

}  // namespace

bool xml_get_attribute(const ComHolder& node, std::wstring_view name, int& out) {
  return get_number(node, name, out);
}
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, double& out) {
  return get_number(node, name, out);
}
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, bool& out) {
  return get_number(node, name, out);
}
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, DateTime& out) {
  return get_converted(node, name, out);
}

bool xml_get_attribute(const ComHolder& node, std::wstring_view name, platform::gfx::Point& out) {
  std::wstring text;
  if (!xml_get_attribute_text(node, name, text)) return false;
  const wchar_t* first = text.data();
  const wchar_t* last = first + text.size();
  int x = 0;
  int y = 0;
  // parse_int() returns where it stopped, or null on failure. For "10 20" the first call sets x to
  // 10 and stops at the blank; the second skips it and sets y to 20. For "10" alone the second
  // fails, and `out` is untouched because x and y are locals.
  const wchar_t* p = parse_int(first, last, x);
  if (!p || !parse_int(p, last, y)) return false;
  out = platform::gfx::Point{x, y};
  return true;
}

void xml_set_attribute(const ComHolder& element, const std::wstring& name, const std::wstring& value) {
  xml_set_attribute_text(element, name, value);
}
// Without this overload a wide literal would convert to bool rather than to std::wstring, and
// "true" would be stored. A null pointer stores an empty value; it does not remove the attribute.
void xml_set_attribute(const ComHolder& element, const std::wstring& name, const wchar_t* value) {
  xml_set_attribute_text(element, name, value ? std::wstring(value) : std::wstring());
}
void xml_set_attribute(const ComHolder& element, const std::wstring& name, int value) {
  set_text(element, name, format_int(value));
}
void xml_set_attribute(const ComHolder& element, const std::wstring& name, double value) {
  set_text(element, name, format_double(value));
}
void xml_set_attribute(const ComHolder& element, const std::wstring& name, bool value) {
  std::wstring text;
  to_string(value, text);
  xml_set_attribute_text(element, name, text);
}
void xml_set_attribute(const ComHolder& element, const std::wstring& name, const DateTime& value) {
  set_text(element, name, value.to_text());
}

}  // namespace liba
