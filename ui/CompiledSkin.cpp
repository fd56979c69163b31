/*
 * Checks a compiled skin, held as raw bytes, once as a whole, and then answers lookups straight
 * from those bytes. create() runs a Validator that walks the trees of kinds and forms, with the
 * controls and values below them, marks the words each node occupies and gathers the base links to
 * check last; bytes that fail never become a CompiledSkin. Nodes are named by their offset from
 * the start of the bytes, with 0 for no node. Lookups rely on what the walk established: links
 * without loops, ended names and strict name order in each tree.
 */
#include "ui/CompiledSkin.h"

#include <cstddef>
#include <cstring>

#include "platform/text/Text.h"
#include "base/Log.h"

namespace skinner {

using namespace format;

// A name too long for a key is not cut short: m_fits turns false and the units gathered so far
// stay behind. Users must therefore ask fits() before units(), as find() and name_starts_with()
// do.
NameKey::NameKey(std::wstring_view name) {
  for (wchar_t c : name) {
    char16_t units[2];
    const int n = platform::text::to_utf16_units(c, units);
    // A character that needs two units is counted whole, so a key never ends in half a surrogate
    // pair.
    if (m_size + n > max_name_length) {
      m_fits = false;
      return;
    }
    for (int k = 0; k < n; ++k) m_units[static_cast<std::size_t>(m_size++)] = units[k];
  }
}

namespace {

// The units of a name field, decoded once for comparisons.
struct NameUnits {
  std::array<char16_t, name_units> units{};
  int size = 0;

  // A name that is not ended has a negative length and gives an empty view here, so check_node()
  // tests the length before it builds one.
  explicit NameUnits(const Name& name) {
    size = name.length();
    if (size < 0) size = 0;
    for (int i = 0; i < size; ++i) units[static_cast<std::size_t>(i)] = name.unit(i);
  }
  // The view points into this object. One taken from a temporary NameUnits holds only to the end
  // of the full expression, which is enough for the comparisons below.
  std::u16string_view view() const { return {units.data(), static_cast<std::size_t>(size)}; }

  // False when a surrogate stands without its partner: such a name decodes to other characters,
  // so no lookup by name could ever find it.
  bool is_text() const {
    for (int i = 0; i < size; ++i) {
      const char16_t u = units[static_cast<std::size_t>(i)];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < size && units[static_cast<std::size_t>(i + 1)] >= 0xDC00 &&
          units[static_cast<std::size_t>(i + 1)] <= 0xDFFF) {
        // Skips the second half of a pair, which would otherwise count as a lone surrogate on the
        // next turn. D83D DE00 passes; DE00 D83D fails at its first unit.
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        return false;
      }
    }
    return true;
  }
};

std::wstring decode_units(const std::uint8_t* at, std::size_t units) {
  return platform::text::from_utf16le(std::string_view(reinterpret_cast<const char*>(at), 2 * units));
}

// A name that is not ended is decoded over all its name_units, so the read stays inside the field
// even for a header that nobody has checked.
std::wstring decode_name(const Name& name) {
  const int n = name.length();
  return decode_units(name.bytes, static_cast<std::size_t>(n < 0 ? name_units : n));
}

// Copies instead of casting the pointer, so neither the alignment of the buffer nor aliasing
// matters. It does no range check: the Validator claims a node before reading it, and CompiledSkin
// goes through read().
template <class T>
T copy_out(const std::vector<std::uint8_t>& bytes, Offset at) {
  T out;
  std::memcpy(&out, bytes.data() + at, sizeof(T));
  return out;
}

// ---- checking a skin once, before use ---------------------------------------------------------

enum class Role { form, kind, control, value };

// Where a node sits: which tree it belongs to, for messages.
struct Place {
  Role role = Role::kind;
  ValueType type = ValueType::integer;  // for values
  Offset owner = 0;                     // values: the object of the tree; controls: the form
  Role owner_role = Role::kind;         // values: the role of that object
  Offset owner_form = 0;                // values of a control: the control's form
};

// Serves for one run over one byte vector, which it only refers to and which must outlive it. The
// first failure ends the run: each check returns false at once and the message stays in m_error.
class Validator {
 public:
  Validator(const std::vector<std::uint8_t>& bytes, std::wstring_view source)
      : m_bytes(bytes), m_source(source) {}

  bool run(std::wstring& error);

 private:
  struct Frame {
    Offset at;
    Offset referrer;             // node holding the link; 0 = the header
    const Place* referrer_place; // null for the header
    const char* field;
    Offset low;   // the nearest ancestor whose name must order before this one (0 = none)
    Offset high;  // the nearest ancestor whose name must order after this one
  };
  // Base links are put aside during the walk because a base may be a kind that the walk has not
  // reached yet.
  struct BaseLink {
    Offset object;
    Place place;
    Offset base;
  };

  bool fail(std::wstring message);
  bool link_error(const Frame& f, const wchar_t* problem);
  std::wstring describe(Offset node, const Place& place) const;
  std::wstring describe_referrer(const Frame& f) const;
  std::wstring name_at(Offset node) const;

  bool claim(const Frame& f, std::int64_t size);
  bool claim_counted(const Frame& f, const Place& place, std::int64_t fixed, std::size_t count_at,
                     const wchar_t* count_name, const wchar_t* items, std::int64_t (*size_of)(std::int64_t),
                     std::int64_t& node_size);
  bool check_tree(Offset root, Offset referrer, const Place* referrer_place, const char* field,
                  const Place& place);
  bool check_node(const Frame& f, const Place& place, std::int64_t& node_size);
  bool check_object(Offset node, const Place& self);
  bool check_bases();
  bool check_coverage();

  const std::vector<std::uint8_t>& m_bytes;
  std::wstring_view m_source;
  // Indexed by offset / 4. In an accepted skin every flag ends up true, since each word belongs to
  // the header or to exactly one node.
  std::vector<bool> m_claimed;       // one flag per 4-byte word
  std::vector<bool> m_kind_start;    // a kind node starts at this word
  // Kept apart from m_claimed because a form claims its whole control array at once, before any
  // link into it is followed.
  std::vector<bool> m_control_seen;  // this control node was reached by its form's tree
  std::vector<BaseLink> m_bases;
  std::wstring m_error;
};

// Returns false so that a check can report and give up in one statement.
bool Validator::fail(std::wstring message) {
  m_error = L"skin [";
  m_error += m_source;
  m_error += L"]: ";
  m_error += message;
  return false;
}

// The node's name field must already be known to lie inside the file. An unended name gets a
// placeholder, because its units would be noise in a message.
std::wstring Validator::name_at(Offset node) const {
  const Name name = copy_out<Name>(m_bytes, node);
  if (name.length() < 0) return L"(unnamed)";
  return L"\"" + decode_name(name) + L"\"";
}

std::wstring Validator::describe(Offset node, const Place& place) const {
  switch (place.role) {
    case Role::form: return L"form " + name_at(node);
    case Role::kind: return L"kind " + name_at(node);
    case Role::control: return L"control " + name_at(node) + L" of form " + name_at(place.owner);
    case Role::value: {
      // Rebuilds the place of the owning object and describes that in turn, which gives a text
      // like: value "x" of control "y" of form "z". The owner is a form, kind or control, so the
      // recursion goes one level deep.
      Place owner;
      owner.role = place.owner_role;
      owner.owner = place.owner_form;
      const std::string_view word = value_type_word(place.type);
      return std::wstring(word.begin(), word.end()) + L" value " + name_at(node) + L" of " +
             describe(place.owner, owner);
    }
  }
  return L"node";
}

std::wstring Validator::describe_referrer(const Frame& f) const {
  if (f.referrer_place == nullptr) return L"the header";
  return describe(f.referrer, *f.referrer_place);
}

bool Validator::link_error(const Frame& f, const wchar_t* problem) {
  const std::string_view field(f.field);
  return fail(std::wstring(field.begin(), field.end()) + L" of " + describe_referrer(f) +
              L" points to offset " + std::to_wstring(f.at) + L", " + problem);
}

// Reserves the words of a node and refuses any overlap, which rules out loops and shared nodes in
// a single test. The alignment test comes first because the flags stand for whole words. The end
// is computed in 64 bits so that a large offset plus a size cannot wrap.
bool Validator::claim(const Frame& f, std::int64_t size) {
  if (f.at % 4 != 0) return link_error(f, L"which is not a multiple of 4");
  if (f.at < sizeof(Header)) return link_error(f, L"inside the header");
  if (static_cast<std::int64_t>(f.at) + size > static_cast<std::int64_t>(m_bytes.size()))
    return link_error(f, L"and the node there runs past the end of the file");
  const std::size_t first = f.at / 4;
  // Rounds up to whole words: 6 bytes take (6 + 3) / 4 = 2. The last word still has a flag,
  // because the node starts on a multiple of 4 and run() accepts only file sizes that are
  // multiples of 4.
  const std::size_t last = first + static_cast<std::size_t>((size + 3) / 4);
  for (std::size_t w = first; w < last; ++w)
    if (m_claimed[w]) return link_error(f, L"into data already in use (a loop or a shared node)");
  for (std::size_t w = first; w < last; ++w) m_claimed[w] = true;
  return true;
}

// A node whose size follows from a count in its fixed part: a form's control nodes, a text's units.
bool Validator::claim_counted(const Frame& f, const Place& place, std::int64_t fixed, std::size_t count_at,
                              const wchar_t* count_name, const wchar_t* items, std::int64_t (*size_of)(std::int64_t),
                              std::int64_t& node_size) {
  // The fixed part is claimed before the count is read, as only then is the count known to lie
  // inside the file.
  if (!claim(f, fixed)) return false;
  const std::int32_t count = copy_out<Le32>(m_bytes, static_cast<Offset>(f.at + count_at)).get();
  auto where = [&] { return describe(f.at, place) + L" at offset " + std::to_wstring(f.at) + L": "; };
  if (count < 0) return fail(where() + count_name + L" " + std::to_wstring(count) + L" is negative");
  node_size = size_of(count);
  // claim() would refuse this node too, but tested here the message can name the count and the
  // items.
  if (static_cast<std::int64_t>(f.at) + node_size > static_cast<std::int64_t>(m_bytes.size()))
    return fail(where() + L"its " + std::to_wstring(count) + L" " + items + L" run past the end of the file");
  // Only the part behind the fixed one is left to claim; claiming the node from its start would
  // collide with the words marked above.
  Frame rest = f;
  rest.at = static_cast<Offset>(f.at + fixed);
  return claim(rest, node_size - fixed);
}

// Checks one node that a link reaches: its place in the file, its size, its name and its order
// against the ancestors' names. Sets node_size.
bool Validator::check_node(const Frame& f, const Place& place, std::int64_t& node_size) {
  if (place.role == Role::control) {
    // Control links point into their form's array, which the form already claimed.
    const Offset form = place.owner;
    const auto count = copy_out<FormNode>(m_bytes, form).control_count.get();
    const std::int64_t first = static_cast<std::int64_t>(form) + static_cast<std::int64_t>(sizeof(FormNode));
    // Signed, so that a link to somewhere before the array gives a negative offset instead of a
    // huge one. A valid link is the array's start plus k control nodes with 0 <= k < count, so a
    // form's tree cannot reach into another form's controls.
    const std::int64_t offset = static_cast<std::int64_t>(f.at) - first;
    if (offset < 0 || offset % static_cast<std::int64_t>(sizeof(ControlNode)) != 0 ||
        offset / static_cast<std::int64_t>(sizeof(ControlNode)) >= count)
      return link_error(f, L"which is not a control node of the form");
    // Controls do not go through claim(), so this flag is what stops a loop among them.
    if (m_control_seen[f.at / 4]) return link_error(f, L"to a control already reached (a loop)");
    m_control_seen[f.at / 4] = true;
    node_size = sizeof(ControlNode);
  } else if (place.role == Role::form) {
    if (!claim_counted(f, place, sizeof(FormNode), offsetof(FormNode, control_count), L"control count",
                       L"control nodes", form_node_size, node_size))
      return false;
  } else if (place.role == Role::value && holds_text(place.type)) {
    if (!claim_counted(f, place, sizeof(TextValue), offsetof(TextValue, length), L"length", L"code units",
                       text_node_size, node_size))
      return false;
  } else {
    node_size = place.role == Role::value ? value_node_fixed_size(place.type)
                                          : static_cast<std::int64_t>(sizeof(ObjectNode));
    if (!claim(f, node_size)) return false;
  }

  // Every node starts with its name, whatever its role, so one read serves them all.
  const Name name = copy_out<Name>(m_bytes, f.at);
  if (name.length() < 0)
    return fail(describe(f.at, place) + L" at offset " + std::to_wstring(f.at) +
                L": name is not ended within 32 code units");
  // From here on the name is known to be ended, which NameUnits needs for a true view.
  const NameUnits mine(name);
  if (!mine.is_text())
    return fail(describe(f.at, place) + L" at offset " + std::to_wstring(f.at) +
                L": name holds a UTF-16 surrogate without its partner");
  // Equal names fail as well, so a name occurs once in a tree and find() has one answer. The names
  // at low and high were checked when the walk passed those ancestors.
  if (f.low != 0 && compare_units(NameUnits(copy_out<Name>(m_bytes, f.low)).view(), mine.view()) >= 0)
    return fail(describe(f.at, place) + L" at offset " + std::to_wstring(f.at) +
                L": out of name order in its tree (not after " + name_at(f.low) + L")");
  if (f.high != 0 && compare_units(mine.view(), NameUnits(copy_out<Name>(m_bytes, f.high)).view()) >= 0)
    return fail(describe(f.at, place) + L" at offset " + std::to_wstring(f.at) +
                L": out of name order in its tree (not before " + name_at(f.high) + L")");
  return true;
}

// Walks the tree with a list of its own instead of recursion, so a tree that is one long chain
// cannot exhaust the call stack. It ends even on bad input, because check_node() accepts no node
// twice. The frames keep the address of place, which has to live as long as the call.
bool Validator::check_tree(Offset root, Offset referrer, const Place* referrer_place, const char* field,
                           const Place& place) {
  std::vector<Frame> pending;
  if (root != 0) pending.push_back(Frame{root, referrer, referrer_place, field, 0, 0});
  while (!pending.empty()) {
    const Frame f = pending.back();
    pending.pop_back();
    std::int64_t node_size = 0;
    if (!check_node(f, place, node_size)) return false;

    // Recursion goes only from a form to its controls and from an object to its values, so it
    // stays a few levels deep whatever the file holds.
    if (place.role != Role::value && !check_object(f.at, place)) return false;

    const KeyPart key = copy_out<KeyPart>(m_bytes, f.at);
    // The right subtree takes this node as its lower bound and keeps the upper one; the left
    // subtree does the reverse. Below root "m" with left child "d", the right child of "d" must
    // lie between both: "h" passes, while "p" fails although it comes after "d".
    if (const auto r = static_cast<Offset>(key.right.get()))
      pending.push_back(Frame{r, f.at, &place, "right link", f.at, f.high});
    // Pushed last and so taken first: the left subtree is checked before the right one, which
    // decides the error that is reported when there are several.
    if (const auto l = static_cast<Offset>(key.left.get()))
      pending.push_back(Frame{l, f.at, &place, "left link", f.low, f.at});
  }
  return true;
}

// The parts every object node has: its base (checked once all kinds are known) and its value
// trees; a form also has its controls.
bool Validator::check_object(Offset node, const Place& self) {
  const ObjectNode object = copy_out<ObjectNode>(m_bytes, node);
  // Only kinds are flagged, so check_bases() can tell a kind's first word from any other offset.
  if (self.role == Role::kind) m_kind_start[node / 4] = true;
  if (const auto base = static_cast<Offset>(object.base.get())) m_bases.push_back(BaseLink{node, self, base});

  if (self.role == Role::control) {
    const Name type = copy_out<ControlNode>(m_bytes, node).type_name;
    if (type.length() < 0)
      return fail(describe(node, self) + L": type name is not ended within 32 code units");
    if (!NameUnits(type).is_text())
      return fail(describe(node, self) + L": type name holds a UTF-16 surrogate without its partner");
  }

  // Indexed by the number of the value type, like the roots in the node, so the order here must
  // follow that of ValueType.
  static constexpr const char* value_fields[value_type_count] = {
      "int values root", "pair values root", "string values root",
      "image values root", "color values root", "font values root"};
  for (ValueType t : all_value_types) {
    Place values;
    values.role = Role::value;
    values.type = t;
    values.owner = node;
    values.owner_role = self.role;
    // A value of a control needs the form as well, since a control is described together with its
    // form.
    values.owner_form = self.role == Role::control ? self.owner : 0;
    const auto root = static_cast<Offset>(object.values[static_cast<int>(t)].get());
    if (!check_tree(root, node, &self, value_fields[static_cast<int>(t)], values)) return false;
  }

  if (self.role == Role::form) {
    const FormNode form = copy_out<FormNode>(m_bytes, node);
    // The count was found not negative, and the array inside the file, when check_node() claimed
    // the form.
    const std::int32_t count = form.control_count.get();
    Place controls;
    controls.role = Role::control;
    controls.owner = node;
    if (!check_tree(static_cast<Offset>(form.controls_root.get()), node, &self, "controls root", controls))
      return false;
    // Every control of the array must be reachable by name, or the container would create a
    // child that no lookup can find.
    for (std::int32_t i = 0; i < count; ++i) {
      const Offset at = static_cast<Offset>(node + sizeof(FormNode) + sizeof(ControlNode) * static_cast<std::size_t>(i));
      if (!m_control_seen[at / 4])
        return fail(describe(node, self) + L": control node " + std::to_wstring(i) + L" at offset " +
                    std::to_wstring(at) + L" is missing from the form's controls tree");
    }
  }
  return true;
}

// Needs the complete m_kind_start and m_bases, so it runs after both trees. Bases can only be
// kinds, so a loop can only run through kinds; a form or control just adds one link in front of a
// chain measured here.
bool Validator::check_bases() {
  for (const BaseLink& b : m_bases) {
    // The range test stands before the flag lookup, which would otherwise index past the vector.
    // Once this loop is through, every base offset can be used as an index.
    if (b.base % 4 != 0 || b.base >= m_bytes.size() || !m_kind_start[b.base / 4])
      return fail(L"base of " + describe(b.object, b.place) + L" points to offset " + std::to_wstring(b.base) +
                  L", which is not a kind node");
  }
  // A chain of bases that loops would make every chained lookup run forever, a very deep one slow.
  enum : std::uint8_t { unseen = 0, on_path = 1, done = 2 };
  std::vector<std::uint8_t> state(m_bytes.size() / 4, unseen);
  std::vector<std::uint16_t> depth(m_bytes.size() / 4, 0);  // of the done kinds
  for (const BaseLink& b : m_bases) {
    // A kind done in an earlier walk is skipped, so the time grows with the number of kinds and
    // not with the lengths of all chains added up.
    if (b.place.role != Role::kind || state[b.object / 4] == done) continue;
    std::vector<Offset> path;
    Offset at = b.object;
    // Follows the bases until the chain ends, meets a kind of known depth or comes back to this
    // path. Earlier walks leave only done kinds behind, so on_path always means the present walk.
    while (at != 0 && state[at / 4] == unseen) {
      state[at / 4] = on_path;
      path.push_back(at);
      at = static_cast<Offset>(copy_out<ObjectNode>(m_bytes, at).base.get());
    }
    if (at != 0 && state[at / 4] == on_path)
      return fail(L"the bases of kind " + name_at(at) + L" loop back to it");
    // Depths are given out from the far end backwards. For A based on B based on C, C gets 1, B 2
    // and A 3; a later D based on A stops at A, starts from 3 and gets 4.
    int d = at != 0 ? depth[at / 4] : 0;
    for (auto p = path.rbegin(); p != path.rend(); ++p) {
      if (++d > max_base_depth)
        return fail(L"the chain of bases of kind " + name_at(path.front()) + L" is deeper than " +
                    std::to_wstring(max_base_depth) + L" kinds");
      state[*p / 4] = done;
      depth[*p / 4] = static_cast<std::uint16_t>(d);
    }
  }
  return true;
}

// Finds words that no node claimed, so a skin cannot carry bytes that the walk did not look at.
// Only the first such run is reported: if words 60 and 61 are free and word 62 is used, the
// message gives offset 240 and 8 bytes.
bool Validator::check_coverage() {
  const std::size_t words = m_claimed.size();
  for (std::size_t w = 0; w < words; ++w) {
    if (m_claimed[w]) continue;
    std::size_t next = w;
    while (next < words && !m_claimed[next]) ++next;
    const std::wstring at = std::to_wstring(w * 4);
    if (next == words) return fail(L"trailing data after the last node, from offset " + at);
    return fail(L"unreferenced data at offset " + at + L" (" + std::to_wstring((next - w) * 4) +
                L" bytes that no node holds)");
  }
  return true;
}

// The tests on the size come first because everything after them relies on it: the header can be
// read, and size / 4 flags cover every byte. The error text is written only on failure.
bool Validator::run(std::wstring& error) {
  const std::size_t size = m_bytes.size();
  if (size < sizeof(Header)) {
    fail(L"header: the file holds " + std::to_wstring(size) + L" bytes, fewer than the 200 of a header");
  } else if (static_cast<std::int64_t>(size) > max_skin_size) {
    fail(L"the file holds " + std::to_wstring(size) + L" bytes, more than a skin may");
  } else if (size % 4 != 0) {
    fail(L"trailing data: the file size " + std::to_wstring(size) + L" is not a multiple of 4");
  } else if (copy_out<Header>(m_bytes, 0).name.length() < 0) {
    fail(L"header: skin name is not ended within 32 code units");
  } else {
    m_claimed.assign(size / 4, false);
    m_kind_start.assign(size / 4, false);
    m_control_seen.assign(size / 4, false);
    // Marked directly because claim() refuses offsets inside the header. Without this
    // check_coverage() would report the header as unreferenced.
    for (std::size_t w = 0; w < sizeof(Header) / 4; ++w) m_claimed[w] = true;
    const Header header = copy_out<Header>(m_bytes, 0);
    Place kinds;
    kinds.role = Role::kind;
    Place forms;
    forms.role = Role::form;
    // Kinds first, so that messages about forms can already rely on them.
    if (check_tree(static_cast<Offset>(header.kinds_root.get()), 0, nullptr, "kinds root", kinds) &&
        check_tree(static_cast<Offset>(header.forms_root.get()), 0, nullptr, "forms root", forms) &&
        check_bases() && check_coverage()) {
      return true;
    }
  }
  error = m_error;
  return false;
}

}  // namespace

// ---- the checked image -------------------------------------------------------------------------

std::optional<CompiledSkin> CompiledSkin::create(std::vector<std::uint8_t> bytes, std::wstring_view source,
                                           std::wstring& error) {
  // The validator refers to the vector, so the bytes are moved into the result only after run()
  // has finished with them.
  Validator validator(bytes, source);
  if (!validator.run(error)) return std::nullopt;
  return CompiledSkin(std::move(bytes));
}

// Looks at nothing but the header's size and the end of its name; a true result says nothing about
// the trees behind it.
bool CompiledSkin::header_is_valid(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < sizeof(Header)) return false;
  Header header;
  std::memcpy(&header, bytes, sizeof(Header));
  return header.name.length() >= 0;
}

// Guards the range and alignment of each node read. Offset 0 is refused as well, so callers must
// test for no node before asking for its parts. It cannot tell what sort of node lies there: a
// value's offset handed to base() would read unrelated fields.
template <class T>
T CompiledSkin::read(Offset at) const {
  if (at == 0 || static_cast<std::size_t>(at) + sizeof(T) > m_bytes.size() || at % 4 != 0)
    gluck(L"CompiledSkin::read", L"offset " + std::to_wstring(at) + L" outside the checked skin");
  return copy_out<T>(m_bytes, at);
}

format::Name CompiledSkin::read_name(Offset at) const { return read<Name>(at); }

std::wstring header_name(const Header& header) { return decode_name(header.name); }

Resolutions header_resolutions(const Header& header) {
  Resolutions out;
  for (int i = 0; i < resolution_entries; ++i)
    out[static_cast<std::size_t>(i)] = {header.resolutions[i].width.get(), header.resolutions[i].height.get()};
  return out;
}

// The header stands at offset 0, which read() refuses, so these four copy it directly; create()
// has made sure that it is there.
std::wstring CompiledSkin::name() const { return header_name(copy_out<Header>(m_bytes, 0)); }
Offset CompiledSkin::forms_root() const { return static_cast<Offset>(copy_out<Header>(m_bytes, 0).forms_root.get()); }
Offset CompiledSkin::kinds_root() const { return static_cast<Offset>(copy_out<Header>(m_bytes, 0).kinds_root.get()); }
Resolutions CompiledSkin::resolutions() const { return header_resolutions(copy_out<Header>(m_bytes, 0)); }

Offset CompiledSkin::left(Offset node) const { return static_cast<Offset>(read<KeyPart>(node).left.get()); }
Offset CompiledSkin::right(Offset node) const { return static_cast<Offset>(read<KeyPart>(node).right.get()); }

// Goes down the tree by name order and needs no loop guard, since the checks let no link lead
// back. With root "d", left child "a" and "b" to the right of "a", a search for "b" goes left,
// then right. An empty tree, an unknown name and a name too long for a key all give 0.
Offset CompiledSkin::find(Offset root, const NameKey& name) const {
  if (!name.fits()) return 0;
  Offset at = root;
  while (at != 0) {
    const KeyPart key = read<KeyPart>(at);
    const int order = compare_units(name.units(), NameUnits(key.name).view());
    if (order == 0) return at;
    at = static_cast<Offset>(order < 0 ? key.left.get() : key.right.get());
  }
  return 0;
}

std::wstring CompiledSkin::node_name(Offset node) const { return decode_name(read_name(node)); }

bool CompiledSkin::name_starts_with(Offset node, const NameKey& prefix) const {
  if (!prefix.fits()) return false;
  const NameUnits mine(read_name(node));
  // A name shorter than the prefix gives a shorter piece and so does not match; an empty prefix
  // matches every name.
  return mine.view().substr(0, prefix.units().size()) == prefix.units();
}

// Gives 0 at the end of the chain. Callers may follow it to there without counting, because
// check_bases() has ruled out loops.
Offset CompiledSkin::base(Offset object) const { return static_cast<Offset>(read<ObjectNode>(object).base.get()); }

Offset CompiledSkin::value_root(Offset object, ValueType type) const {
  return static_cast<Offset>(read<ObjectNode>(object).values[static_cast<int>(type)].get());
}

Offset CompiledSkin::controls_root(Offset form) const {
  return static_cast<Offset>(read<FormNode>(form).controls_root.get());
}

std::int32_t CompiledSkin::control_count(Offset form) const { return read<FormNode>(form).control_count.get(); }

// Counts in the order of the array, not in name order. The checks made sure that each control
// found this way can also be found by name from controls_root().
Offset CompiledSkin::control_at(Offset form, std::int32_t index) const {
  if (index < 0 || index >= control_count(form))
    gluck(L"CompiledSkin::control_at", L"control index " + std::to_wstring(index) + L" out of range");
  return static_cast<Offset>(form + sizeof(FormNode) + sizeof(ControlNode) * static_cast<std::size_t>(index));
}

std::wstring CompiledSkin::type_name(Offset control) const { return decode_name(read<ControlNode>(control).type_name); }

std::int32_t CompiledSkin::int_value(Offset node) const { return read<IntValue>(node).value.get(); }

ResolutionEntry CompiledSkin::pair_value(Offset node) const {
  const PairValue v = read<PairValue>(node);
  return {v.x.get(), v.y.get()};
}

std::int32_t CompiledSkin::text_length(Offset node) const { return read<TextValue>(node).length.get(); }

// Rewrites only the length field inside the stored bytes; the code units stay where they are, so a
// smaller length makes text() return just the first ones.
void CompiledSkin::set_text_length(Offset node, std::int32_t length) {
  TextValue v = read<TextValue>(node);
  v.length.set(length);
  std::memcpy(m_bytes.data() + node, &v, sizeof(TextValue));
}

std::wstring CompiledSkin::text(Offset node) const {
  const std::int32_t length = text_length(node);
  const std::size_t start = static_cast<std::size_t>(node) + sizeof(TextValue);
  // Tested again at each read because set_text_length() may have changed the length since the skin
  // was checked.
  if (length < 0 || start + 2 * static_cast<std::size_t>(length) > m_bytes.size())
    gluck(L"CompiledSkin::text", L"text at offset " + std::to_wstring(node) + L" outside the checked skin");
  return decode_units(m_bytes.data() + start, static_cast<std::size_t>(length));
}

std::array<std::uint8_t, 3> CompiledSkin::colour(Offset node) const {
  const ColourValue v = read<ColourValue>(node);
  // Keeps the low byte of each stored component, without clamping: 255 stays 255, while 300
  // becomes 44.
  return {static_cast<std::uint8_t>(v.red.get() & 0xFF), static_cast<std::uint8_t>(v.green.get() & 0xFF),
          static_cast<std::uint8_t>(v.blue.get() & 0xFF)};
}

}  // namespace skinner
