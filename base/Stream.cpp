/*
 * Reads and writes little-endian integers and reads whole texts over any stream that implements
 * the reader or writer interface. Both text readers go through read_raw_text, which tells UTF-16
 * from 8-bit text and hands back one of two strings; they differ only in which of the two they
 * convert. Integer failures are added to the stream's error list, while the text functions add no
 * error themselves.
 */
#include "base/Stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/Log.h"
#include "base/Text.h"
#include "platform/text/Text.h"

namespace liba {
namespace {

// Appends up to n octets, reading in pieces so that a stream that claims more than it holds costs
// no more memory than it delivers. True when all n arrived.
bool read_exactly(StreamReader& stream, std::uint64_t n, std::string& out) {
  // A request for 150000 octets is read as 65536, 65536 and 18928.
  constexpr std::uint64_t piece = 1 << 16;
  const std::size_t start = out.size();
  while (n > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min(n, piece));
    const std::size_t at = out.size();
    out.resize(at + want);
    const std::size_t got = stream.read(out.data() + at, want);
    out.resize(at + std::min(got, want));
    if (got < want) {
      // All or nothing: the pieces of this call are dropped, and what `out` held before it stays.
      out.resize(start);
      return false;
    }
    n -= want;
  }
  return true;
}

}  // namespace

std::uint32_t Stream::read_integer(StreamReader& stream, unsigned n) {
  if (n > 4) {
    stream.add_error(L"Stream::read_integer - asked too much");
    return 0;
  }
  unsigned char octets[4] = {};
  if (stream.read(octets, n) < n) {
    stream.add_error(L"Stream::read_integer - can't read some octets");
    return 0;
  }
  std::uint32_t value = 0;
  // Starts from the last octet, the highest: 34 12 with n = 2 gives 0x12, then 0x1234.
  for (unsigned i = n; i > 0; --i) value = (value << 8) | octets[i - 1];
  return value;
}

void Stream::write_integer(StreamWriter& stream, std::uint32_t value, unsigned n) {
  if (n > 4) gluck(L"", L"OctetStreamOut::write - octets > sizeof(int)");
  unsigned char octets[4];
  // All four octets are filled but only n are written, so higher ones are dropped silently:
  // 0x12345 with n = 2 writes 45 23.
  for (unsigned i = 0; i < 4; ++i) octets[i] = static_cast<unsigned char>(value >> (8 * i));
  if (stream.write(octets, n) < n) stream.add_error(L"Stream::write_integer - can't read some octets");
}

bool Stream::read_raw_text(StreamReader& stream, std::string& narrow, std::wstring& wide, std::uint64_t limit) {
  const std::uint64_t size = stream.size();
  const std::uint64_t position = stream.tell();
  // The comparison comes first because the unsigned subtraction would wrap for a position past the
  // end.
  const std::uint64_t n = position >= size ? 0 : std::min(limit, size - position);
  // Such a length cannot be marked UTF-16, so five octets starting with FF FE are 8-bit text.
  if (n < 2 || n % 2 != 0) {
    std::string octets;
    if (read_exactly(stream, n, octets)) narrow += octets;
    return false;
  }
  std::string head;
  if (!read_exactly(stream, 2, head)) return false;
  std::string rest;
  const bool complete = read_exactly(stream, n - 2, rest);
  if (head == "\xFF\xFE") {
    // After a short read the result is still true, but `wide` stays as the caller passed it.
    if (complete) wide = platform::text::from_utf16le(rest);
    return true;
  }
  if (complete) {
    // The two octets read as a possible mark were ordinary text and go back in front.
    narrow += head;
    narrow += rest;
  }
  return false;
}

std::wstring Stream::read_text(StreamReader& stream, std::uint64_t limit) {
  std::string narrow;
  std::wstring wide;
  if (read_raw_text(stream, narrow, wide, limit)) return wide;
  return to_wide(narrow);
}

std::string Stream::read_text_ansi(StreamReader& stream, std::uint64_t limit) {
  std::string narrow;
  std::wstring wide;
  if (read_raw_text(stream, narrow, wide, limit)) return to_narrow(wide);
  return narrow;
}

}  // namespace liba
