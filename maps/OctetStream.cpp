/*
 * Reads integers of up to four octets from a file by fetching the octets into a small buffer and
 * assembling them lowest first, so the result does not depend on the machine's byte order.
 */
#include "maps/OctetStream.h"

#include "base/Log.h"

namespace atlas {

OctetStreamFile::OctetStreamFile(const std::wstring& path) : m_file(path, os::File::mode_read) {}

std::int64_t OctetStreamFile::skip(std::int64_t n) {
  const std::int64_t moved = m_file.skip(n);
  if (moved != n) gluck(L"", L"OctetStreamFile could not skip");
  return moved;
}

std::size_t OctetStreamFile::read(void* destination, std::size_t n) {
  const std::size_t got = m_file.read(destination, n);
  if (got < n) gluck(L"", L"OctetStreamFile could not read");
  return got;
}

std::int32_t OctetStreamFile::read_int(unsigned n) {
  // Checked before reading, so that the octets never overrun the buffer.
  if (n > 4) gluck(L"", L"OctetStreamMemory::read - octets > sizeof(int)");
  unsigned char octets[4] = {};
  read(octets, n);
  return OctetStreamMemory::read(octets, n);
}

std::int32_t OctetStreamMemory::read(const unsigned char* octets, unsigned n) {
  switch (n) {
    case 0: return 0;
    case 1: return octets[0];
    case 2: return octets[0] | octets[1] << 8;
    case 3: return octets[0] | octets[1] << 8 | octets[2] << 16;
    case 4:
      // The octets are widened to unsigned before shifting, since the top one may reach the sign
      // bit; only the finished value becomes signed. Octets 01 EC AB 7F give 0x7FABEC01.
      return static_cast<std::int32_t>(std::uint32_t{octets[0]} | std::uint32_t{octets[1]} << 8 |
                                       std::uint32_t{octets[2]} << 16 | std::uint32_t{octets[3]} << 24);
    default: gluck(L"", L"OctetStreamMemory::read - octets > sizeof(int)");
  }
}

}  // namespace atlas
