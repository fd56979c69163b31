/*
 * Builds a tree of text-valued nodes from a schema document, lays the stored values over it,
 * settles each node's value and writes the tree back as a new document. A load runs through
 * load_documents in a fixed order: read_schema makes the nodes, read_values can only fill nodes
 * that exist, and apply_defaults comes last because it must see which values are still empty or
 * unusable. The values path and the record of an unreadable values file are set by load and used
 * by save_as, which decides from them what may be overwritten.
 */
#include "base/Settings.h"

#include <filesystem>

#include "base/File.h"
#include "base/Path.h"
#include "base/Log.h"
#include "base/Stopwatch.h"
#include "base/Text.h"
#include "platform/text/Text.h"

namespace {

using liba::ComHolder;

// The element children of `node`, in document order.
template <class F>
void for_each_element(const ComHolder& node, F&& f) {
  const int n = liba::xml_child_count(node);
  for (int i = 0; i < n; ++i) {
    const ComHolder child = liba::xml_child_at(node, i);
    // The children counted here can also be text or comments, which carry no settings.
    if (child.is_element()) f(child);
  }
}

// A start-up progress line of the load.
void progress(int step) {
  get_log() << seconds_since_startup() << L" WinMain: Settings::load " + std::to_wstring(step) + L"\n";
}

}  // namespace

std::vector<liba::SettingParam> liba::setting_params(const SettingNode& node) {
  std::vector<liba::SettingParam> params;
  for_each_element(node.schema_element(), [&](const ComHolder& element) {
    if (liba::xml_node_name(element) != L"Param") return;
    // The entry is added before its attributes are read, so a Param that lacks one still takes its
    // place in the list.
    liba::SettingParam& param = params.emplace_back();
    liba::xml_get_attribute(element, L"name", param.name);
    liba::xml_get_attribute(element, L"value", param.value);
  });
  return params;
}

void liba::PlainSettingNormalizer::normalize(SettingNode& node) {
  const std::wstring d = node.schema_attribute(L"default");
  const std::wstring v = node.value();
  if (node.type() == L"CheckBox") {
    bool on = false;
    // The second assignment makes a failed conversion false whatever the converter left in `on`.
    if (!liba::from_string(v.empty() ? d : v, on)) on = false;
    node.set(on);
    return;
  }
  if (node.type() == L"ComboBox") {
    std::wstring fallback;
    for (const liba::SettingParam& param : liba::setting_params(node)) {
      // A value that is among the choices leaves the node untouched.
      if (param.value == v) return;
      if (fallback.empty()) fallback = param.value;
      // A name match replaces the fallback taken from an earlier Param. With the Params Metric=0
      // and Miles=1, the default "Miles" and the stored value "7", the fallback is first "0", then
      // "1", and "1" is stored.
      if (param.name == d) fallback = param.value;
    }
    node.set(fallback);
    return;
  }
  if (v.empty()) node.set(d);
}

SettingNode& SettingNode::operator[](const std::wstring& name) {
  SettingNode* child = find(name);
  // The fatal report does not return, so the null pointer is never dereferenced below.
  if (!child) gluck(L"SettingNode::operator[]", L"reference to non-existent branch'" + name + L"'");
  return *child;
}

const SettingNode& SettingNode::operator[](const std::wstring& name) const {
  // The cast selects the non-const overload, which only looks up; without it this operator would
  // call itself forever.
  return const_cast<SettingNode&>(*this)[name];
}

SettingNode* SettingNode::find(const std::wstring& name) {
  for (SettingNode& child : m_children) {
    // The pointer leads into the vector of children: adding a child to this node or loading the
    // tree again invalidates it.
    if (child.m_name == name) return &child;
  }
  return nullptr;
}

const SettingNode* SettingNode::find(const std::wstring& name) const {
  return const_cast<SettingNode*>(this)->find(name);
}

bool SettingNode::get(std::wstring& out) const {
  out = m_value;
  return true;
}

bool SettingNode::get(int& out) const { return liba::from_string(m_value, out); }
bool SettingNode::get(double& out) const { return liba::from_string(m_value, out); }
bool SettingNode::get(bool& out) const { return liba::from_string(m_value, out); }

int SettingNode::as_int(int fallback) const {
  int v = 0;
  // The result of get decides, so whatever a failed conversion left in `v` is not returned.
  return get(v) ? v : fallback;
}

double SettingNode::as_double(double fallback) const {
  double v = 0;
  return get(v) ? v : fallback;
}

bool SettingNode::as_bool(bool fallback) const {
  bool v = false;
  return get(v) ? v : fallback;
}

void SettingNode::set(int value) { liba::to_string(value, m_value); }
void SettingNode::set(double value) { liba::to_string(value, m_value); }
void SettingNode::set(bool value) { liba::to_string(value, m_value); }

std::wstring SettingNode::schema_attribute(const std::wstring& name) const {
  std::wstring text;
  liba::xml_get_attribute(m_schema_element, name, text);
  return text;
}

Settings::Settings(std::unique_ptr<liba::SettingNormalizer> normalizer)
    : SettingNode(this),
      m_normalizer(normalizer ? std::move(normalizer) : std::make_unique<liba::PlainSettingNormalizer>()) {}

// The delegated constructor has finished before load runs, so the normalizer that apply_defaults
// needs is in place. The result of load is dropped here; has_schema tells afterwards whether there
// is a tree.
Settings::Settings(const std::wstring& path, std::unique_ptr<liba::SettingNormalizer> normalizer)
    : Settings(std::move(normalizer)) {
  load(path);
}

bool Settings::load(const std::wstring& path) {
  progress(1);
  m_values_path = liba::replace_extension(path, L"ini");
  // A file noted by an earlier load must not be moved aside on behalf of this one.
  m_unreadable_values.clear();
  const ComHolder schema = liba::xml_load_file(liba::replace_extension(m_values_path, L"tree"));
  // Without a "Tree" element this call empties the tree and returns false; the values file is not
  // even opened.
  if (!liba::xml_find_child(schema, L"Tree").is_element()) return load_documents(schema, ComHolder());

  progress(2);
  const ComHolder values = liba::xml_load_file(m_values_path);
  // A file that exists but yields no "Settings" element counts as unreadable, while an absent one
  // is an ordinary first start. Only the first kind is remembered for save_as.
  if (!liba::xml_find_child(values, L"Settings").is_element() &&
      os::FileInfo(m_values_path).attributes != os::FileInfo::not_found) {
    m_unreadable_values = liba::expand_path(m_values_path);
    get_log() << L"Settings::load: can't read the values file " + m_unreadable_values + L"; defaults used\n";
  }
  progress(3);
  const bool loaded = load_documents(schema, values);
  progress(4);
  return loaded;
}

bool Settings::save() { return save_as(m_values_path); }

bool Settings::save_as(const std::wstring& path) {
  // The path is taken over before any check, so it stays the values path even when this save
  // fails.
  m_values_path = path;
  const std::wstring target = liba::expand_path(path);
  if (!has_schema()) {
    get_log() << L"Settings::save_as: no settings schema loaded; " + target + L" left as it is\n";
    return false;
  }
  // Saving to another path leaves the note in place, so a later save to the unreadable file still
  // moves it aside first.
  if (!m_unreadable_values.empty() && liba::is_same_path(target, m_unreadable_values)) {
    std::error_code ec;
    const std::string from = platform::text::to_utf8(target);
    // The suffix is added to the whole name: "app.ini" becomes "app.ini.bad". With `ec` a failure
    // is reported here instead of thrown.
    std::filesystem::rename(from, from + ".bad", ec);
    if (ec) {  // keep the unreadable file rather than write over it
      get_log() << L"Settings::save_as: can't move the unreadable " + target + L" aside; not saved\n";
      return false;
    }
    get_log() << L"Settings::save_as: the unreadable values file is kept as " + target + L".bad\n";
    // From here on the path holds a file written by the program; with the note still set, the next
    // save would move that one aside too.
    m_unreadable_values.clear();
  }
  if (liba::xml_save_file(values_document(), path)) return true;
  get_log() << L"Settings::save_as: can't write " + target + L"\n";
  return false;
}

// Only the node part of the object is replaced, so the normalizer and the paths survive.
// References to nodes of the previous tree are invalid after this call, even when it returns
// false.
bool Settings::load_documents(const ComHolder& schema, const ComHolder& values) {
  *static_cast<SettingNode*>(this) = SettingNode(this);
  // Emptied before the check below, so that after a failed load has_schema is false and save_as
  // refuses to write an empty tree.
  m_schema = ComHolder();
  const ComHolder tree = liba::xml_find_child(schema, L"Tree");
  if (!tree.is_element()) return false;
  m_schema = schema;
  read_schema(*this, tree);

  const ComHolder stored = liba::xml_find_child(values, L"Settings");
  if (stored.is_element()) read_values(*this, stored);
  apply_defaults(*this);
  return true;
}

void Settings::read_schema(SettingNode& node, const ComHolder& element) {
  node.m_schema_element = element;
  liba::xml_get_attribute(element, L"name", node.m_name);
  liba::xml_get_attribute(element, L"type", node.m_type);
  liba::xml_get_attribute(element, L"visible", node.m_visible);
  liba::xml_get_attribute(element, L"readonly", node.m_readonly);
  for_each_element(element, [&](const ComHolder& child) {
    if (liba::xml_node_name(child) != L"Node") return;
    // The child goes into the vector before its own subtree is read. The recursion adds only to
    // that child's vector, so the reference from back() holds for the whole call.
    node.m_children.push_back(SettingNode(this));
    read_schema(node.m_children.back(), child);
  });
}

void Settings::read_values(SettingNode& node, const ComHolder& element) {
  // Only the node's own value is guarded; the walk goes on below a read-only node. Elements that
  // repeat a name all go to the first node with that name.
  if (!node.m_readonly) liba::xml_get_attribute(element, L"value", node.m_value);
  for_each_element(element, [&](const ComHolder& child) {
    if (SettingNode* match = node.find(liba::xml_node_name(child))) read_values(*match, child);
  });
}

void Settings::apply_defaults(SettingNode& node) {
  if (node.m_readonly) {
    // The schema text is taken as it stands, without the normalizer: a read-only CheckBox with the
    // default "1" keeps "1".
    node.m_value = node.schema_attribute(L"default");
  } else {
    // The constructor puts a plain normalizer in place of a null one, so no test is needed. The
    // root passes through here as well.
    m_normalizer->normalize(node);
  }
  for (SettingNode& child : node.m_children) apply_defaults(child);
}

namespace {

void write_node(const SettingNode& node, const ComHolder& parent) {
  const ComHolder element = liba::xml_append_element(parent, node.name());
  liba::xml_set_attribute(element, L"value", node.value());
  for (const SettingNode& child : node.children()) {
    // The flag is tested on the child before the call, so the top-level nodes that values_document
    // passes in are written whatever their flag.
    if (!child.is_readonly()) write_node(child, element);
  }
}

}  // namespace

ComHolder Settings::values_document() const {
  const ComHolder document = liba::xml_create_document();
  const ComHolder settings = liba::xml_append_element(document, L"Settings");
  for (const SettingNode& child : children()) write_node(child, settings);
  return document;
}
