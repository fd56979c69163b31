// The signed 32-bit little-endian fields of track records (lowest octet first), shared by the
// level files, the store and the line walk.
#pragma once

#include <cstdint>

namespace gps::track_octets {

inline std::int32_t get32(const unsigned char* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

inline void put32(unsigned char* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace gps::track_octets
