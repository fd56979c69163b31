/*
 * Walks a zip archive from local header to local header and serves the current entry's octets as a
 * stream. next_entry() and find() choose the entry by setting its start, its size and the offset
 * of the following header; until one succeeds, read() gives nothing. Positions are kept relative
 * to the entry, and read() seeks the archive before reading, so the archive's own position need
 * not be preserved between calls.
 */
#include "base/ZipFile.h"

#include <algorithm>

#include "base/File.h"
#include "base/Path.h"
#include "platform/text/Text.h"

namespace liba {
namespace {

constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::uint32_t descriptor_signature = 0x08074b50;
constexpr std::uint32_t zip64_marker = 0xFFFFFFFF;
constexpr std::uint16_t flag_encrypted = 1 << 0;
constexpr std::uint16_t flag_descriptor = 1 << 3;
constexpr std::uint16_t flag_utf8_name = 1 << 11;
constexpr std::uint16_t method_stored = 0;
constexpr std::size_t header_size = 30;

// Goes from the last octet to the first: 50 4b 03 04 builds 0x04, 0x0403, 0x04034b, then
// 0x04034b50. n must be at most 4, or the high octets are shifted out.
std::uint32_t le(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool read_exactly(StreamReader& in, void* buffer, std::size_t n) { return in.read(buffer, n) == n; }

}  // namespace

ZipFile::ZipFile(const std::wstring& archive_path)
    : m_archive(std::make_unique<os::File>(archive_path, os::File::mode_read)) {}

ZipFile::ZipFile(std::unique_ptr<StreamReader> archive) : m_archive(std::move(archive)) {}

ZipFile::~ZipFile() = default;

std::wstring ZipFile::next_entry() {
  if (has_error() || !m_archive) return {};
  StreamReader& in = *m_archive;
  const std::uint64_t archive_size = in.size();
  if (m_next_header + header_size > archive_size || !in.seek(m_next_header)) return {};

  unsigned char header[header_size];
  if (!read_exactly(in, header, sizeof header) || le(header, 4) != local_header_signature) return {};
  const auto flags = static_cast<std::uint16_t>(le(header + 6, 2));
  const auto method = static_cast<std::uint16_t>(le(header + 8, 2));
  const std::uint32_t compressed = le(header + 18, 4);
  const std::uint32_t uncompressed = le(header + 22, 4);
  const std::uint32_t name_length = le(header + 26, 2);
  const std::uint32_t extra_length = le(header + 28, 2);

  // The sum is made in 64 bits, so large header values cannot wrap past the bounds test below. A
  // header at 0 with a 5-octet name and no extra field puts the data at 35.
  const std::uint64_t data_start = m_next_header + header_size + name_length + extra_length;
  if (method != method_stored || (flags & flag_encrypted) || compressed != uncompressed ||
      uncompressed == zip64_marker || data_start + uncompressed > archive_size) {
    return {};
  }
  std::string octets(name_length, '\0');
  if (!read_exactly(in, octets.data(), octets.size())) return {};
  const std::wstring name =
      (flags & flag_utf8_name) ? platform::text::from_utf8(octets) : platform::text::from_cp1252(octets);

  std::uint64_t next_header = data_start + uncompressed;
  if (flags & flag_descriptor) {
    // Sizes of 0 with a descriptor mean the header does not know them: the data cannot be found.
    if (uncompressed == 0) return {};
    unsigned char signature[4];
    if (!in.seek(next_header) || !read_exactly(in, signature, sizeof signature)) return {};
    next_header += le(signature, 4) == descriptor_signature ? 16 : 12;
  }
  if (!in.seek(data_start)) return {};

  // Assigned only after the last step that can fail, so a refused header leaves the current entry
  // readable.
  m_data_start = data_start;
  m_next_header = next_header;
  m_position = 0;
  m_size = uncompressed;
  return name;
}

bool ZipFile::find(const std::wstring& name) {
  m_next_header = 0;
  for (;;) {
    const std::wstring entry = next_entry();
    if (entry.empty()) return false;
    if (is_same_path(entry, name)) return true;
  }
}

std::size_t ZipFile::read(void* buffer, std::size_t n) {
  if (has_error() || !m_archive || m_position >= m_size) return 0;
  // The minimum is taken in 64 bits and cannot exceed n, so the cast loses nothing.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_size - m_position));
  if (want == 0 || !m_archive->seek(m_data_start + m_position)) return 0;
  const std::size_t got = m_archive->read(buffer, want);
  m_position += got;
  return got;
}

std::int64_t ZipFile::skip(std::int64_t distance) {
  if (has_error() || distance <= 0 || m_position >= m_size) return 0;
  const std::uint64_t moved = std::min<std::uint64_t>(static_cast<std::uint64_t>(distance), m_size - m_position);
  // Only the position changes, since read() seeks for itself. At 90 of 100, skip(20) moves 10.
  m_position += moved;
  return static_cast<std::int64_t>(moved);
}

std::uint64_t ZipFile::size() { return has_error() ? 0 : m_size; }

std::uint64_t ZipFile::tell() { return has_error() ? 0 : m_position; }

bool ZipFile::seek(std::uint64_t position) {
  // The end itself is allowed; a read there gives 0.
  if (has_error() || !m_archive || position > m_size) return false;
  if (!m_archive->seek(m_data_start + position)) return false;
  m_position = position;
  return true;
}

}  // namespace liba
