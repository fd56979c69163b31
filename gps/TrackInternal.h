// What the sources of the track store share: the signed 32-bit little-endian fields of its records
// (lowest octet first) and its log lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Log.h"

namespace gps::track_internal {

// Written out octet by octet so that the compiler makes it one load (the line walk decodes
// thousands of records per drawing).
inline std::int32_t get32(const unsigned char* at) {
  const std::uint32_t v = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                          static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
  return static_cast<std::int32_t>(v);
}

inline void put32(unsigned char* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One whole line, in one write, so that lines of other threads cannot come between its parts.
inline void write_log(const std::wstring& line) { get_log() << std::wstring_view(line); }

}  // namespace gps::track_internal
