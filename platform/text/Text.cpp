/*
 * Converts between wide text, one character per wchar_t, and UTF-8, UTF-16LE and Windows-1252
 * octets. The Unicode encoders replace what is_scalar() rejects, and the Unicode decoders put
 * U+FFFD for malformed input and go on, so one bad spot does not cost the rest of the text.
 * to_utf16le() takes its units from to_utf16_units(), and both Windows-1252 directions share one
 * table. No state is kept between calls.
 */
#include "platform/text/Text.h"

#include <array>

namespace platform::text {
namespace {

// False for the surrogates 0xD800 to 0xDFFF and for values above 0x10FFFF; a negative wchar_t
// becomes a huge char32_t and fails here too.
bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// 0x80..0x9F of Windows-1252; the rest of the upper half equals Latin-1.
constexpr std::array<char16_t, 32> cp1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    char32_t c = static_cast<char32_t>(wc);
    if (!is_scalar(c)) c = replacement_char;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC comes out as E2 82 AC: its top 4 bits are 2, the middle 6 are 0x02 and the low 6
      // are 0x2C.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring from_utf8(std::string_view octets) {
  std::wstring out;
  out.reserve(octets.size());
  std::size_t i = 0;
  const std::size_t n = octets.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(octets[i]);
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t c = 0;
    // The smallest value that needs this many octets. C0 80 decodes to 0, below 0x80, so it is
    // refused as overlong.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; min = 0x10000; }
    else { out += replacement_char; ++i; continue; }
    std::size_t j = i + 1;
    int got = 0;
    while (got < extra && j < n && (static_cast<unsigned char>(octets[j]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<unsigned char>(octets[j]) & 0x3F);
      ++j;
      ++got;
    }
    // A truncated, overlong or out-of-range sequence yields one replacement for the octets read.
    if (got < extra || c < min || !is_scalar(c)) {
      out += replacement_char;
      // Resumes at the octet that stopped the loop, not after it: E2 82 41 gives one U+FFFD and
      // then "A".
      i = j;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i = j;
  }
  return out;
}

std::string to_utf16le(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  auto put = [&out](char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (wchar_t wc : text) {
    char16_t units[2];
    const int n = to_utf16_units(wc, units);
    for (int k = 0; k < n; ++k) put(units[k]);
  }
  return out;
}

int to_utf16_units(wchar_t wc, char16_t out[2]) {
  char32_t c = static_cast<char32_t>(wc);
  if (!is_scalar(c)) c = replacement_char;
  if (c < 0x10000) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  // The remaining 20 bits are split into two tens. U+1F600 leaves 0xF600, whose high part 0x3D
  // gives 0xD83D and low part 0x200 gives 0xDE00.
  c -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 | (c >> 10));
  out[1] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  return 2;
}

std::wstring from_utf16le(std::string_view octets) {
  std::wstring out;
  out.reserve(octets.size() / 2 + 1);
  const std::size_t units = octets.size() / 2;
  auto unit = [&octets](std::size_t k) {
    return static_cast<char16_t>(static_cast<unsigned char>(octets[2 * k]) |
                                 (static_cast<unsigned char>(octets[2 * k + 1]) << 8));
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit(k);
    // Only a complete pair consumes two units. A high surrogate followed by anything else becomes
    // U+FFFD alone, and the next unit is decoded for itself.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char16_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      out += replacement_char;
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  if (octets.size() % 2 != 0) out += replacement_char;
  return out;
}

// Agrees with to_utf16le(), which writes two octets for each unit counted here: a lone surrogate
// or a value above 0x10FFFF counts as 1, because it is written as U+FFFD.
std::size_t utf16_length(std::wstring_view text) {
  std::size_t n = 0;
  for (wchar_t wc : text) {
    const char32_t c = static_cast<char32_t>(wc);
    n += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
  }
  return n;
}

wchar_t cp1252_to_wide(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return static_cast<wchar_t>(cp1252_high[c - 0x80]);
  return static_cast<wchar_t>(c);
}

std::wstring from_cp1252(std::string_view octets) {
  std::wstring out;
  out.reserve(octets.size());
  // Where char is signed, an octet from 0x80 up is negative; without the cast to unsigned char it
  // would not index the table correctly.
  for (char c : octets) out += cp1252_to_wide(static_cast<unsigned char>(c));
  return out;
}

std::string to_cp1252(std::wstring_view text, char fallback) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    const char32_t c = static_cast<char32_t>(wc);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // Searches the table backwards: U+20AC is at index 0 and gives 0x80. U+0080 itself is not in
    // the table, so it becomes the fallback.
    char found = fallback;
    for (std::size_t k = 0; k < cp1252_high.size(); ++k) {
      if (cp1252_high[k] == c) {
        found = static_cast<char>(0x80 + k);
        break;
      }
    }
    out += found;
  }
  return out;
}

}  // namespace platform::text
