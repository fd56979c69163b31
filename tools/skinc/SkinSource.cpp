/*
 * Parses the XML text of a skin into a Skin model and writes such a model back as XML. Reading
 * goes from the root element down through kinds, forms and controls to single values, and gathers
 * problems in one shared Diagnostics list instead of stopping at the first, except when the XML is
 * malformed or has the wrong root. An object that has a name attribute stays in the model even
 * when something inside it was wrong, while a value or resolution that failed is left out. Callers
 * therefore have to look at the diagnostics as well as the returned flag. Writing walks the model
 * in its own order and escapes text so that it can be parsed again.
 */
#include "tools/skinc/SkinSource.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>

#include <pugixml.hpp>

#include "platform/text/Text.h"

namespace skinc {

using skinner::format::value_type_word;

// Warnings do not count, so a list that holds only warnings gives false, as does an empty one.
bool Diagnostics::has_errors() const {
  return std::any_of(m_list.begin(), m_list.end(),
                     [](const Diagnostic& d) { return d.level == Diagnostic::Level::error; });
}

std::string Diagnostics::format() const {
  std::string out;
  for (const Diagnostic& d : m_list) {
    out += d.file;
    if (d.line > 0) out += ":" + std::to_string(d.line);
    out += d.level == Diagnostic::Level::error ? ": error: " : ": warning: ";
    out += d.text;
    out += '\n';
  }
  return out;
}

std::string quoted(const std::wstring& name) { return "\"" + platform::text::to_utf8(name) + "\""; }

namespace {

// ---- reading ------------------------------------------------------------------------------------

class SourceReader {
 public:
  // Only views and references are kept, so the text, the file name and the diagnostics must
  // outlive the reader. The offsets of the line feeds are gathered in ascending order, which the
  // binary search in line_at relies on.
  SourceReader(std::string_view xml, const std::string& file, Diagnostics& diagnostics)
      : m_xml(xml), m_file(file), m_diagnostics(diagnostics) {
    for (std::size_t i = 0; i < xml.size(); ++i)
      if (xml[i] == '\n') m_line_ends.push_back(i);
  }

  // False when anything was reported as an error, even though out may by then hold most of the
  // skin.
  bool read(Skin& out);
  // The text is XML with a <skin> root: what read took of it can be checked further.
  bool has_skin_element() const { return m_has_skin_element; }

 private:
  int line_at(std::ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const auto it = std::lower_bound(m_line_ends.begin(), m_line_ends.end(), static_cast<std::size_t>(offset));
    return static_cast<int>(it - m_line_ends.begin()) + 1;
  }
  int line_of(const pugi::xml_node& node) const { return line_at(node.offset_debug()); }
  void error(const pugi::xml_node& node, std::string text) { m_diagnostics.error(m_file, line_of(node), std::move(text)); }

  bool check_attributes(const pugi::xml_node& node, std::initializer_list<const char*> allowed);
  const char* attribute(const pugi::xml_node& node, const char* name);
  bool required(const pugi::xml_node& node, const char* name, std::wstring& out);
  bool integer_attribute(const pugi::xml_node& node, const char* attribute, std::int32_t& out);
  bool parse_int(const pugi::xml_node& node, std::string_view text, std::int32_t& out);
  std::wstring element_text(const pugi::xml_node& node, bool& ok);
  bool read_value(const pugi::xml_node& node, Object& owner);
  bool read_object(const pugi::xml_node& node, Object& object, const char* base_attribute, bool controls,
                   Form* form);

  std::string_view m_xml;
  const std::string& m_file;
  Diagnostics& m_diagnostics;
  std::vector<std::size_t> m_line_ends;
  bool m_has_skin_element = false;
};

std::wstring wide(const char* utf8) { return platform::text::from_utf8(utf8); }

// Reports every attribute that is not in the allowed list, not just the first. Missing attributes
// pass here; required and integer_attribute report those.
bool SourceReader::check_attributes(const pugi::xml_node& node, std::initializer_list<const char*> allowed) {
  bool ok = true;
  for (const pugi::xml_attribute& a : node.attributes()) {
    const bool known = std::any_of(allowed.begin(), allowed.end(),
                                   [&](const char* name) { return std::strcmp(name, a.name()) == 0; });
    if (!known) {
      error(node, std::string("<") + node.name() + "> has no attribute \"" + a.name() + "\"");
      ok = false;
    }
  }
  return ok;
}

// The pointer belongs to the parsed document and is valid only while that document lives. An
// attribute that is present but empty gives an empty string, not null, and so counts as given.
const char* SourceReader::attribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) {
    error(node, std::string("<") + node.name() + "> needs the attribute \"" + name + "\"");
    return nullptr;
  }
  return a.value();
}

bool SourceReader::required(const pugi::xml_node& node, const char* name, std::wstring& out) {
  const char* value = attribute(node, name);
  if (value) out = wide(value);
  return value != nullptr;
}

// Blanks around the number are dropped, then the rest must be used up completely: " 42 " gives 42,
// while "4x", "+4", an empty text and 3000000000 are errors. After a failure out may already have
// been changed, as with "4x", so callers must not use it.
bool SourceReader::parse_int(const pugi::xml_node& node, std::string_view text, std::int32_t& out) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    error(node, "\"" + std::string(text) + "\" is not a 32-bit integer");
    return false;
  }
  return true;
}

// The null test has to come first, because a string view cannot be built from a null pointer.
bool SourceReader::integer_attribute(const pugi::xml_node& node, const char* name, std::int32_t& out) {
  const char* value = attribute(node, name);
  return value != nullptr && parse_int(node, value, out);
}

// The element's text exactly as written; elements inside it are errors.
std::wstring SourceReader::element_text(const pugi::xml_node& node, bool& ok) {
  // Text and CDATA pieces are joined in order, so a<![CDATA[<b]]>c gives a<bc. The flag is only
  // ever lowered here, so a failure that the caller found earlier is kept.
  std::string text;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    } else if (child.type() == pugi::node_element) {
      error(child, std::string("<") + child.name() + "> cannot stand inside <" + node.name() + ">");
      ok = false;
    }
  }
  return platform::text::from_utf8(text);
}

// Reads one value element and adds it to the owner only if all of it was valid, so the owner never
// holds a half-read value. The element's tag picks both the value type and where the data comes
// from: attributes for pairs and colours, element text for the others.
bool SourceReader::read_value(const pugi::xml_node& node, Object& owner) {
  const std::string_view tag = node.name();
  static constexpr std::string_view tags[] = {"int", "bool", "pair", "string", "image", "color", "font"};
  if (std::find(std::begin(tags), std::end(tags), tag) == std::end(tags)) {
    error(node, "unknown element <" + std::string(tag) + ">");
    return false;
  }
  Value v;
  v.line = line_of(node);
  bool ok = true;
  // The chain of conditions stops at the first failure, so one faulty element does not set off a
  // row of follow-up messages.
  if (tag == "pair") {
    ok = check_attributes(node, {"key", "x", "y"}) && required(node, "key", v.key) &&
         integer_attribute(node, "x", v.a) && integer_attribute(node, "y", v.b);
    v.type = ValueType::pair;
  } else if (tag == "color") {
    ok = check_attributes(node, {"key", "r", "g", "b"}) && required(node, "key", v.key) &&
         integer_attribute(node, "r", v.a) && integer_attribute(node, "g", v.b) && integer_attribute(node, "b", v.c);
    v.type = ValueType::colour;
    // The range is tested only when all three channels were read, since an unread one would still
    // hold its default 0. As ok drops at the first bad channel, r="300" g="400" reports only 300.
    for (std::int32_t channel : {v.a, v.b, v.c}) {
      if (ok && (channel < 0 || channel > 255)) {
        error(node, "colour channel " + std::to_string(channel) + " is outside 0 to 255");
        ok = false;
      }
    }
  } else {
    ok = check_attributes(node, {"key"}) && required(node, "key", v.key);
    // Called even if the attributes were wrong, so that elements nested in the value are reported
    // in the same run.
    const std::wstring text = element_text(node, ok);
    if (!ok) return false;
    if (tag == "int") {
      v.type = ValueType::integer;
      ok = parse_int(node, platform::text::to_utf8(text), v.a);
    } else if (tag == "bool") {
      // A boolean is stored as an integer 1 or 0, so the model no longer knows it was one and
      // write_source puts it out as an int element. The words must match exactly: unlike for
      // integers, blanks around them are not dropped.
      v.type = ValueType::integer;
      static constexpr std::pair<const wchar_t*, int> words[] = {{L"true", 1}, {L"false", 0}, {L"1", 1}, {L"0", 0}};
      const auto* found = std::find_if(std::begin(words), std::end(words),
                                       [&](const auto& w) { return text == w.first; });
      if (found == std::end(words)) {
        error(node, "\"" + platform::text::to_utf8(text) + "\" is not a boolean (true, false, 1 or 0)");
        return false;
      }
      v.a = found->second;
    } else {
      v.type = tag == "string" ? ValueType::string : tag == "image" ? ValueType::image : ValueType::font;
      v.text = text;
    }
  }
  if (ok) owner.values.push_back(std::move(v));
  return ok;
}

// Shared by kinds, forms and controls, which differ in the attribute that names their base: "base"
// for a kind, "kind" for the other two. For a form, object and form are the same instance, so
// values and controls end up together. The form pointer is used only when controls is true; the
// other callers pass null.
bool SourceReader::read_object(const pugi::xml_node& node, Object& object, const char* base_attribute,
                               bool controls, Form* form) {
  object.line = line_of(node);
  bool ok = required(node, "name", object.name);
  // The base is optional and stays empty when the attribute is absent. Whether it names an
  // existing kind is not looked at here.
  if (const pugi::xml_attribute base = node.attribute(base_attribute)) object.base = wide(base.value());
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      const std::string_view text = child.value();
      // White space between elements is layout and is ignored; any other text here is an error.
      if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        error(child, "text outside a value in <" + std::string(node.name()) + ">");
        ok = false;
      }
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    // Controls are read by the same method with controls turned off, so the nesting ends at one
    // level. A control element inside a kind or another control falls through to read_value and is
    // reported there as unknown.
    if (controls && std::strcmp(child.name(), "control") == 0) {
      Control control;
      if (!check_attributes(child, {"name", "type", "kind"})) ok = false;
      if (const pugi::xml_attribute type = child.attribute("type")) control.type_name = wide(type.value());
      if (!read_object(child, control, "kind", false, nullptr)) ok = false;
      // Kept despite errors in its values, so that the checks after reading see it too.
      if (child.attribute("name")) form->controls.push_back(std::move(control));
      continue;
    }
    if (!read_value(child, object)) ok = false;
  }
  return ok;
}

bool SourceReader::read(Skin& out) {
  pugi::xml_document document;
  // The extra flag keeps text made only of white space when it is the sole child of its element,
  // so a string value of two spaces is not lost. Naming the encoding keeps the parser from
  // guessing it or converting the text, so its offsets are positions in m_xml and line_at can use
  // them.
  const pugi::xml_parse_result parsed =
      document.load_buffer(m_xml.data(), m_xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                           pugi::encoding_utf8);
  if (!parsed) {
    m_diagnostics.error(m_file, line_at(parsed.offset), std::string("not well-formed XML: ") + parsed.description());
    return false;
  }
  const pugi::xml_node root = document.document_element();
  if (std::strcmp(root.name(), "skin") != 0) {
    error(root, "the root element must be <skin>, not <" + std::string(root.name()) + ">");
    return false;
  }
  // Set before the children are read, so errors further down do not hide that the root was right.
  m_has_skin_element = true;
  bool ok = check_attributes(root, {"name"});
  // A missing name gives an empty one without a message. The name is overwritten, but resolutions,
  // kinds and forms are appended to, so out should start empty.
  out.name = wide(root.attribute("name").value());
  for (const pugi::xml_node& child : root.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      if (std::string_view(child.value()).find_first_not_of(" \t\r\n") != std::string_view::npos) {
        error(child, "text outside a value in <skin>");
        ok = false;
      }
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    const std::string_view tag = child.name();
    if (tag == "resolution") {
      Resolution entry;
      entry.line = line_of(child);
      // Added only when both numbers were read; one bad size leaves out the whole resolution.
      if (check_attributes(child, {"width", "height"}) && integer_attribute(child, "width", entry.width) &&
          integer_attribute(child, "height", entry.height)) {
        out.resolutions.push_back(entry);
      } else {
        ok = false;
      }
    } else if (tag == "kind") {
      Object kind;
      if (!check_attributes(child, {"name", "base"})) ok = false;
      if (!read_object(child, kind, "base", false, nullptr)) ok = false;
      // A kind without a name attribute is dropped, but only after read_object has reported what
      // is wrong inside it. Forms below are handled the same way.
      if (child.attribute("name")) out.kinds.push_back(std::move(kind));
    } else if (tag == "form") {
      Form form;
      if (!check_attributes(child, {"name", "kind"})) ok = false;
      if (!read_object(child, form, "kind", true, &form)) ok = false;
      if (child.attribute("name")) out.forms.push_back(std::move(form));
    } else {
      error(child, "unknown element <" + std::string(tag) + "> in <skin>");
      ok = false;
    }
  }
  return ok;
}

// ---- writing ------------------------------------------------------------------------------------

// Escapes for element text and attribute values. Control characters (tab, line feeds included)
// become character references, so that they survive the parser's line-end and white-space rules.
void put_escaped(std::string& out, const std::wstring& text, bool attribute) {
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += "&amp;"; break;
      case L'<': out += "&lt;"; break;
      case L'>': out += "&gt;"; break;
      // A quote would end an attribute value early, but it is harmless in element text and stays
      // readable there.
      case L'"':
        if (attribute) out += "&quot;";
        else out += '"';
        break;
      default:
        if (c < 0x20) out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        else out += platform::text::to_utf8(std::wstring_view(&c, 1));
    }
  }
}

void put_attribute(std::string& out, const char* name, const std::wstring& value) {
  out += ' ';
  out += name;
  out += "=\"";
  put_escaped(out, value, true);
  out += '"';
}

// Each value goes out in the form read_value accepts. The opening tag comes from value_type_word,
// so its words have to agree with the tags listed there and with the literal closing tag of
// integers.
void put_values(std::string& out, const std::vector<Value>& values, const std::string& indent) {
  for (const Value& v : values) {
    const std::string word(value_type_word(v.type));
    out += indent + "<" + word;
    put_attribute(out, "key", v.key);
    switch (v.type) {
      case ValueType::integer: out += ">" + std::to_string(v.a) + "</int>\n"; break;
      case ValueType::pair:
        out += " x=\"" + std::to_string(v.a) + "\" y=\"" + std::to_string(v.b) + "\"/>\n";
        break;
      case ValueType::colour:
        out += " r=\"" + std::to_string(v.a) + "\" g=\"" + std::to_string(v.b) + "\" b=\"" + std::to_string(v.c) +
               "\"/>\n";
        break;
      case ValueType::string:
      case ValueType::image:
      case ValueType::font:
        // An element without content reads back as an empty text, so the short form loses nothing.
        if (v.text.empty()) {
          out += "/>\n";
        } else {
          out += ">";
          put_escaped(out, v.text, false);
          out += "</" + word + ">\n";
        }
        break;
    }
  }
}

// An object element: its values, then (for a form) its controls.
template <class Children>
void put_object(std::string& out, const char* tag, const Object& object, const char* base_attribute,
                const std::wstring* type_name, const std::string& indent, Children&& children, bool has_children) {
  out += indent + "<" + tag;
  put_attribute(out, "name", object.name);
  // An empty type or base is left out, which reads back as the same empty string.
  if (type_name && !type_name->empty()) put_attribute(out, "type", *type_name);
  if (!object.base.empty()) put_attribute(out, base_attribute, object.base);
  if (object.values.empty() && !has_children) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  put_values(out, object.values, indent + "  ");
  children();
  out += indent + "</" + tag + ">\n";
}

}  // namespace

// True means only that the text was well-formed and its root was a skin element, so it can come
// with errors in the diagnostics. The result of read is ignored on purpose, because a partly read
// model can still be checked further.
bool read_source(std::string_view xml, const std::string& file, Skin& out, Diagnostics& diagnostics) {
  SourceReader reader(xml, file, diagnostics);
  reader.read(out);
  return reader.has_skin_element();
}

// Resolutions, kinds, forms and controls keep the order they have in the model; for controls that
// order has a meaning. An empty model still gives a complete skin element with an empty name.
std::string write_source(const Skin& skin) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin";
  put_attribute(out, "name", skin.name);
  out += ">\n";
  for (const Resolution& r : skin.resolutions)
    out += "  <resolution width=\"" + std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\"/>\n";
  for (const Object& kind : skin.kinds) put_object(out, "kind", kind, "base", nullptr, "  ", [] {}, false);
  for (const Form& form : skin.forms) {
    // Controls are indented by four spaces and their values by six, as put_object adds two for the
    // values it writes.
    put_object(
        out, "form", form, "kind", nullptr, "  ",
        [&] {
          for (const Control& control : form.controls)
            put_object(out, "control", control, "kind", &control.type_name, "    ", [] {}, false);
        },
        !form.controls.empty());
  }
  out += "</skin>\n";
  return out;
}

}  // namespace skinc
