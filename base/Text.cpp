/*
 * Turns numbers and booleans into text and back, converts between wide text and Windows-1252, maps
 * case and splits strings. Templates in the unnamed namespace do the parsing for both character
 * widths, and the public overloads forward to them. A string given to from_string for a number or
 * bool goes through whole to the from_range of its type and on to the parser. Numbers are written
 * as ASCII by std::to_chars and then widened. The locale object for case mapping is the one thing
 * kept between calls.
 */
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <limits>
#include <locale.h>
#include <wctype.h>

#include "platform/text/Text.h"

namespace liba {
namespace {

// A letter followed by a combining accent, and the precomposed Windows-1252 letter it folds into.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

// Sorted by (base, mark): every two-character canonical decomposition among the code page's letters.
constexpr std::array<Composition, 58> compositions = {{
    {0x0041, 0x0300, 0x00C0}, {0x0041, 0x0301, 0x00C1}, {0x0041, 0x0302, 0x00C2}, {0x0041, 0x0303, 0x00C3},
    {0x0041, 0x0308, 0x00C4}, {0x0041, 0x030A, 0x00C5}, {0x0043, 0x0327, 0x00C7}, {0x0045, 0x0300, 0x00C8},
    {0x0045, 0x0301, 0x00C9}, {0x0045, 0x0302, 0x00CA}, {0x0045, 0x0308, 0x00CB}, {0x0049, 0x0300, 0x00CC},
    {0x0049, 0x0301, 0x00CD}, {0x0049, 0x0302, 0x00CE}, {0x0049, 0x0308, 0x00CF}, {0x004E, 0x0303, 0x00D1},
    {0x004F, 0x0300, 0x00D2}, {0x004F, 0x0301, 0x00D3}, {0x004F, 0x0302, 0x00D4}, {0x004F, 0x0303, 0x00D5},
    {0x004F, 0x0308, 0x00D6}, {0x0053, 0x030C, 0x0160}, {0x0055, 0x0300, 0x00D9}, {0x0055, 0x0301, 0x00DA},
    {0x0055, 0x0302, 0x00DB}, {0x0055, 0x0308, 0x00DC}, {0x0059, 0x0301, 0x00DD}, {0x0059, 0x0308, 0x0178},
    {0x005A, 0x030C, 0x017D}, {0x0061, 0x0300, 0x00E0}, {0x0061, 0x0301, 0x00E1}, {0x0061, 0x0302, 0x00E2},
    {0x0061, 0x0303, 0x00E3}, {0x0061, 0x0308, 0x00E4}, {0x0061, 0x030A, 0x00E5}, {0x0063, 0x0327, 0x00E7},
    {0x0065, 0x0300, 0x00E8}, {0x0065, 0x0301, 0x00E9}, {0x0065, 0x0302, 0x00EA}, {0x0065, 0x0308, 0x00EB},
    {0x0069, 0x0300, 0x00EC}, {0x0069, 0x0301, 0x00ED}, {0x0069, 0x0302, 0x00EE}, {0x0069, 0x0308, 0x00EF},
    {0x006E, 0x0303, 0x00F1}, {0x006F, 0x0300, 0x00F2}, {0x006F, 0x0301, 0x00F3}, {0x006F, 0x0302, 0x00F4},
    {0x006F, 0x0303, 0x00F5}, {0x006F, 0x0308, 0x00F6}, {0x0073, 0x030C, 0x0161}, {0x0075, 0x0300, 0x00F9},
    {0x0075, 0x0301, 0x00FA}, {0x0075, 0x0302, 0x00FB}, {0x0075, 0x0308, 0x00FC}, {0x0079, 0x0301, 0x00FD},
    {0x0079, 0x0308, 0x00FF}, {0x007A, 0x030C, 0x017E},
}};

// A binary search that compares base and mark only, so the probe can carry 0 as its composed
// letter. It relies on the table staying sorted: a row out of order could be missed. U+0065 with
// U+0301 finds U+00E9; U+0065 with U+0303 has no row and gives 0.
char32_t compose(char32_t base, char32_t mark) {
  const auto it = std::lower_bound(compositions.begin(), compositions.end(), Composition{base, mark, 0},
                                   [](const Composition& a, const Composition& b) {
                                     return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                                   });
  return (it != compositions.end() && it->base == base && it->mark == mark) ? it->composed : 0;
}

// Case mapping must not follow the process locale (the C locale maps ASCII only, and a user's
// locale may be anything), so it goes through one C.UTF-8 locale object of its own. glibc has
// C.UTF-8 built in; should it still be missing, the fallback maps ASCII and Latin-1 letters.
locale_t case_locale() {
  // Never freed: callers may map case during static destruction.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// In ASCII and Latin-1 a capital and its small letter lie 0x20 apart: U+00C4 becomes U+00E4. The
// multiplication sign U+00D7 sits among the capitals and is left out, or it would become the
// division sign.
wchar_t fallback_lower(wchar_t c) {
  if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 0x20);
  return c;
}

// The reverse of fallback_lower. U+00DF and U+00FF lie outside the ranges and stay as they are,
// since their capitals are not in Latin-1.
wchar_t fallback_upper(wchar_t c) {
  if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<wchar_t>(c - 0x20);
  return c;
}

template <class Ch>
const Ch* skip_blanks_t(const Ch* first, const Ch* last) {
  while (first != last && is_space(*first)) ++first;
  return first;
}

// The start both number parsers share: fails on an empty range, white space alone, or a sign
// with nothing after it; otherwise the position after the sign.
template <class Ch>
const Ch* read_sign(const Ch* first, const Ch* last, bool& negative) {
  if (first == nullptr || first == last) return nullptr;
  first = skip_blanks_t(first, last);
  if (first == last) return nullptr;
  negative = false;
  // One sign at most, and no white space after it: for "+-5" or "- 5" the callers get a position
  // that holds no digit and fail there.
  if (*first == Ch('+') || *first == Ch('-')) {
    negative = *first == Ch('-');
    ++first;
    if (first == last) return nullptr;
  }
  return first;
}

// Builds the value from the left, ten times the value so far plus the next digit. "12,34" stores
// 12 and returns the position of the 3, so a second call reads 34; "12" alone returns last.
template <class Ch>
const Ch* parse_int_t(const Ch* first, const Ch* last, int& out) {
  bool negative = false;
  first = read_sign(first, last, negative);
  if (first == nullptr) return nullptr;
  // Unsigned arithmetic wraps on overflow the way 32-bit two's complement does, without the
  // undefined behaviour of signed overflow.
  std::uint32_t value = 0;
  bool digits = false;
  while (first != last && is_digit(*first)) {
    // Reduced modulo 2^32: the last step for 4294967297 is 429496729 * 10 + 7, which leaves 1.
    value = value * 10u + static_cast<std::uint32_t>(*first - Ch('0'));
    digits = true;
    ++first;
  }
  // Negating in unsigned form also covers the lowest int: 2147483648 is 0x80000000, its own
  // negation, and converts to -2147483648.
  if (negative) value = 0u - value;
  out = static_cast<int>(value);
  if (!digits) return nullptr;
  // The character that ended the digits is taken too: one separator per number.
  return first == last ? last : first + 1;
}

// Gathers the accepted characters without sign or white space, then lets one from_chars call turn
// them into a value. out is assigned at the very end, so a failing return leaves it alone. For
// "-1.5e3,2" digits becomes "1.5e3", out is -1500, and the position is that of the 2, because
// parse_int_t also takes the comma.
template <class Ch>
const Ch* parse_double_t(const Ch* first, const Ch* last, double& out) {
  bool negative = false;
  first = read_sign(first, last, negative);
  if (first == nullptr) return nullptr;
  // The digits taken are collected as ASCII and converted once, so that the result is the
  // correctly rounded double ("0.3" reads as the double nearest to 0.3).
  std::string digits;
  bool any_digit = false;
  for (; first != last && is_digit(*first); ++first) {
    digits += static_cast<char>(*first);
    any_digit = true;
  }
  if (first != last && *first == Ch('.')) {
    ++first;
    digits += '.';
    for (; first != last && is_digit(*first); ++first) {
      digits += static_cast<char>(*first);
      any_digit = true;
    }
  }
  // Also guarantees that digits is not empty when front() is called below.
  if (!any_digit) return nullptr;
  const Ch* end = first;
  int exponent = 0;
  bool has_exponent = false;
  if (first != last && (*first == Ch('e') || *first == Ch('E'))) {
    // The rules of parse_int_t apply here: the exponent may have a sign and leading white space,
    // so "1e 5" reads as 100000, while "2em" fails as a whole instead of reading as 2.
    end = parse_int_t(first + 1, last, exponent);
    if (end == nullptr) return nullptr;
    has_exponent = true;
  }
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  if (has_exponent) {
    digits += 'e';
    digits += std::to_string(exponent);
  }
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range: overflow to infinity, underflow to zero, as the power of ten would.
    value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return nullptr;  // cannot happen for a span of digits, a point and an exponent
  }
  out = negative ? -value : value;
  return end;
}

// The wide form of a row's name: its own wide spelling, or the 8-bit name widened.
template <class Ch>
bool names_equal(const BoolName& row, const Ch* first, const Ch* last) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if constexpr (sizeof(Ch) == 1) {
    const std::string_view name(row.name);
    return name.size() == n && std::equal(name.begin(), name.end(), first);
  } else {
    const std::wstring wide = row.wide_name ? std::wstring(row.wide_name) : to_wide(row.name);
    return wide.size() == n && std::equal(wide.begin(), wide.end(), first);
  }
}

// Tries the rows in table order until the one with a null name. An empty range fails too, because
// no name is empty.
template <class Ch>
const Ch* parse_bool_t(const Ch* first, const Ch* last, bool& out) {
  if (first == nullptr) return nullptr;
  for (const BoolName* row = bool_names; row->name != nullptr; ++row) {
    if (names_equal(*row, first, last)) {
      out = row->value;
      return last;
    }
  }
  return nullptr;
}

// first and last must not point into out: it is cleared before the range is read.
template <class Ch>
const Ch* read_word_t(std::basic_string<Ch>& out, const Ch* first, const Ch* last) {
  out.clear();
  const Ch* end = first;
  while (end != last && !is_space(*end)) ++end;
  out.assign(first, end);
  return end;
}

// T and the character type pick the from_range overload. A false result does not mean that out is
// untouched: parse_int_t stores 0 for "abc" before it reports that there was no digit.
template <class Ch, class T>
bool whole(std::basic_string_view<Ch> text, T& out) {
  return from_range(out, text.data(), text.data() + text.size()) != nullptr;
}

// Copies each char without decoding, which is right for ASCII alone: where char is signed, an
// octet from 0x80 up would become a negative value. Formatted numbers qualify; other 8-bit text
// goes through to_wide.
std::wstring widen_ascii(std::string_view s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

Range<char> make_range(const char* text) {
  if (text == nullptr) return {};
  return {text, text + std::strlen(text)};
}

Range<wchar_t> make_range(const wchar_t* text) {
  if (text == nullptr) return {};
  return {text, text + std::wcslen(text)};
}

bool is_space(wchar_t c) {
  switch (static_cast<char32_t>(c)) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return static_cast<char32_t>(c) >= 0x2000 && static_cast<char32_t>(c) <= 0x200A;
  }
}

// The cast keeps octets from 0x80 up from turning negative. Octet 0xA0 is the no-break space and
// counts as white space; 0x85 does not, being the ellipsis U+2026 in Windows-1252, although the
// wide character U+0085 does count.
bool is_space(char c) { return is_space(platform::text::cp1252_to_wide(static_cast<unsigned char>(c))); }

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest text, "-2147483648", has 11 characters, so the buffer cannot run out and the error
// code can be ignored.
std::string format_int(int value) {
  char buf[16];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  return std::string(buf, end);
}

namespace {

// Fixed notation with `decimals` digits, as printf's "%.Nf" in the C locale.
std::string format_fixed_narrow(double value, int decimals) {
  // Has to come before the size is computed: it keeps the buffer between 320 and 1420 characters,
  // enough for the longest result.
  decimals = std::clamp(decimals, 0, max_fixed_decimals);
  // The largest double has 309 integer digits; sign, point and the decimals come on top.
  std::string buf(static_cast<std::size_t>(320 + decimals), '\0');
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  (void)ec;
  buf.resize(static_cast<std::size_t>(end - buf.data()));
  return buf;
}

}  // namespace

std::string format_double(double value) { return format_fixed_narrow(value, 6); }

bool to_string(int value, std::wstring& out) {
  out = widen_ascii(format_int(value));
  return true;
}

bool to_string(double value, std::wstring& out) {
  out = widen_ascii(format_double(value));
  return true;
}

// Takes the first row with the wanted value, so the order of bool_names decides the output: moving
// "TRUE" ahead of "true" would change what is written, though not what parse_bool accepts.
bool to_string(bool value, std::wstring& out) {
  for (const BoolName* row = bool_names; row->name != nullptr; ++row) {
    if (row->value == value) {
      out = to_wide(row->name);
      return true;
    }
  }
  return false;  // unreachable: the table names both values
}

std::wstring format_fixed(double value, int decimals) { return widen_ascii(format_fixed_narrow(value, decimals)); }

// Drops the fraction once, then divides whole seconds: 7384.5 becomes 7384, which is 2 hours and
// 184 seconds, so 3 minutes and 4 seconds, "2:03:04". Hours are not padded; minutes and seconds
// stay below 60 and fit two digits.
std::wstring format_hms(double seconds) {
  // Taking the fields off an integer count gives the same digits as taking them off the double
  // remainder, and stays exact where the double products would not.
  constexpr double max_seconds = 9.2e18;  // below 2^63
  std::int64_t total = 0;
  // isfinite turns away NaN and the infinities. The minimum is taken before the cast, because
  // converting a double outside the int64 range is undefined behaviour.
  if (std::isfinite(seconds) && seconds > 0) total = static_cast<std::int64_t>(std::min(seconds, max_seconds));
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = total % 3600 / 60;
  const std::int64_t secs = total % 60;
  std::string text = std::to_string(hours);
  text += ':';
  text += static_cast<char>('0' + minutes / 10);
  text += static_cast<char>('0' + minutes % 10);
  text += ':';
  text += static_cast<char>('0' + secs / 10);
  text += static_cast<char>('0' + secs % 10);
  return widen_ascii(text);
}

const char* parse_int(const char* first, const char* last, int& out) { return parse_int_t(first, last, out); }
const wchar_t* parse_int(const wchar_t* first, const wchar_t* last, int& out) { return parse_int_t(first, last, out); }
const char* parse_double(const char* first, const char* last, double& out) { return parse_double_t(first, last, out); }
const wchar_t* parse_double(const wchar_t* first, const wchar_t* last, double& out) {
  return parse_double_t(first, last, out);
}
const char* parse_bool(const char* first, const char* last, bool& out) { return parse_bool_t(first, last, out); }
const wchar_t* parse_bool(const wchar_t* first, const wchar_t* last, bool& out) { return parse_bool_t(first, last, out); }

const char* from_range(int& out, const char* first, const char* last) { return parse_int(first, last, out); }
const wchar_t* from_range(int& out, const wchar_t* first, const wchar_t* last) { return parse_int(first, last, out); }
const char* from_range(double& out, const char* first, const char* last) { return parse_double(first, last, out); }
const wchar_t* from_range(double& out, const wchar_t* first, const wchar_t* last) {
  return parse_double(first, last, out);
}
const char* from_range(bool& out, const char* first, const char* last) { return parse_bool(first, last, out); }
const wchar_t* from_range(bool& out, const wchar_t* first, const wchar_t* last) { return parse_bool(first, last, out); }

bool from_string(std::wstring_view text, int& out) { return whole(text, out); }
bool from_string(std::wstring_view text, double& out) { return whole(text, out); }
bool from_string(std::wstring_view text, bool& out) { return whole(text, out); }
bool from_string(std::string_view text, int& out) { return whole(text, out); }
bool from_string(std::string_view text, double& out) { return whole(text, out); }
bool from_string(std::string_view text, bool& out) { return whole(text, out); }

bool from_string(std::wstring_view text, std::wstring& out) {
  out.assign(text.begin(), text.end());
  return true;
}

bool from_string(std::wstring_view text, std::string& out) { return wide_to_ansi(text, out); }
bool from_string(std::string_view text, std::wstring& out) { return ansi_to_wide(text, out); }

bool ansi_to_wide(std::string_view text, std::wstring& out) {
  out = platform::text::from_cp1252(text);
  return true;
}

// Folds before encoding, because the code page has no combining accents: U+0061 U+0308 becomes
// U+00E4, one octet, instead of "a?". Only one accent folds per letter, as no composed letter is a
// base in the table: a further U+0301 stays and becomes '?'.
bool wide_to_ansi(std::wstring_view text, std::string& out) {
  std::wstring folded;
  folded.reserve(text.size());
  for (wchar_t c : text) {
    if (!folded.empty()) {
      if (const char32_t composed = compose(static_cast<char32_t>(folded.back()), static_cast<char32_t>(c))) {
        folded.back() = static_cast<wchar_t>(composed);
        continue;
      }
    }
    folded += c;
  }
  out = platform::text::to_cp1252(folded, '?');
  return true;
}

std::string to_narrow(std::wstring_view text) {
  std::string out;
  return wide_to_ansi(text, out) ? out : std::string();
}

std::wstring to_wide(std::string_view text) {
  std::wstring out;
  return ansi_to_wide(text, out) ? out : std::wstring();
}

std::wstring& operator<<(std::wstring& s, std::wstring_view text) { return s.append(text); }

std::wstring& operator<<(std::wstring& s, std::string_view ansi) {
  std::wstring wide;
  if (ansi_to_wide(ansi, wide)) s += wide;
  return s;
}

std::wstring& operator<<(std::wstring& s, const wchar_t* text) {
  return text ? s << std::wstring_view(text) : s;
}

std::wstring& operator<<(std::wstring& s, const char* ansi) { return ansi ? s << std::string_view(ansi) : s; }

// A bool or a single character is promoted to int and lands here: true appends "1" and L'A'
// appends "65".
std::wstring& operator<<(std::wstring& s, int value) { return s.append(widen_ascii(format_int(value))); }
std::wstring& operator<<(std::wstring& s, double value) { return s.append(widen_ascii(format_double(value))); }

std::string& operator<<(std::string& s, int value) { return s.append(format_int(value)); }

std::string& operator<<(std::string& s, std::wstring_view text) {
  std::string narrow;
  if (wide_to_ansi(text, narrow)) s += narrow;
  return s;
}

std::string& operator<<(std::string& s, const wchar_t* text) { return text ? s << std::wstring_view(text) : s; }

// For "a;b;c" and ";" head becomes "a" and tail "b;c". split_list depends on tail keeping its
// content when nothing is found.
bool split_at(std::wstring_view text, std::wstring_view separator, std::wstring& head, std::wstring& tail) {
  const std::size_t at = separator.empty() ? std::wstring_view::npos : text.find(separator);
  if (at == std::wstring_view::npos) {
    head.assign(text.begin(), text.end());
    return false;
  }
  // Built apart first: `text` may view the very strings that receive the parts.
  std::wstring new_head(text.substr(0, at));
  std::wstring new_tail(text.substr(at + separator.size()));
  head = std::move(new_head);
  tail = std::move(new_tail);
  return true;
}

// text is copied before list grows, so it may view an entry of list. Each round moves one entry
// into head and leaves the remainder in rest; two separators in a row give an empty head, which is
// skipped.
void split_list(std::wstring_view text, std::vector<std::wstring>& list) {
  std::wstring rest(text);
  std::wstring head;
  while (split_at(rest, address_separator, head, rest))
    if (!head.empty()) list.push_back(head);
  // The failing split_at left rest as it was: empty when the text ended with a separator,
  // otherwise the entry after the last one.
  if (!rest.empty()) list.push_back(rest);
}

wchar_t to_lower(wchar_t c) {
  const locale_t loc = case_locale();
  return loc ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc)) : fallback_lower(c);
}

wchar_t to_upper(wchar_t c) {
  const locale_t loc = case_locale();
  return loc ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc)) : fallback_upper(c);
}

std::wstring to_lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = to_lower(c);
  return out;
}

std::wstring to_upper(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = to_upper(c);
  return out;
}

const char* skip_blanks(const char* first, const char* last) { return skip_blanks_t(first, last); }
const wchar_t* skip_blanks(const wchar_t* first, const wchar_t* last) { return skip_blanks_t(first, last); }

const wchar_t* read_word(std::wstring& out, const wchar_t* first, const wchar_t* last) {
  return read_word_t(out, first, last);
}

// The word is cut while still wide and converted afterwards. The other order would lose word ends
// such as U+3000, which the code page lacks and turns into '?'.
const wchar_t* read_word(std::string& out, const wchar_t* first, const wchar_t* last) {
  std::wstring word;
  const wchar_t* end = read_word_t(word, first, last);
  out = to_narrow(word);
  return end;
}

const char* read_word(std::string& out, const char* first, const char* last) { return read_word_t(out, first, last); }

// A NaN x fails both comparisons and comes back as NaN. If low is greater than high, low wins for
// any x below it.
double clamp(double x, double low, double high) {
  if (x < low) return low;
  if (x > high) return high;
  return x;
}

}  // namespace liba
