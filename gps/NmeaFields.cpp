// NMEA field readers: see NmeaFields.h.
#include "gps/NmeaFields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace gps {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

int two_digits(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

// Digits with at most one '.', at least one digit; no sign.
bool is_unsigned_decimal(std::string_view s) {
  bool dot = false;
  bool digit = false;
  for (char c : s) {
    if (c == '.') {
      if (dot) return false;
      dot = true;
    } else if (is_digit(c)) {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Field lengths beyond this are no number a receiver sends.
constexpr std::size_t max_number_length = 24;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Takes the next field; false when the text has ended.
bool take(NmeaFields& fields, std::string_view& field) {
  const std::optional<std::string_view> f = fields.next();
  if (!f) return false;
  field = *f;
  return true;
}

// Takes the next field for a kind that allows it empty; an empty field empties `out`.
template <typename T>
bool take_or_empty(NmeaFields& fields, std::string_view& field, std::optional<T>& out) {
  if (!take(fields, field)) return false;
  if (field.empty()) out.reset();
  return true;
}

}  // namespace

std::optional<std::string_view> NmeaFields::next() {
  if (m_done) return std::nullopt;
  // Fields are a few characters: a plain loop beats a call to find the comma.
  const std::size_t size = m_text.size();
  std::size_t end = m_pos;
  while (end < size && m_text[end] != ',') ++end;
  const std::string_view field = m_text.substr(m_pos, end - m_pos);
  if (end == size) m_done = true;
  else m_pos = end + 1;
  return field;
}

std::size_t NmeaFields::remaining() const {
  if (m_done) return 0;
  std::size_t n = 1;
  for (std::size_t i = m_pos; i < m_text.size(); ++i)
    if (m_text[i] == ',') ++n;
  return n;
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits of a plain decimal (digits with at most one '.', at least one digit, no sign) as an
// integer and the number of digits after the '.'; false for anything else, and when the digits
// exceed 2^53, where a double no longer holds every integer (`fits` is then false, not the syntax).
bool read_decimal(std::string_view s, std::uint64_t& digits, std::size_t& decimals, bool& fits) {
  constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
  digits = 0;
  decimals = 0;
  fits = true;
  bool dot = false;
  bool digit = false;
  for (const char c : s) {
    if (c == '.') {
      if (dot) return false;
      dot = true;
    } else if (is_digit(c)) {
      digit = true;
      if (dot) ++decimals;
      if (digits > (exact_limit - 9) / 10) fits = false;
      else digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

bool nmea_parse_double(std::string_view text, double& out) {
  if (text.empty() || text.size() > max_number_length) return false;
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  std::uint64_t integer = 0;
  std::size_t decimals = 0;
  bool fits = true;
  if (!read_decimal(digits, integer, decimals, fits)) return false;
  // Both the integer and the power of ten are exact doubles, so the quotient is the correctly
  // rounded value of the text: what from_chars gives, which reads the other numbers.
  if (fits && decimals < std::size(exact_powers_of_ten)) {
    const double value = static_cast<double>(integer) / exact_powers_of_ten[decimals];
    out = negative ? -value : value;
    return true;
  }
  // from_chars takes a leading '-' but not a '+'.
  const std::string_view number = text.front() == '+' ? digits : text;
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool nmea_parse_int(std::string_view text, int& out) {
  if (text.empty()) return false;
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty() || !all_digits(digits)) return false;
  // Up to nine digits always fit an int.
  if (digits.size() <= 9) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    out = negative ? -value : value;
    return true;
  }
  const std::string_view number = text.front() == '+' ? digits : text;
  int value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return false;  // overflow included
  out = value;
  return true;
}

bool nmea_field_id(NmeaFields& fields, std::string_view name, std::string_view* talker) {
  std::string_view f;
  if (!take(fields, f)) return false;
  if (f.size() != 6 || f.substr(3) != name) return false;
  if (talker) *talker = f.substr(1, 2);
  return true;
}

bool nmea_field_char(NmeaFields& fields, std::optional<char>& out) {
  std::string_view f;
  if (!take(fields, f) || f.size() > 1) return false;
  out = f.empty() ? std::nullopt : std::optional<char>(f[0]);
  return true;
}

bool nmea_field_double(NmeaFields& fields, std::optional<double>& out) {
  std::string_view f;
  if (!take_or_empty(fields, f, out)) return false;
  if (f.empty()) return true;
  double v = 0;
  if (!nmea_parse_double(f, v)) return false;
  out = v;
  return true;
}

bool nmea_field_int(NmeaFields& fields, std::optional<int>& out, int min, int max) {
  std::string_view f;
  if (!take_or_empty(fields, f, out)) return false;
  if (f.empty()) return true;
  int v = 0;
  if (!nmea_parse_int(f, v) || v < min || v > max) return false;
  out = v;
  return true;
}

bool nmea_field_time(NmeaFields& fields, std::optional<NmeaTime>& out) {
  std::string_view f;
  if (!take_or_empty(fields, f, out)) return false;
  if (f.empty()) return true;
  if (f.size() < 6 || f.size() > max_number_length || !all_digits(f.substr(0, 6))) return false;
  const std::string_view seconds_text = f.substr(4);
  if (!is_unsigned_decimal(seconds_text)) return false;
  double seconds = 0;
  if (!nmea_parse_double(seconds_text, seconds)) return false;
  NmeaTime t;
  t.hour = two_digits(f, 0);
  t.minute = two_digits(f, 2);
  // A second of 60 is a leap second, which the date-time keeps as :59.
  if (t.hour > 23 || t.minute > 59 || seconds >= 61.0) return false;
  t.second = static_cast<int>(seconds);
  out = t;
  return true;
}

bool nmea_field_date(NmeaFields& fields, std::optional<NmeaDate>& out) {
  std::string_view f;
  if (!take_or_empty(fields, f, out)) return false;
  if (f.empty()) return true;
  if (f.size() != 6 || !all_digits(f)) return false;
  NmeaDate d;
  d.day = two_digits(f, 0);
  d.month = two_digits(f, 2);
  d.year = 2000 + two_digits(f, 4);
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month)) return false;
  out = d;
  return true;
}

bool nmea_field_angle(NmeaFields& fields, double max_degrees, std::optional<double>& out) {
  std::string_view f;
  if (!take_or_empty(fields, f, out)) return false;
  if (f.empty()) return true;
  const std::size_t dot = f.find('.');
  if (dot == std::string_view::npos || dot < 2 || f.size() > max_number_length) return false;
  const std::string_view degree_text = f.substr(0, dot - 2);
  const std::string_view minute_text = f.substr(dot - 2);
  if (!all_digits(degree_text) || !all_digits(minute_text.substr(0, 2)) ||
      !all_digits(minute_text.substr(3)))
    return false;
  double minutes = 0;
  if (!nmea_parse_double(minute_text, minutes) || minutes > 60.0) return false;
  int degrees = 0;
  if (!degree_text.empty() && !nmea_parse_int(degree_text, degrees)) return false;
  const double value = degrees + minutes * 0.016666666666666666;
  if (value > max_degrees) return false;
  out = value;
  return true;
}

bool nmea_field_position(NmeaFields& fields, std::optional<NmeaPosition>& out) {
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<char> north;
  std::optional<char> east;
  if (!nmea_field_angle(fields, 90.0, latitude) || !nmea_field_char(fields, north) ||
      !nmea_field_angle(fields, 180.0, longitude) || !nmea_field_char(fields, east))
    return false;
  if (!latitude || !longitude) {
    out.reset();
    return true;
  }
  NmeaPosition p;
  p.latitude = north == 'N' ? *latitude : -*latitude;
  p.longitude = east == 'E' ? *longitude : -*longitude;
  out = p;
  return true;
}

}  // namespace gps
