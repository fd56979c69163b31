// Framing of NMEA 0183 sentences in the raw byte stream of a receiver. Bytes go in one at a time
// (in the order the port delivered them); whole sentences that carry a correct "*hh" checksum come
// out. Nothing here does I/O or knows what a sentence means.
//
// A sentence runs from '$' to the line end. Real receivers end lines with CR LF or with LF alone,
// so either byte ends a sentence (the LF after a CR then finds nothing to end). A '$' always starts
// a new candidate: a sentence cut short by line noise or a receiver restart is dropped, and the
// good one that follows it on the same line still frames. A candidate is checked as follows and
// silently dropped when it fails:
//   - at least "$" + one character + "*hh" (the line end at index 6 or later);
//   - '*' exactly three characters before the line end, followed by two hex digits (either case);
//   - the XOR of every character between '$' and '*' equals the hex value;
//   - every character is printable ASCII (binary packets of other protocols share the port, and
//     sentences go into the log as text).
// A candidate longer than `max_length` characters without a line end is dropped, so memory stays
// bounded whatever the port delivers.
#pragma once

#include <cstddef>
#include <string_view>

namespace gps {

class NmeaLexer {
 public:
  // Longest candidate kept while waiting for its line end. NMEA allows 82 characters; longer
  // proprietary sentences exist, so the bound is generous.
  static constexpr std::size_t max_length = 1000;

  NmeaLexer();

  // Takes the next received byte. Returns true when it completed a checksummed sentence, which
  // sentence() then holds until the next call.
  bool push(char byte) {
    // Most bytes extend a candidate or lie between sentences.
    if (m_complete) reset();
    if (byte != '$' && byte != '\r' && byte != '\n') {
      if (m_size == 0) return false;
      if (m_size < max_length) {
        m_buffer[m_size++] = byte;
        return false;
      }
    }
    push(&byte, 1);
    return m_complete;
  }
  // Takes received bytes as push(char) takes them one by one, up to and including the first byte
  // that completes a sentence: returns how many it took (all when none completed). complete()
  // then tells whether the last byte taken completed one, which sentence() holds until the next
  // call. A port's chunk costs a few scans of memory instead of a call per byte.
  std::size_t push(const char* bytes, std::size_t count);
  bool complete() const { return m_complete; }

  // The last completed sentence: from '$' through the two checksum digits, line end excluded.
  std::string_view sentence() const;
  // The part the parsers read: from '$' up to, not including, the '*'.
  std::string_view body() const;

  // Forgets a partly received candidate.
  void reset() {
    m_size = 0;
    m_complete = false;
  }

  // Characters of the candidate being received (0 when none); bounded by max_length.
  std::size_t pending() const { return m_complete ? 0 : m_size; }

 private:
  // Whether the candidate is a sentence: its length, its '*', its checksum and its characters.
  bool check() const;

  // The candidate from its '$', or the completed sentence: a fixed buffer.
  char m_buffer[max_length];
  std::size_t m_size = 0;
  bool m_complete = false;
};

// XOR of the characters, as NMEA checksums are computed.
unsigned char nmea_checksum(std::string_view text);

}  // namespace gps
