// The octets of map-set file headers, for tests that lay out map-set folders.
#pragma once

#include <cstdint>
#include <string>

#include "maps/TerrumFolder.h"

namespace montaro::testing {

// A header: the magic (or another first word), a block whose octet i is i, the width, then
// `integers` as the octets that follow.
inline std::string map_set_header(unsigned width, const std::string& integers,
                                  std::uint32_t first_word = atlas::engine::MapSetFile::magic) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(first_word >> (8 * i) & 0xFF);
  for (int i = 0; i < 256; ++i) out += static_cast<char>(i);
  out += static_cast<char>(width);
  return out + integers;
}

// Six integers of `width` octets, each the octets of `value`, lowest first (zeros beyond four).
inline std::string six_integers(unsigned width, std::uint32_t value) {
  std::string out;
  for (int k = 0; k < 6; ++k) {
    for (unsigned i = 0; i < width; ++i) out += static_cast<char>(i < 4 ? value >> (8 * i) & 0xFF : 0);
  }
  return out;
}

}  // namespace montaro::testing
