// What the fuzz targets share: the check that ends the run on a broken promise, and the reading
// side of an octet stream over a fuzzer's input, for the readers that take a stream.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/Stream.h"

namespace montaro::fuzzing {

inline void check(bool ok) {
  if (!ok) std::abort();
}

class MemoryReader : public liba::StreamReader {
 public:
  explicit MemoryReader(std::string_view data) : m_data(data) {}
  std::size_t read(void* buffer, std::size_t n) override {
    const std::size_t give = m_position >= m_data.size() ? 0 : std::min<std::size_t>(n, m_data.size() - m_position);
    if (give > 0) std::memcpy(buffer, m_data.data() + m_position, give);
    m_position += give;
    return give;
  }
  std::int64_t skip(std::int64_t) override { return 0; }
  std::uint64_t size() override { return m_data.size(); }
  bool seek(std::uint64_t position) override {
    m_position = position;
    return true;
  }
  std::uint64_t tell() override { return m_position; }

 private:
  std::string_view m_data;
  std::uint64_t m_position = 0;
};

}  // namespace montaro::fuzzing
