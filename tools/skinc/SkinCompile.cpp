/*
 * Turns a Skin into its binary image and back. check_skin must pass before write_image, because
 * the Writer relies on names being unique and short enough and on named kinds existing. The Writer
 * first gives every node an offset and then writes the nodes, whose links use those offsets, with
 * 0 for no link. Kinds, forms, controls and values hang in binary search trees ordered by UTF-16
 * units, with a separate tree per value type in each object. The Reader walks the trees of an
 * image and rebuilds a Skin, refusing text that a source could not hold.
 */
#include "tools/skinc/SkinCompile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>

#include "platform/text/Text.h"

namespace skinc {

using namespace skinner::format;
using skinner::Offset;

namespace {

// One wchar_t may give two units where wchar_t holds a whole code point: U+1F600 becomes D83D
// DE00. Lengths and order in the image go by these units, not by characters.
std::u16string units_of(const std::wstring& text) {
  std::u16string out;
  for (wchar_t c : text) {
    char16_t units[2];
    const int n = platform::text::to_utf16_units(c, units);
    out.append(units, static_cast<std::size_t>(n));
  }
  return out;
}

// The order of every tree in the image. It can differ from comparing whole code points: U+10000
// begins with the unit D800, which is below FFFD, though the character itself is above U+FFFD.
bool by_units(const std::wstring& a, const std::wstring& b) { return compare_units(units_of(a), units_of(b)) < 0; }

// ---- checks -------------------------------------------------------------------------------------

class Checker {
 public:
  Checker(const Skin& skin, const std::string& file, Diagnostics& d) : m_skin(skin), m_file(file), m_d(d) {}
  void run();

 private:
  void name(const std::wstring& text, int line, const char* what, bool may_be_empty = false);
  void values(const Object& object, const std::string& owner);
  void kind_reference(const std::wstring& kind, int line, const std::string& owner);
  void unique_name(const Object& object, const std::string& what, const char* name_what,
                   std::map<std::wstring, int>& siblings);
  void member(const Object& object, const std::string& what, const char* name_what,
              std::map<std::wstring, int>& siblings);
  void resolutions();
  void kinds();

  const Skin& m_skin;
  const std::string& m_file;
  Diagnostics& m_d;
  std::map<std::wstring, const Object*> m_kinds;
};

// Length is measured in UTF-16 units because the name field in the image has room for a fixed
// number of them: sixteen characters above U+FFFF make 32 units and are refused. At most one error
// is reported per name.
void Checker::name(const std::wstring& text, int line, const char* what, bool may_be_empty) {
  if (text.empty()) {
    if (!may_be_empty) m_d.error(m_file, line, std::string(what) + " is empty");
    return;
  }
  if (text.find(L'\0') != std::wstring::npos) {
    m_d.error(m_file, line, std::string(what) + " " + quoted(text) + " holds a NUL character");
  } else if (platform::text::utf16_length(text) > static_cast<std::size_t>(max_name_length)) {
    m_d.error(m_file, line, std::string(what) + " " + quoted(text) + " is longer than 31 UTF-16 code units");
  }
}

void Checker::values(const Object& object, const std::string& owner) {
  // A key may appear once per type, since each type has its own tree: an integer Size and a pair
  // Size can stand side by side, two pairs named Size cannot.
  std::map<std::pair<int, std::wstring>, int> seen;
  for (const Value& v : object.values) {
    name(v.key, v.line, "key");
    if (v.key.find(L'.') != std::wstring::npos)
      m_d.warning(m_file, v.line, "key " + quoted(v.key) + " holds a dot, so no keyed translation can reach it");
    const auto [it, fresh] = seen.emplace(std::make_pair(static_cast<int>(v.type), v.key), v.line);
    if (!fresh)
      m_d.error(m_file, v.line, std::string("second ") + std::string(value_type_word(v.type)) + " value " +
                                    quoted(v.key) + " of " + owner + " (the first is on line " +
                                    std::to_string(it->second) + ")");
    if (holds_text(v.type) && v.text.find(L'\0') != std::wstring::npos)
      m_d.error(m_file, v.line, "value " + quoted(v.key) + " holds a NUL character");
  }
}

void Checker::kind_reference(const std::wstring& kind, int line, const std::string& owner) {
  if (!kind.empty() && m_kinds.find(kind) == m_kinds.end())
    m_d.error(m_file, line, owner + " names the kind " + quoted(kind) + ", which the skin does not define");
}

void Checker::resolutions() {
  const auto& table = m_skin.resolutions;
  if (table.size() > static_cast<std::size_t>(resolution_entries))
    m_d.error(m_file, table[resolution_entries].line, "more than 16 resolutions");
  for (const Resolution& r : table) {
    // At most one message per entry, by the order of the tests: 240 x 0 stops at the second, and 0
    // x 0 reaches the third, where it passes only as the sole entry.
    if (r.width < 0 || r.height < 0) {
      m_d.error(m_file, r.line, "a resolution cannot be negative");
    } else if ((r.width == 0) != (r.height == 0)) {
      // The scale choice would take such an entry for "any screen" where the skin finder does not.
      m_d.error(m_file, r.line, "a resolution with one side 0; write 0 x 0 for a skin that suits any screen");
    } else if (r.width == 0 && table.size() > 1) {
      m_d.error(m_file, r.line, "resolution 0 x 0 means any screen and must be the only one");
    }
  }
}

void Checker::kinds() {
  std::map<std::wstring, int> lines;
  // All names are registered before any base is looked up, so a kind may name a base that is
  // defined further down.
  for (const Object& kind : m_skin.kinds) {
    unique_name(kind, "kind " + quoted(kind.name), "kind name", lines);
    m_kinds.emplace(kind.name, &kind);
  }
  for (const Object& kind : m_skin.kinds) {
    kind_reference(kind.base, kind.line, "kind " + quoted(kind.name));
    values(kind, "kind " + quoted(kind.name));
  }
  // A loop of bases would make every lookup through it run forever, a very deep chain would make
  // each one slow: report each once. The depth of every kind met is kept, so each is walked once.
  std::map<std::wstring, int> depth;
  // Each round climbs from one kind towards its root until the base is empty, already measured,
  // already on this path, or the path is too long; then depths are given on the way back. With A
  // based on B and B on C, the path is A, B, C and the depths become C 1, B 2, A 3. A later kind D
  // based on A stops at A and gets 4.
  for (const Object& kind : m_skin.kinds) {
    std::vector<std::wstring> path;
    std::set<std::wstring> on_path;
    std::wstring at = kind.name;
    // The <= lets in one name more than the limit, which is just enough for the loop below to
    // count past max_base_depth and report the chain.
    while (!at.empty() && !depth.count(at) && !on_path.count(at) && int(path.size()) <= max_base_depth) {
      path.push_back(at);
      on_path.insert(at);
      const auto it = m_kinds.find(at);
      at = it == m_kinds.end() ? std::wstring() : it->second->base;
    }
    int d = at.empty() || !depth.count(at) ? 0 : depth[at];
    bool reported = false;
    if (!at.empty() && on_path.count(at)) {
      m_d.error(m_file, kind.line, "the bases of kind " + quoted(at) + " loop back to it");
      reported = true;
    }
    // Once something is reported, the remaining kinds of the path get depth 0. They count as
    // measured, so the same loop is not reported again by its other members or by kinds that lead
    // into it, and a kind based on them starts counting from 0.
    for (auto p = path.rbegin(); p != path.rend(); ++p) {
      d = reported ? 0 : d + 1;
      if (d > max_base_depth) {
        m_d.error(m_file, kind.line, "the chain of bases of kind " + quoted(kind.name) + " is deeper than " +
                                         std::to_string(max_base_depth) + " kinds");
        reported = true;
        d = 0;
      }
      depth[*p] = d;
    }
  }
}

void Checker::run() {
  name(m_skin.name, 0, "skin name", true);
  resolutions();
  kinds();
  std::map<std::wstring, int> forms;
  for (const Form& form : m_skin.forms) {
    const std::string owner = "form " + quoted(form.name);
    member(form, owner, "form name", forms);
    // A fresh map for each form: control names must be unique within a form, but two forms may
    // each have an Ok control.
    std::map<std::wstring, int> controls;
    for (const Control& control : form.controls) {
      const std::string what = "control " + quoted(control.name) + " of " + owner;
      name(control.type_name, control.line, "type name", true);
      member(control, what, "control name", controls);
    }
  }
}

// A form or a control: a valid name unique among its siblings, an existing kind, valid values.
void Checker::member(const Object& object, const std::string& what, const char* name_what,
                     std::map<std::wstring, int>& siblings) {
  unique_name(object, what, name_what, siblings);
  kind_reference(object.base, object.line, what);
  values(object, what);
}

void Checker::unique_name(const Object& object, const std::string& what, const char* name_what,
                          std::map<std::wstring, int>& siblings) {
  name(object.name, object.line, name_what);
  if (object.name.find(L'.') != std::wstring::npos)
    m_d.warning(m_file, object.line, what + " holds a dot in its name, so no keyed translation can reach it");
  const auto [it, fresh] = siblings.emplace(object.name, object.line);
  if (!fresh)
    m_d.error(m_file, object.line, "second " + what + " (the first is on line " + std::to_string(it->second) + ")");
}

// ---- layout -------------------------------------------------------------------------------------

// A balanced binary search tree over n sorted items: the median is the root of each range.
struct Shape {
  int root = -1;
  std::vector<int> left, right;  // by sorted index; -1 = none
  std::vector<int> preorder;     // sorted indices in the order nodes are placed

  explicit Shape(int n) : left(static_cast<std::size_t>(n), -1), right(static_cast<std::size_t>(n), -1) {
    root = build(0, n);
  }

 private:
  // Recording mid before descending gives pre-order. For n = 5 the root is 2, its left child is 1
  // with 0 under it, its right child is 4 with 3 under it, and preorder is 2, 1, 0, 4, 3. Halving
  // keeps the depth near log2 of n, and an empty range gives -1.
  int build(int begin, int end) {
    if (begin >= end) return -1;
    const int mid = begin + (end - begin) / 2;
    preorder.push_back(mid);
    left[static_cast<std::size_t>(mid)] = build(begin, mid);
    right[static_cast<std::size_t>(mid)] = build(mid + 1, end);
    return mid;
  }
};

// The bytes a value takes in the image. Planning reserves this much and check_skin adds up the
// same figure, so a change to the node layout in put_values has to be matched here.
std::int64_t value_size(const Value& v) {
  return holds_text(v.type) ? text_node_size(static_cast<std::int64_t>(platform::text::utf16_length(v.text)))
                            : value_node_fixed_size(v.type);
}

// A value node whose payload is numbers: the fields, in order, take the value's a, b and c.
template <class Node>
Node numbers(std::initializer_list<Le32 Node::*> fields, const Value& v) {
  Node node;
  const std::int32_t payload[3] = {v.a, v.b, v.c};
  std::size_t k = 0;
  for (Le32 Node::*field : fields) (node.*field).set(payload[k++]);
  return node;
}

// The vectors run in parallel by position in sorted; left and right hold such positions, not
// offsets, and are turned into offsets when the nodes are written.
struct TreePlan {
  std::vector<const Value*> sorted;
  std::vector<Offset> at;  // by sorted index
  int root = -1;
  std::vector<int> left, right;
};

// What is settled about a form, control or kind before writing: a borrowed pointer to its source,
// its offset, and one tree for each value type, indexed by the type's number.
struct ObjectPlan {
  const Object* object = nullptr;
  Offset at = 0;
  std::array<TreePlan, value_type_count> trees;
};

// Works in two passes, because links may point forward: a form can name a kind, and kinds are
// placed after the forms. The first pass hands out offsets from m_next, the second fills m_out. An
// instance serves one run, since m_next keeps counting and m_out is moved away.
class Writer {
 public:
  explicit Writer(const Skin& skin) : m_skin(skin) {}
  std::vector<std::uint8_t> run();

 private:
  void plan_values(ObjectPlan& plan);
  void put_name(Name& field, const std::wstring& text);
  void put_key(Offset at, const std::wstring& name, Offset left, Offset right);
  void put_object(const ObjectPlan& plan, ObjectNode& node);
  void put_values(const ObjectPlan& plan);
  template <class T>
  void put(Offset at, const T& node) {
    std::memcpy(m_out.data() + at, &node, sizeof(T));
  }
  Offset kind_at(const std::wstring& name) const {
    return name.empty() ? 0 : m_kind_at.at(name);
  }

  const Skin& m_skin;
  // Counting starts behind the header, so no node gets offset 0 and 0 is free to mean none. The
  // running total is kept in 64 bits and narrowed to Offset when a node is placed.
  std::int64_t m_next = sizeof(Header);
  std::map<std::wstring, Offset> m_kind_at;
  std::vector<std::uint8_t> m_out;
};

void Writer::plan_values(ObjectPlan& plan) {
  for (ValueType t : all_value_types) {
    TreePlan& tree = plan.trees[static_cast<std::size_t>(t)];
    for (const Value& v : plan.object->values)
      if (v.type == t) tree.sorted.push_back(&v);
    std::sort(tree.sorted.begin(), tree.sorted.end(), [](const Value* a, const Value* b) { return by_units(a->key, b->key); });
    const Shape shape(static_cast<int>(tree.sorted.size()));
    tree.root = shape.root;
    tree.left = shape.left;
    tree.right = shape.right;
    tree.at.assign(tree.sorted.size(), 0);
    // Offsets are given in pre-order, root first. For the keys A and B the root is B (mid is 0 + 2
    // / 2 = 1), so B takes the current m_next and A follows right after it.
    for (int i : shape.preorder) {
      tree.at[static_cast<std::size_t>(i)] = static_cast<Offset>(m_next);
      m_next += value_size(*tree.sorted[static_cast<std::size_t>(i)]);
    }
  }
}

void Writer::put_name(Name& field, const std::wstring& text) {
  const std::u16string units = units_of(text);
  for (std::size_t i = 0; i < units.size() && i < static_cast<std::size_t>(max_name_length); ++i)
    field.set_unit(static_cast<int>(i), units[i]);
}

// Forms, controls, kinds and values all begin with a KeyPart, so this finishes each of them. It
// has to follow the put of the whole node, which would otherwise overwrite the name and links with
// its own unset ones.
void Writer::put_key(Offset at, const std::wstring& name, Offset left, Offset right) {
  KeyPart key;
  put_name(key.name, name);
  key.left.set(static_cast<std::int32_t>(left));
  key.right.set(static_cast<std::int32_t>(right));
  put(at, key);
}

void Writer::put_object(const ObjectPlan& plan, ObjectNode& node) {
  node.base.set(static_cast<std::int32_t>(kind_at(plan.object->base)));
  for (ValueType t : all_value_types) {
    const TreePlan& tree = plan.trees[static_cast<std::size_t>(t)];
    node.values[static_cast<int>(t)].set(
        tree.root < 0 ? 0 : static_cast<std::int32_t>(tree.at[static_cast<std::size_t>(tree.root)]));
  }
}

void Writer::put_values(const ObjectPlan& plan) {
  for (const TreePlan& tree : plan.trees) {
    for (std::size_t i = 0; i < tree.sorted.size(); ++i) {
      const Value& v = *tree.sorted[i];
      const Offset at = tree.at[i];
      const auto link = [&](int side) { return side < 0 ? Offset{0} : tree.at[static_cast<std::size_t>(side)]; };
      switch (v.type) {
        case ValueType::integer: put(at, numbers<IntValue>({&IntValue::value}, v)); break;
        case ValueType::pair: put(at, numbers<PairValue>({&PairValue::x, &PairValue::y}, v)); break;
        case ValueType::colour:
          put(at, numbers<ColourValue>({&ColourValue::red, &ColourValue::green, &ColourValue::blue}, v));
          break;
        case ValueType::string:
        case ValueType::image:
        case ValueType::font: {
          const std::u16string units = units_of(v.text);
          TextValue node;
          node.length.set(static_cast<std::int32_t>(units.size()));
          put(at, node);
          for (std::size_t k = 0; k < units.size(); ++k) {
            // Low byte first, whatever the byte order of the host: the unit 20AC is stored as AC
            // 20.
            m_out[at + sizeof(TextValue) + 2 * k] = static_cast<std::uint8_t>(units[k] & 0xFF);
            m_out[at + sizeof(TextValue) + 2 * k + 1] = static_cast<std::uint8_t>(units[k] >> 8);
          }
          break;
        }
      }
      // The key part goes over the first 72 bytes of the node just written.
      put_key(at, v.key, link(tree.left[i]), link(tree.right[i]));
    }
  }
}

std::vector<std::uint8_t> Writer::run() {
  // Forms and kinds in name order, placed in pre-order of their balanced trees.
  std::vector<const Form*> forms;
  for (const Form& f : m_skin.forms) forms.push_back(&f);
  std::sort(forms.begin(), forms.end(), [](const Form* a, const Form* b) { return by_units(a->name, b->name); });
  std::vector<const Object*> kinds;
  for (const Object& k : m_skin.kinds) kinds.push_back(&k);
  std::sort(kinds.begin(), kinds.end(), [](const Object* a, const Object* b) { return by_units(a->name, b->name); });
  const Shape form_shape(static_cast<int>(forms.size()));
  const Shape kind_shape(static_cast<int>(kinds.size()));

  std::vector<ObjectPlan> form_plans(forms.size());
  std::vector<std::vector<ObjectPlan>> control_plans(forms.size());
  for (int i : form_shape.preorder) {
    const Form& form = *forms[static_cast<std::size_t>(i)];
    ObjectPlan& plan = form_plans[static_cast<std::size_t>(i)];
    plan.object = &form;
    plan.at = static_cast<Offset>(m_next);
    // The node size covers the control array too, so the controls are contiguous behind their
    // form, and the values of the form and then of its controls come after the array.
    m_next += form_node_size(static_cast<std::int64_t>(form.controls.size()));
    plan_values(plan);
    auto& controls = control_plans[static_cast<std::size_t>(i)];
    controls.resize(form.controls.size());
    for (std::size_t k = 0; k < form.controls.size(); ++k) {
      controls[k].object = &form.controls[k];
      // The array keeps the order of the source, which the Reader later returns; order by name
      // lives in the tree links alone. Control 2 begins two ControlNode sizes behind the end of
      // the FormNode.
      controls[k].at = static_cast<Offset>(plan.at + sizeof(FormNode) + sizeof(ControlNode) * k);
      plan_values(controls[k]);
    }
  }
  std::vector<ObjectPlan> kind_plans(kinds.size());
  for (int i : kind_shape.preorder) {
    ObjectPlan& plan = kind_plans[static_cast<std::size_t>(i)];
    plan.object = kinds[static_cast<std::size_t>(i)];
    plan.at = static_cast<Offset>(m_next);
    m_next += sizeof(ObjectNode);
    plan_values(plan);
    m_kind_at[plan.object->name] = plan.at;
  }

  // The plan is complete, so m_next is the exact size of the image. Zero bytes remain wherever
  // nothing is written.
  m_out.assign(static_cast<std::size_t>(m_next), 0);
  Header header;
  put_name(header.name, m_skin.name);
  header.forms_root.set(form_shape.root < 0 ? 0 : static_cast<std::int32_t>(form_plans[static_cast<std::size_t>(form_shape.root)].at));
  header.kinds_root.set(kind_shape.root < 0 ? 0 : static_cast<std::int32_t>(kind_plans[static_cast<std::size_t>(kind_shape.root)].at));
  for (std::size_t j = 0; j < m_skin.resolutions.size() && j < static_cast<std::size_t>(resolution_entries); ++j) {
    header.resolutions[j].width.set(m_skin.resolutions[j].width);
    header.resolutions[j].height.set(m_skin.resolutions[j].height);
  }
  put(0, header);

  const auto link = [](const std::vector<ObjectPlan>& plans, int side) {
    return side < 0 ? 0 : static_cast<std::int32_t>(plans[static_cast<std::size_t>(side)].at);
  };
  for (std::size_t i = 0; i < kind_plans.size(); ++i) {
    const ObjectPlan& plan = kind_plans[i];
    ObjectNode node;
    put_object(plan, node);
    put(plan.at, node);
    put_key(plan.at, plan.object->name, static_cast<Offset>(link(kind_plans, kind_shape.left[i])),
            static_cast<Offset>(link(kind_plans, kind_shape.right[i])));
    put_values(plan);
  }
  for (std::size_t i = 0; i < form_plans.size(); ++i) {
    const ObjectPlan& plan = form_plans[i];
    const Form& form = *forms[i];
    const auto& controls = control_plans[i];
    // The controls tree is built over the array, in name order.
    std::vector<int> by_name(controls.size());
    // by_name goes from name order to source order. For a form with Ok before Cancel it is {1, 0};
    // the root of two is position 1, so controls_root leads to by_name[1] = 0, the Ok control.
    for (std::size_t k = 0; k < by_name.size(); ++k) by_name[k] = static_cast<int>(k);
    std::sort(by_name.begin(), by_name.end(),
              [&](int a, int b) { return by_units(form.controls[static_cast<std::size_t>(a)].name, form.controls[static_cast<std::size_t>(b)].name); });
    const Shape control_shape(static_cast<int>(controls.size()));
    const auto control_link = [&](int side) {
      return side < 0 ? Offset{0} : controls[static_cast<std::size_t>(by_name[static_cast<std::size_t>(side)])].at;
    };

    FormNode node;
    put_object(plan, node.object);
    node.controls_root.set(static_cast<std::int32_t>(control_link(control_shape.root)));
    node.control_count.set(static_cast<std::int32_t>(controls.size()));
    put(plan.at, node);
    put_key(plan.at, form.name, static_cast<Offset>(link(form_plans, form_shape.left[i])),
            static_cast<Offset>(link(form_plans, form_shape.right[i])));
    put_values(plan);

    for (std::size_t s = 0; s < by_name.size(); ++s) {
      const ObjectPlan& cp = controls[static_cast<std::size_t>(by_name[s])];
      const Control& control = static_cast<const Control&>(*cp.object);
      ControlNode cn;
      put_object(cp, cn.object);
      put_name(cn.type_name, control.type_name);
      put(cp.at, cn);
      put_key(cp.at, control.name, control_link(control_shape.left[s]), control_link(control_shape.right[s]));
      put_values(cp);
    }
  }
  return std::move(m_out);
}

// ---- reading back -------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(const skinner::CompiledSkin& image) : m_image(image) {}
  bool run(Skin& out, std::string& error);

 private:
  bool text_ok(const std::wstring& text, const std::uint8_t* units, std::size_t count, const std::string& what);
  bool read_object(Offset node, Object& out, const std::string& what);
  std::vector<Offset> sorted_tree(Offset root) const;

  const skinner::CompiledSkin& m_image;
  std::string m_error;
};

// Converts every name once up front instead of at each comparison, and sorts, so the result
// depends on the names and not on how the tree in the image happens to be shaped.
std::vector<Offset> Reader::sorted_tree(Offset root) const {
  std::vector<std::pair<std::u16string, Offset>> nodes;
  m_image.walk(root, [&](Offset at) { nodes.emplace_back(units_of(m_image.node_name(at)), at); });
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return compare_units(a.first, b.first) < 0; });
  std::vector<Offset> out;
  for (const auto& n : nodes) out.push_back(n.second);
  return out;
}

// A source can hold neither NUL characters nor code units that are not text (lone surrogates).
bool Reader::text_ok(const std::wstring& text, const std::uint8_t* units, std::size_t count, const std::string& what) {
  // Encodes the decoded text again and compares it with the raw bytes: a unit that decoding
  // replaced or dropped shows up as a difference. The size test comes first because memcmp reads 2
  // * count bytes from both sides.
  const std::string again = platform::text::to_utf16le(text);
  if (again.size() != 2 * count || std::memcmp(again.data(), units, again.size()) != 0) {
    m_error = what + " holds UTF-16 code units that are not text";
    return false;
  }
  if (text.find(L'\0') != std::wstring::npos) {
    m_error = what + " holds a NUL character, which a source cannot";
    return false;
  }
  return true;
}

bool Reader::read_object(Offset node, Object& out, const std::string& what) {
  out.name = m_image.node_name(node);
  const std::uint8_t* name_units = m_image.bytes().data() + node;
  if (!text_ok(out.name, name_units, platform::text::utf16_length(out.name), what)) return false;
  if (const Offset base = m_image.base(node)) out.base = m_image.node_name(base);
  for (ValueType t : all_value_types) {
    for (Offset at : sorted_tree(m_image.value_root(node, t))) {
      Value v;
      v.type = t;
      v.key = m_image.node_name(at);
      const std::string value_what = std::string(value_type_word(t)) + " value " + quoted(v.key) + " of " + what;
      if (!text_ok(v.key, m_image.bytes().data() + at, platform::text::utf16_length(v.key), value_what)) return false;
      switch (t) {
        case ValueType::integer: v.a = m_image.int_value(at); break;
        case ValueType::pair: {
          const skinner::ResolutionEntry p = m_image.pair_value(at);
          v.a = p.width;
          v.b = p.height;
          break;
        }
        case ValueType::colour: {
          const auto rgb = m_image.colour(at);
          v.a = rgb[0];
          v.b = rgb[1];
          v.c = rgb[2];
          break;
        }
        case ValueType::string:
        case ValueType::image:
        case ValueType::font:
          v.text = m_image.text(at);
          if (!text_ok(v.text, m_image.bytes().data() + at + sizeof(TextValue),
                       static_cast<std::size_t>(m_image.text_length(at)), value_what))
            return false;
          break;
      }
      out.values.push_back(std::move(v));
    }
  }
  return true;
}

bool Reader::run(Skin& out, std::string& error) {
  out = Skin{};
  out.name = m_image.name();
  const skinner::Resolutions table = m_image.resolutions();
  // used is one past the last entry that is not 0 x 0, so empty entries in the middle stay: 240 x
  // 320, 0 x 0, 480 x 640 gives 3, and a table of zeros gives 0.
  std::size_t used = 0;
  for (std::size_t j = 0; j < table.size(); ++j)
    if (table[j].width != 0 || table[j].height != 0) used = j + 1;
  for (std::size_t j = 0; j < used; ++j) out.resolutions.push_back({table[j].width, table[j].height, 0});

  bool ok = true;
  // After the first failure ok short-circuits further reads, so m_error keeps that first message.
  // The loops still append unfilled objects, so out is of use only when the answer is true.
  for (Offset at : sorted_tree(m_image.kinds_root())) {
    Object kind;
    ok = ok && read_object(at, kind, "kind " + quoted(m_image.node_name(at)));
    out.kinds.push_back(std::move(kind));
  }
  for (Offset at : sorted_tree(m_image.forms_root())) {
    Form form;
    const std::string what = "form " + quoted(m_image.node_name(at));
    ok = ok && read_object(at, form, what);
    // Controls come from the array by index, not from their tree, so they keep the source order,
    // while kinds, forms and values come out sorted by name.
    for (std::int32_t k = 0; ok && k < m_image.control_count(at); ++k) {
      const Offset c = m_image.control_at(at, k);
      Control control;
      const std::string control_what = "control " + quoted(m_image.node_name(c)) + " of " + what;
      control.type_name = m_image.type_name(c);
      ok = read_object(c, control, control_what) &&
           text_ok(control.type_name, m_image.bytes().data() + c + offsetof(ControlNode, type_name),
                   platform::text::utf16_length(control.type_name), control_what);
      form.controls.push_back(std::move(control));
    }
    out.forms.push_back(std::move(form));
  }
  if (!ok) error = m_error;
  return ok;
}

}  // namespace

void check_skin(const Skin& skin, const std::string& file, Diagnostics& diagnostics) {
  Checker(skin, file, diagnostics).run();
  // has_errors also sees errors that were in diagnostics before this call. With errors present,
  // the size is not tested.
  if (diagnostics.has_errors()) return;
  // The loader refuses images above its limit, so the compiler must not make them.
  std::int64_t size = sizeof(Header) + static_cast<std::int64_t>(skin.kinds.size()) * sizeof(ObjectNode);
  // The total repeats the sum that the Writer builds in m_next: header, kind nodes, form nodes
  // with their controls, and values. If the two drift apart, the limit is tested against the wrong
  // size.
  auto add_values = [&](const Object& o) {
    for (const Value& v : o.values) size += value_size(v);
  };
  for (const Object& k : skin.kinds) add_values(k);
  for (const Form& f : skin.forms) {
    size += form_node_size(static_cast<std::int64_t>(f.controls.size()));
    add_values(f);
    for (const Control& c : f.controls) add_values(c);
  }
  if (size > skinner::max_skin_size)
    diagnostics.error(file, 0, "the compiled skin would take " + std::to_string(size) + " bytes, more than the loader takes");
}

// Expects a skin that check_skin found no errors in: an unknown base makes the Writer's map lookup
// throw, and a name over the limit is cut.
std::vector<std::uint8_t> write_image(const Skin& skin) { return Writer(skin).run(); }

bool read_image(const skinner::CompiledSkin& image, Skin& out, std::string& error) {
  return Reader(image).run(out, error);
}

}  // namespace skinc
