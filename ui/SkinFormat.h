// The byte layout of a compiled skin file, written down once for both sides: the loader reads it
// (ui/CompiledSkin) and the skin compiler writes it (tools/skinc), so the two cannot drift apart.
//
// A compiled skin is an image that the program uses in place: a 200-byte header, then binary search
// trees of named nodes linked by byte offsets from the start of the file. All integers are 32-bit
// little-endian, signed; texts are UTF-16LE. The header lies at offset 0, so a link of 0 means
// "none". Every node starts at a multiple of 4.
//
// The structs below are the layout itself: byte arrays with no padding, whose sizes and field
// offsets are pinned by static_asserts. They are read and written by copying bytes, never by
// pointing into a buffer, so alignment and aliasing never come into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skinner::format {

// A little-endian signed 32-bit field.
struct Le32 {
  std::uint8_t bytes[4] = {0, 0, 0, 0};

  constexpr std::int32_t get() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                     (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
  }
  constexpr void set(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<std::uint8_t>(u);
    bytes[1] = static_cast<std::uint8_t>(u >> 8);
    bytes[2] = static_cast<std::uint8_t>(u >> 16);
    bytes[3] = static_cast<std::uint8_t>(u >> 24);
  }
};
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

// A fixed name field: 32 UTF-16LE code units. A valid name is ended by a 0 unit within them, so it
// holds at most 31 units.
inline constexpr int name_units = 32;
inline constexpr int max_name_length = name_units - 1;

struct Name {
  std::uint8_t bytes[2 * name_units] = {};

  constexpr char16_t unit(int i) const {
    return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  constexpr void set_unit(int i, char16_t u) {
    bytes[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
  }
  // Number of units before the first 0 unit, or -1 when the field holds no 0 unit (invalid).
  constexpr int length() const {
    for (int i = 0; i < name_units; ++i)
      if (unit(i) == 0) return i;
    return -1;
  }
};
static_assert(sizeof(Name) == 64);

inline constexpr int resolution_entries = 16;

// The longest chain of bases a kind may have (itself included): every lookup walks the chain, and
// the skin compiler and the loader refuse deeper ones.
inline constexpr int max_base_depth = 256;

struct Resolution {
  Le32 width;
  Le32 height;
};

// At offset 0. A first resolution entry of (0, 0) means the skin suits any screen; unused entries
// are (0, 0).
struct Header {
  Name name;        // the skin's name, which the skin finder matches
  Le32 forms_root;  // root of the tree of form nodes
  Le32 kinds_root;  // root of the tree of kind nodes
  Resolution resolutions[resolution_entries];
};
static_assert(sizeof(Header) == 200);
static_assert(offsetof(Header, forms_root) == 64 && offsetof(Header, kinds_root) == 68);
static_assert(offsetof(Header, resolutions) == 72);

// The first 72 bytes of every tree element: its name and the two subtrees. Names order by ordinal
// comparison of their UTF-16 code units, a proper prefix before the longer name.
struct KeyPart {
  Name name;
  Le32 left;   // names ordering before this one
  Le32 right;  // names ordering after this one
};
static_assert(sizeof(KeyPart) == 72 && offsetof(KeyPart, left) == 64 && offsetof(KeyPart, right) == 68);

// The six value trees of every object, in their order in the object node.
enum class ValueType : int { integer = 0, pair = 1, string = 2, image = 3, colour = 4, font = 5 };
inline constexpr int value_type_count = 6;
inline constexpr std::array<ValueType, value_type_count> all_value_types = {
    ValueType::integer, ValueType::pair,   ValueType::string,
    ValueType::image,   ValueType::colour, ValueType::font};

// The word each value type goes by in skin sources and messages.
constexpr std::string_view value_type_word(ValueType t) {
  switch (t) {
    case ValueType::integer: return "int";
    case ValueType::pair: return "pair";
    case ValueType::string: return "string";
    case ValueType::image: return "image";
    case ValueType::colour: return "color";
    case ValueType::font: return "font";
  }
  return "?";
}

// String, image and font values all carry a length and that many code units.
constexpr bool holds_text(ValueType t) {
  return t == ValueType::string || t == ValueType::image || t == ValueType::font;
}

// A kind node is exactly this; form and control nodes extend it.
struct ObjectNode {
  KeyPart key;
  Le32 base;  // the kind whose values this object inherits (for a kind: the kind it derives from)
  Le32 values[value_type_count];  // roots of the value trees, indexed by ValueType
};
static_assert(sizeof(ObjectNode) == 100 && offsetof(ObjectNode, base) == 72);
static_assert(offsetof(ObjectNode, values) == 76);

// A form node is followed directly by its control_count control nodes, in the order the container
// creates them; the controls tree links point into that array.
struct FormNode {
  ObjectNode object;
  Le32 controls_root;
  Le32 control_count;
};
static_assert(sizeof(FormNode) == 108 && offsetof(FormNode, controls_root) == 100);

struct ControlNode {
  ObjectNode object;  // its base is the control's kind
  Name type_name;     // which class the container creates for it ("Button", "Frame", ...)
};
static_assert(sizeof(ControlNode) == 164 && offsetof(ControlNode, type_name) == 100);

struct IntValue {
  KeyPart key;
  Le32 value;
};
static_assert(sizeof(IntValue) == 76);

struct PairValue {
  KeyPart key;
  Le32 x;  // or width
  Le32 y;  // or height
};
static_assert(sizeof(PairValue) == 80);

// String, image and font values: the length in code units, then the units (no terminator), the
// node padded to a multiple of 4. On disk the length is never negative; in memory a length of -n
// marks a text translated to entry n of the loaded skin's translation table.
struct TextValue {
  KeyPart key;
  Le32 length;
};
static_assert(sizeof(TextValue) == 76);

struct ColourValue {
  KeyPart key;
  Le32 red;  // of each word only the low 8 bits count
  Le32 green;
  Le32 blue;
};
static_assert(sizeof(ColourValue) == 84);

constexpr std::int64_t round_up4(std::int64_t n) { return (n + 3) & ~std::int64_t{3}; }

// Size of a text value node holding `units` code units.
constexpr std::int64_t text_node_size(std::int64_t units) {
  return round_up4(static_cast<std::int64_t>(sizeof(TextValue)) + 2 * units);
}

// Size of a form node with `controls` control nodes.
constexpr std::int64_t form_node_size(std::int64_t controls) {
  return static_cast<std::int64_t>(sizeof(FormNode)) +
         static_cast<std::int64_t>(sizeof(ControlNode)) * controls;
}

// Size of the fixed part of a value node of a type (text nodes add their units).
constexpr std::int64_t value_node_fixed_size(ValueType t) {
  switch (t) {
    case ValueType::integer: return sizeof(IntValue);
    case ValueType::pair: return sizeof(PairValue);
    case ValueType::colour: return sizeof(ColourValue);
    case ValueType::string:
    case ValueType::image:
    case ValueType::font: return sizeof(TextValue);
  }
  return 0;
}

// Ordinal order of names in code units: negative, 0 or positive as a orders before, equal to or
// after b. A proper prefix orders before the longer name.
constexpr int compare_units(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace skinner::format
