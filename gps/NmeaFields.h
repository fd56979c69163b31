// The comma-separated fields of an NMEA sentence and the rules each kind of field must follow.
// A field runs from the current position to the next ',' or to the end of the text. A reader takes
// the next field and returns false when the text has ended before it or the field breaks its
// rule; an empty field is no error and gives an empty optional.
//
// Numbers come from a device, so they are read strictly and without the locale: the whole field
// must be the number, with an optional sign, digits and at most one '.', and no exponent, so that
// every value is finite and fits its type. Value ranges are checked where a field has one.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace gps {

class NmeaFields {
 public:
  // `body` is the sentence from '$' up to the '*'.
  explicit NmeaFields(std::string_view body) : m_text(body) {}

  // The next field, or nothing when the text has ended.
  std::optional<std::string_view> next();
  // Fields not read yet.
  std::size_t remaining() const;

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
  bool m_done = false;
};

// Time of day in UTC; the seconds are cut to whole seconds.
struct NmeaTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const NmeaTime&, const NmeaTime&) = default;
};

struct NmeaDate {
  int year = 0;  // 2000 plus the two digits of the sentence
  int month = 0;
  int day = 0;
  friend bool operator==(const NmeaDate&, const NmeaDate&) = default;
};

// Degrees, north and east positive.
struct NmeaPosition {
  double latitude = 0;
  double longitude = 0;
};

// Strict number syntax shared by the readers below.
bool nmea_parse_double(std::string_view text, double& out);
bool nmea_parse_int(std::string_view text, int& out);

// "$ttXXX": six characters whose last three are `name`; the two talker characters may be anything
// and are handed out.
bool nmea_field_id(NmeaFields& fields, std::string_view name, std::string_view* talker = nullptr);
// Empty or exactly one character.
bool nmea_field_char(NmeaFields& fields, std::optional<char>& out);
bool nmea_field_double(NmeaFields& fields, std::optional<double>& out);
// An int within [min, max].
bool nmea_field_int(NmeaFields& fields, std::optional<int>& out, int min, int max);
// hhmmss with optional decimals: hour 0-23, minute 0-59, second below 61 (60 in a leap second).
bool nmea_field_time(NmeaFields& fields, std::optional<NmeaTime>& out);
// ddmmyy: a real calendar day; the year is 2000 plus the two digits.
bool nmea_field_date(NmeaFields& fields, std::optional<NmeaDate>& out);
// [d]ddmm.mmm: whole degrees, then exactly two digits of whole minutes, '.', and any number of
// decimals of minutes. Minutes may be 0 to 60; the value must not exceed `max_degrees`.
bool nmea_field_angle(NmeaFields& fields, double max_degrees, std::optional<double>& out);
// Latitude, its hemisphere, longitude, its hemisphere (four fields). A hemisphere other than 'N'
// (or 'E') negates the angle, an empty one included, as the receivers the program was made for
// expect. The position is empty unless both angles are given.
bool nmea_field_position(NmeaFields& fields, std::optional<NmeaPosition>& out);

}  // namespace gps
