// Framing of NMEA sentences: see NmeaLexer.h for the rules.
#include "gps/NmeaLexer.h"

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

void NmeaLexer::reset() {
  m_size = 0;
  m_complete = false;
  m_printable = true;
}

bool NmeaLexer::push(char byte) {
  if (m_complete) reset();

  if (byte == '$') {
    m_buffer[0] = '$';
    m_size = 1;
    m_printable = true;
    return false;
  }
  if (m_size == 0) return false;  // between sentences: junk, or the LF of a CR LF

  if (byte == '\r' || byte == '\n') {
    if (check()) {
      m_complete = true;
      return true;
    }
    reset();
    return false;
  }

  if (m_size >= max_length) {
    reset();
    return false;
  }
  if (!is_printable(byte)) m_printable = false;
  m_buffer[m_size++] = byte;
  return false;
}

bool NmeaLexer::check() const {
  const std::size_t c = m_size;  // index the line end would have
  if (c < 6 || !m_printable) return false;
  if (m_buffer[c - 3] != '*') return false;
  const int high = hex_value(m_buffer[c - 2]);
  const int low = hex_value(m_buffer[c - 1]);
  if (high < 0 || low < 0) return false;
  return nmea_checksum(std::string_view(m_buffer + 1, c - 4)) == 16 * high + low;
}

std::string_view NmeaLexer::sentence() const {
  return m_complete ? std::string_view(m_buffer, m_size) : std::string_view();
}

std::string_view NmeaLexer::body() const {
  return m_complete ? std::string_view(m_buffer, m_size - 3) : std::string_view();
}

}  // namespace gps
