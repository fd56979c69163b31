// The program's XML layer: every XML file and text (settings schema and values, labels, trip
// statistics, SMS messages) is read and written through these few operations over node handles.
// Callers never see the XML library underneath.
//
// Outside XML is handled defensively: a document type declaration (and with it every entity
// definition) makes a load fail, so no entity is ever expanded and nothing is fetched; texts and
// files beyond a size cap are refused before parsing; and a document must be well formed with
// exactly one document element. Files are saved through a temporary file renamed over the old one,
// so a crash or a full disk never leaves half a file.
//
// Failures never end the program: loads give an empty handle, queries give empty handles, empty
// texts, zero counts or false, and operations on an empty handle do nothing.
//
// Node names are the document model's: an element's tag, and "#document", "#text",
// "#cdata-section", "#comment" for the other kinds, which therefore never match an element name.
// Comments are kept as nodes; text that is only white space between elements is not.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace liba {

class DateTime;

// A handle to one node of a document (the document itself, an element, or any other node). Copies
// share the node; the document lives as long as any handle to one of its nodes does.
class ComHolder {
 public:
  ComHolder() = default;

  bool empty() const { return m_node == nullptr; }
  explicit operator bool() const { return !empty(); }
  bool is_document() const;
  bool is_element() const;

 private:
  friend struct XmlAccess;
  std::shared_ptr<pugi::xml_document> m_document;
  pugi::xml_node_struct* m_node = nullptr;
};

// Largest text xml_load_string parses, in UTF-8 octets (SMS texts are far smaller).
inline constexpr std::size_t xml_max_text_octets = 1u << 20;
// Largest file xml_load_file reads (labels files imported from elsewhere are the largest).
inline constexpr std::size_t xml_max_file_octets = 64u << 20;

// Documents.
ComHolder xml_create_document();
// The document of the file after path-macro expansion; empty when the file is missing, larger than
// xml_max_file_octets or not acceptable. The encoding comes from a byte-order mark (UTF-8, UTF-16,
// UTF-32), else from the declaration where it names Latin-1, else UTF-8.
ComHolder xml_load_file(const std::wstring& path);
ComHolder xml_load_string(const std::wstring& text);
// True when the document replaced the file at the expanded path (UTF-8, indented, with a
// declaration); the old file stays whole when this fails. Only a document handle saves.
bool xml_save_file(const ComHolder& document, const std::wstring& path);
// The XML text of the whole document, without a declaration and without added white space; empty
// for a handle that is not a document.
std::wstring xml_get_xml(const ComHolder& document);

// Nodes.
// A new element appended as the last child of `parent` (a document or an element); a document
// takes only one document element, and a name that is no XML name gives an empty handle.
ComHolder xml_append_element(const ComHolder& parent, const std::wstring& name);
// The first child of any kind whose node name equals `name` exactly.
ComHolder xml_find_child(const ComHolder& parent, const std::wstring& name);
int xml_child_count(const ComHolder& node);
// The child at a 0-based index counted over children of every kind; empty when out of range.
ComHolder xml_child_at(const ComHolder& node, int index);
// Every child, of every kind, in document order (one walk, where xml_child_at walks to each).
std::vector<ComHolder> xml_children(const ComHolder& node);
std::wstring xml_node_name(const ComHolder& node);
// In document order.
std::vector<std::wstring> xml_attribute_names(const ComHolder& node);

// Attributes. The getters return true only when the attribute exists and its text converts; out
// is unchanged otherwise, except where the number and boolean parsers write it before failing.
bool xml_get_attribute_text(const ComHolder& node, std::wstring_view name, std::wstring& out);
// Adds or replaces the attribute of an element; nothing for a name that is no XML name.
void xml_set_attribute_text(const ComHolder& element, const std::wstring& name, const std::wstring& value);

bool xml_get_attribute(const ComHolder& node, std::wstring_view name, std::wstring& out);
// Leading blanks and trailing characters allowed, as parse_int reads.
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, int& out);
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, double& out);
// One of the names of bool_names.
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, bool& out);
// "YYYY MM DD hh mm ss".
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, DateTime& out);
// Two integers in a row, for example "10 20".
bool xml_get_attribute(const ComHolder& node, std::wstring_view name, platform::gfx::Point& out);

void xml_set_attribute(const ComHolder& element, const std::wstring& name, const std::wstring& value);
void xml_set_attribute(const ComHolder& element, const std::wstring& name, const wchar_t* value);
// "%d".
void xml_set_attribute(const ComHolder& element, const std::wstring& name, int value);
// "%f" (six decimals).
void xml_set_attribute(const ComHolder& element, const std::wstring& name, double value);
// "true" or "false".
void xml_set_attribute(const ComHolder& element, const std::wstring& name, bool value);
// "YYYY MM DD hh mm ss": milliseconds are dropped.
void xml_set_attribute(const ComHolder& element, const std::wstring& name, const DateTime& value);

}  // namespace liba
