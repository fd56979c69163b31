// Framing of NMEA sentences: see NmeaLexer.h for the rules.
#include "gps/NmeaLexer.h"

#include <string.h>  // memrchr

#include <cstring>

namespace gps {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

unsigned char nmea_checksum(std::string_view text) {
  unsigned char sum = 0;
  for (char c : text) sum ^= static_cast<unsigned char>(c);
  return sum;
}

NmeaLexer::NmeaLexer() = default;

std::size_t NmeaLexer::push(const char* bytes, std::size_t count) {
  if (m_complete) reset();
  const char* p = bytes;
  const char* const end = bytes + count;
  while (p < end) {
    if (m_size == 0) {
      // Between sentences (junk, or the LF of a CR LF) nothing counts before the next '$'.
      p = static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
      if (!p) break;
    }
    // The candidate's characters run to the line end, CR or LF, whichever comes first.
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p))) stop = static_cast<const char*>(cr);
    // A '$' starts a new candidate: of several before the line end, the last one counts.
    if (const void* dollar = ::memrchr(p, '$', static_cast<std::size_t>(stop - p))) {
      p = static_cast<const char*>(dollar);
      m_size = 0;
    }
    const auto n = static_cast<std::size_t>(stop - p);
    if (n > max_length - m_size) {
      // Too long without a line end: dropped, and so is the line end that may follow.
      reset();
      p = stop;
      continue;
    }
    std::memcpy(m_buffer + m_size, p, n);
    m_size += n;
    p = stop;
    if (p == end) break;
    ++p;  // the line end
    if (check()) {
      m_complete = true;
      return static_cast<std::size_t>(p - bytes);
    }
    reset();
  }
  return count;
}

bool NmeaLexer::check() const {
  const std::size_t c = m_size;  // index the line end would have
  if (c < 6) return false;
  if (m_buffer[c - 3] != '*') return false;
  const int high = hex_value(m_buffer[c - 2]);
  const int low = hex_value(m_buffer[c - 1]);
  if (high < 0 || low < 0) return false;
  // '$', '*' and the hex digits are printable: the characters between them are checked here.
  unsigned char sum = 0;
  bool printable = true;
  for (std::size_t i = 1; i + 3 < c; ++i) {
    const char ch = m_buffer[i];
    sum ^= static_cast<unsigned char>(ch);
    printable &= is_printable(ch);
  }
  return printable && sum == 16 * high + low;
}

std::string_view NmeaLexer::sentence() const {
  return m_complete ? std::string_view(m_buffer, m_size) : std::string_view();
}

std::string_view NmeaLexer::body() const {
  return m_complete ? std::string_view(m_buffer, m_size - 3) : std::string_view();
}

}  // namespace gps
