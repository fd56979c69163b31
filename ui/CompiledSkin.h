// A compiled skin held in memory and checked once, so that it can then be used in place. The file
// is untrusted: before anything reads it, every link, length and tree of it is checked against the
// image (see CompiledSkin::create), and a skin that fails is refused with a message naming the file
// and the field. The accessors check bounds once more, as a second defence; a failure there is a
// broken invariant and goes to the fatal report.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/SkinFormat.h"

namespace skinner {

// Byte offset of a node in the image; 0 means none.
using Offset = std::uint32_t;

// The largest image the loader takes; larger files are refused before anything is allocated.
inline constexpr std::int64_t max_skin_size = 64 * 1024 * 1024;

// A name to look up, held as UTF-16 code units in a fixed buffer, so that lookups never allocate.
// Names longer than a skin can hold match nothing.
class NameKey {
 public:
  explicit NameKey(std::wstring_view name);

  std::u16string_view units() const { return {m_units.data(), static_cast<std::size_t>(m_size)}; }
  // False when the name has more code units than a name field holds.
  bool fits() const { return m_fits; }
  bool empty() const { return m_size == 0; }

 private:
  std::array<char16_t, format::name_units + 1> m_units{};
  int m_size = 0;
  bool m_fits = true;
};

struct ResolutionEntry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const ResolutionEntry&, const ResolutionEntry&) = default;
};
using Resolutions = std::array<ResolutionEntry, format::resolution_entries>;

// The skin name and the resolution table of a header.
std::wstring header_name(const format::Header& header);
Resolutions header_resolutions(const format::Header& header);

class CompiledSkin {
 public:
  // Checks the bytes as a compiled skin. On failure answers nothing and sets `error` to a message
  // that names `source` (the file) and the field at fault. A valid image has every node inside
  // it, 4-aligned, with names ended within their fields, non-negative text lengths and control
  // counts; every tree is a binary search tree in name order; no node is reached twice (so links
  // never loop or point back into a node); every base is a kind node and no chain of bases loops;
  // and every byte after the header belongs to some node (no unreferenced or trailing data).
  [[nodiscard]] static std::optional<CompiledSkin> create(std::vector<std::uint8_t> bytes,
                                                       std::wstring_view source, std::wstring& error);

  // The header alone: answers whether `bytes` start with a complete header whose name is ended
  // within its field (the check the skin finder makes without reading the whole file).
  static bool header_is_valid(const std::uint8_t* bytes, std::size_t size);

  std::size_t size() const { return m_bytes.size(); }
  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

  std::wstring name() const;
  Offset forms_root() const;
  Offset kinds_root() const;
  Resolutions resolutions() const;

  // The node of that name in the tree at `root`, or 0.
  Offset find(Offset root, const NameKey& name) const;
  // Calls visit(offset) for every node of the tree at `root` in pre-order (node, left, right).
  template <class Visit>
  void walk(Offset root, Visit&& visit) const;

  std::wstring node_name(Offset node) const;
  // True when the node's name begins with the key's units.
  bool name_starts_with(Offset node, const NameKey& prefix) const;

  Offset base(Offset object) const;
  Offset value_root(Offset object, format::ValueType type) const;
  Offset controls_root(Offset form) const;
  std::int32_t control_count(Offset form) const;
  Offset control_at(Offset form, std::int32_t index) const;
  std::wstring type_name(Offset control) const;

  std::int32_t int_value(Offset node) const;
  ResolutionEntry pair_value(Offset node) const;
  // The length word of a text value: the number of units on disk, or -n once translated.
  std::int32_t text_length(Offset node) const;
  void set_text_length(Offset node, std::int32_t length);
  // The stored units of a text value (its length word must not be negative).
  std::wstring text(Offset node) const;
  // Red, green, blue: the low 8 bits of the three words.
  std::array<std::uint8_t, 3> colour(Offset node) const;

 private:
  explicit CompiledSkin(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

  template <class T>
  T read(Offset at) const;
  format::Name read_name(Offset at) const;
  Offset left(Offset node) const;
  Offset right(Offset node) const;

  std::vector<std::uint8_t> m_bytes;
};

template <class Visit>
void CompiledSkin::walk(Offset root, Visit&& visit) const {
  // Iterative, so that a deep (degenerate) tree cannot exhaust the stack.
  std::vector<Offset> pending;
  if (root != 0) pending.push_back(root);
  while (!pending.empty()) {
    const Offset node = pending.back();
    pending.pop_back();
    visit(node);
    if (const Offset r = right(node)) pending.push_back(r);
    if (const Offset l = left(node)) pending.push_back(l);
  }
}

}  // namespace skinner
