/*
 * Builds zip archives octet by octet and reads them back through liba::ZipFile. Writing goes
 * through the entries once and fills two buffers side by side, the local headers with their data
 * and the central directory, which is appended at the end, once every offset is known. Reading
 * wraps the caller's vector in a stream, so the archive is neither copied nor put on disk. Times
 * and attributes are constants, so the output depends only on the names, the data and their order.
 */
#include "tools/skinc/StoredZip.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "base/ZipFile.h"
#include "platform/text/Text.h"

namespace skinc {
namespace {

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint16_t version_needed = 10;  // 1.0: stored entries only
// The day sits in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 above: 1 + (1 <<
// 5) = 0x21.
constexpr std::uint16_t dos_date_1980 = 0x21;  // 1980-01-01, the earliest a zip can say

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, as zip is little-endian: 0x04034b50 goes out as 50 4b 03 04.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// Starts at the highest octet, so the lowest address ends in the low bits. There is no bounds
// check: the caller makes sure that at + octets fits.
std::uint32_t get(const std::vector<std::uint8_t>& in, std::size_t at, int octets) {
  std::uint32_t v = 0;
  for (int k = octets - 1; k >= 0; --k) v = (v << 8) | in[at + static_cast<std::size_t>(k)];
  return v;
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and shared by later ones.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero octets count; with the final inversion, empty data
  // gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> write_stored_zip(const std::vector<ZipEntry>& entries) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> central;
  for (const ZipEntry& e : entries) {
    // Taken before the header is written, as the central record must point at its start. A first
    // entry "a" with 3 octets takes 30 + 1 + 3, so the second has offset 34.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(e.data.data(), e.data.size());
    const auto size = static_cast<std::uint32_t>(e.data.size());
    const auto name_length = static_cast<std::uint32_t>(e.name.size());

    put32(out, local_signature);
    put16(out, version_needed);
    put16(out, 0);  // flags
    put16(out, 0);  // method: stored
    put16(out, 0);  // time
    put16(out, dos_date_1980);
    put32(out, crc);
    put32(out, size);  // compressed size
    put32(out, size);  // uncompressed size
    put16(out, name_length);
    put16(out, 0);  // extra field
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    put32(central, central_signature);
    put16(central, version_needed);  // made by: MS-DOS, 1.0
    put16(central, version_needed);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, dos_date_1980);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, name_length);
    put16(central, 0);  // extra field
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  // Must be read before the directory is appended, while the size of out is still where the
  // directory starts.
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, end_signature);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in total: equal, as there is one disk.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);  // comment
  return out;
}

// The length test comes first because get does not check. An archive without entries starts with
// the end record and gives false.
bool looks_like_zip(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 && get(bytes, 0, 4) == local_signature;
}

namespace {

// An archive held in memory, as a stream for the zip reader.
class MemoryReader final : public liba::StreamReader {
 public:
  explicit MemoryReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
  std::size_t read(void* buffer, std::size_t n) override {
    // The inner minimum keeps the unsigned subtraction from wrapping; at the end the count is 0.
    const std::size_t count = std::min<std::uint64_t>(n, m_bytes.size() - std::min<std::uint64_t>(m_at, m_bytes.size()));
    if (count > 0) std::memcpy(buffer, m_bytes.data() + m_at, count);
    m_at += count;
    return count;
  }
  std::int64_t skip(std::int64_t distance) override {
    const std::uint64_t from = m_at;
    seek(distance < 0 ? 0 : std::min<std::uint64_t>(m_at + static_cast<std::uint64_t>(distance), m_bytes.size()));
    return static_cast<std::int64_t>(m_at - from);
  }
  std::uint64_t size() override { return m_bytes.size(); }
  bool seek(std::uint64_t position) override {
    // The end itself is a valid position, from which read returns 0.
    if (position > m_bytes.size()) return false;
    m_at = position;
    return true;
  }
  std::uint64_t tell() override { return m_at; }

 private:
  // A reference, so the vector must outlive the reader and stay unchanged.
  const std::vector<std::uint8_t>& m_bytes;
  std::uint64_t m_at = 0;
};

}  // namespace

std::vector<ZipEntry> read_stored_zip(const std::vector<std::uint8_t>& archive) {
  liba::ZipFile zip(std::make_unique<MemoryReader>(archive));
  std::vector<ZipEntry> entries;
  // An empty name ends the walk.
  for (std::wstring name = zip.next_entry(); !name.empty(); name = zip.next_entry()) {
    ZipEntry e;
    e.name = platform::text::to_cp1252(name);
    e.data.resize(static_cast<std::size_t>(zip.size()));
    // Cuts the buffer to the count read returned, so a short read leaves no zero padding.
    e.data.resize(zip.read(e.data.data(), e.data.size()));
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace skinc
