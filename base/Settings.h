// The program's settings: a tree of named nodes, each holding its value as text. The shape of the
// tree (which nodes exist, their types, which are shown and which are read-only, their defaults
// and how they are edited) comes from a schema installed with the program; the values come from a
// values file beside it that the program rewrites. Code reaches a setting by a path of names and
// reads it with a default at each read: settings[L"Navigation"][L"Units"].as_int(0).
//
// Schema "<base>.tree" (XML): the element "Tree" stands for the root; every element "Node" below
// "Tree" or another "Node" is one child node, in document order, with the attributes "name",
// "type", "visible" and "readonly" (bool names), "default", and whatever the value editors read
// ("kind", "Param" children...). Other elements are passed over.
//
// Values "<base>.ini" (XML, despite the extension): the element "Settings" stands for the root; below
// it one element per node, named after the node, with the attribute "value", and below each the
// elements of its children. Elements without a matching node are ignored; any order is fine.
//
// Read-only nodes take their value from the schema's "default". They are written to the values file
// only at the top level, and below a written read-only node its writable children are still
// written; loading reads those children back, so an edit to them survives a restart. (The device's
// loader skipped a read-only node's whole subtree, losing such edits at every start.)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Xml.h"

class Settings;
class SettingNode;

namespace liba {

// What the store needs of the value editors: settle a node's value after loading. The editors'
// factory implements it with the rules of each setting type; the store declares it so that it does
// not depend on the UI library.
class SettingNormalizer {
 public:
  virtual ~SettingNormalizer() = default;
  // Gives the node's value a valid form for its type, filling its default where the value is
  // missing or unusable.
  virtual void normalize(SettingNode& node) = 0;
};

// The rules that need nothing but the schema; the editors' factory adds those that need the
// folder of language files and the installed skins, and leaves the rest to these. With d the
// schema's "default" and v the value:
//   "CheckBox": v, or d when v is empty, read as a bool (false when it does not convert) and
//               stored as "true" or "false";
//   "ComboBox": v stays when a "Param" child has the "value" v; otherwise v becomes the "value" of
//               the last Param whose "name" is d, else of the first Param, else empty;
//   any other type: an empty v becomes d.
class PlainSettingNormalizer : public SettingNormalizer {
 public:
  void normalize(SettingNode& node) override;
};

// One "Param" child of a choice's schema element: the text shown ("name", a language key) and the
// text stored ("value"); a missing attribute is empty.
struct SettingParam {
  std::wstring name;
  std::wstring value;
};
// The "Param" children of the node's schema element, in document order.
std::vector<SettingParam> setting_params(const SettingNode& node);

}  // namespace liba

class SettingNode {
 public:
  // The first direct child of that name (exact, case-sensitive). None is a broken invariant: the
  // fatal report "reference to non-existent branch'<name>'" in "SettingNode::operator[]".
  SettingNode& operator[](const std::wstring& name);
  const SettingNode& operator[](const std::wstring& name) const;
  // The first direct child of that name, or nullptr.
  SettingNode* find(const std::wstring& name);
  const SettingNode* find(const std::wstring& name) const;

  std::wstring value() const { return m_value; }
  // True when the value converts (out as the converter leaves it otherwise); the text form is
  // always true.
  bool get(std::wstring& out) const;
  bool get(int& out) const;
  bool get(double& out) const;
  bool get(bool& out) const;
  // The value converted, or `fallback` when it does not convert. The store keeps no typed default:
  // every reader gives its own.
  int as_int(int fallback) const;
  double as_double(double fallback) const;
  bool as_bool(bool fallback) const;

  // Changes the value in memory only; Settings::save writes it. Numbers "%d" and "%f", booleans
  // "true" and "false".
  void set(const std::wstring& value) { m_value = value; }
  void set(const wchar_t* value) { m_value = value; }
  void set(int value);
  void set(double value);
  void set(bool value);

  const std::wstring& name() const { return m_name; }
  const std::wstring& type() const { return m_type; }
  bool is_readonly() const { return m_readonly; }
  bool is_visible() const { return m_visible; }
  const std::vector<SettingNode>& children() const { return m_children; }
  std::vector<SettingNode>& children() { return m_children; }
  // The node's own element in the schema, for the further attributes the editors read.
  const liba::ComHolder& schema_element() const { return m_schema_element; }
  // A text attribute of the schema element; empty when it is missing.
  std::wstring schema_attribute(const std::wstring& name) const;
  Settings* root() const { return m_root; }

 protected:
  explicit SettingNode(Settings* root) : m_root(root) {}

 private:
  friend class Settings;

  bool m_readonly = false;
  bool m_visible = true;
  std::wstring m_name;
  std::wstring m_value;
  std::wstring m_type;
  std::vector<SettingNode> m_children;
  liba::ComHolder m_schema_element;
  Settings* m_root = nullptr;
};

class Settings : public SettingNode {
 public:
  // An empty tree with `normalizer` (the plain one when null) that settles the values.
  explicit Settings(std::unique_ptr<liba::SettingNormalizer> normalizer = nullptr);
  // The same, then load(path). The store exists also when loading failed.
  Settings(const std::wstring& path, std::unique_ptr<liba::SettingNormalizer> normalizer);
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Writes the start-up progress lines " WinMain: Settings::load 1" to "4" to the log.
  // The values path becomes `path` with the extension ".ini" (path macros allowed); the schema is
  // the file beside it with the extension ".tree". Without a readable schema: false and an empty
  // tree (the first operator[] then ends the program; it cannot run without its schema). A missing
  // values file is no error: the defaults give every value. A values file that is there but cannot
  // be read is logged, the defaults are used, and the file is kept: the next save first moves it to
  // "<values path>.bad", so a hand-edited file with one typo is not lost.
  bool load(const std::wstring& path);
  // save_as with the values path.
  [[nodiscard]] bool save();
  // Writes the values document to `path`, which becomes the values path, replacing the file as one
  // step (a crash leaves the old file or the new one). False, and logged, when that fails, and when
  // there is no tree (no schema), which is never written over a values file.
  [[nodiscard]] bool save_as(const std::wstring& path);
  const std::wstring& values_path() const { return m_values_path; }

  // Fills the tree from a schema document and a values document (either may be empty), then lets
  // every node settle its value. False, with an empty tree and no values read, when the schema has
  // no "Tree". A values document without "Settings" is ignored: the defaults give every value.
  bool load_documents(const liba::ComHolder& schema, const liba::ComHolder& values);
  // A new values document of the tree: "Settings" with the elements of the root's children.
  liba::ComHolder values_document() const;
  // True once a schema was loaded; an empty tree is never saved over a values file.
  bool has_schema() const { return !m_schema.empty(); }

 private:
  void read_schema(SettingNode& node, const liba::ComHolder& element);
  void read_values(SettingNode& node, const liba::ComHolder& element);
  void apply_defaults(SettingNode& node);

  std::unique_ptr<liba::SettingNormalizer> m_normalizer;
  liba::ComHolder m_schema;
  std::wstring m_values_path;
  // The values file that was there but could not be read, until it is moved aside.
  std::wstring m_unreadable_values;
};
