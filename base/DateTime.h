// The one date-and-time value of the program: the time stamp of fixes, trips, laps, labels and
// files. It is a local time (the program never deals in time zones) held both as calendar fields,
// for display and text, and as a count of 100-nanosecond intervals since 1601-01-01 00:00:00 on the
// proleptic Gregorian calendar, for comparison, arithmetic and the octet form of track files.
//
// Consistency: every operation either leaves the fields and the count describing the same moment,
// or changes nothing. Fields that form no moment (31 February, month 13, hour 25, year 0) and
// counts beyond the last representable moment are rejected as a whole and the value keeps what it
// held. The one normalisation: second 60 (a leap second, as receivers report it) is taken as 59, so
// that a fix stamped in a leap second survives, shown as :59 like the system clock shows it.
// The representable range is 1601-01-01 00:00:00.000 to 30827-12-31 23:59:59.999.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace liba {

class StreamReader;
class StreamWriter;

// Calendar fields in the layout the device's local-time call used.
struct SystemTime {
  std::uint16_t year = 1601;
  std::uint16_t month = 1;        // 1..12
  std::uint16_t day_of_week = 1;  // 0 = Sunday; derived, ignored on input
  std::uint16_t day = 1;          // 1..31
  std::uint16_t hour = 0;         // 0..23
  std::uint16_t minute = 0;       // 0..59
  std::uint16_t second = 0;       // 0..59
  std::uint16_t milliseconds = 0; // 0..999
};

// The count as the two 32-bit halves of the device's file time.
struct FileTime {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

class DateTime {
 public:
  static constexpr std::uint64_t ticks_per_second = 10'000'000;
  static constexpr int min_year = 1601;
  static constexpr int max_year = 30827;

  // The unset value: count 0, 1601-01-01 00:00:00.000. "Was it ever set?" is asked by comparing
  // with a default-constructed value.
  DateTime() = default;

  // The year, month, day, hour, minute and second of `fields`, milliseconds 0 (so milliseconds never
  // reach the text form). Fields that form no moment give the unset value.
  explicit DateTime(const SystemTime& fields);

  // The device's current local time, milliseconds included, from the platform's wall clock
  // (replaceable in tests). Should the clock report an impossible time, the unset value.
  static DateTime now();

  // Replace the date or the time of day, keeping the other fields, and re-derive the count.
  // False, and nothing changed, when the result forms no moment.
  bool set_date(int year, int month, int day);
  bool set_time(int hour, int minute, int second);
  // Replace every field (the day of the week is derived) and derive the count.
  bool set_systemtime(const SystemTime& fields);
  // Replace the count and derive the fields. False, and nothing changed, beyond 30827.
  bool set_filetime(std::uint64_t count);
  bool set_filetime(FileTime count);

  int get_year() const { return m_fields.year; }
  int get_month() const { return m_fields.month; }
  int get_day() const { return m_fields.day; }
  int get_hour() const { return m_fields.hour; }
  int get_minute() const { return m_fields.minute; }
  int get_second() const { return m_fields.second; }
  int get_milliseconds() const { return m_fields.milliseconds; }
  const SystemTime& get_systemtime() const { return m_fields; }
  FileTime get_filetime() const;
  std::uint64_t get_count() const { return m_count; }

  // Equal moments, milliseconds included.
  friend bool operator==(const DateTime& a, const DateTime& b) { return a.m_count == b.m_count; }

  // "YYYY MM DD hh mm ss": the year in plain decimal, the other fields with two digits, one blank
  // between fields, e.g. "2006 02 03 09 05 07".
  std::string to_text() const;

  // Reads six integers in a row (year, month, day, hour, minute, second) with parse_int, which
  // skips white space and takes one separator after each number, so "2006 2 3 9 5 7" and
  // "2006-02-03 09:05:07" read too. On success the value becomes that moment with milliseconds 0
  // and the position after the sixth number is returned. A missing number, or numbers that form no
  // moment, return nullptr and leave the value unchanged.
  const char* parse(const char* first, const char* last);
  const wchar_t* parse(const wchar_t* first, const wchar_t* last);

  // The octet form of track files: 8 octets, the high half of the count, then the low half, each
  // as a 4-octet integer with the lowest octet first. True when the stream holds no error afterwards.
  bool write(StreamWriter& stream) const;
  // Reads the two halves and takes their count. False when the stream holds an error afterwards
  // (the value then holds what the reads returned, 0 for a failed read) and when the count lies
  // beyond 30827 (a corrupt record: the value is left unchanged and the stream untouched).
  bool read(StreamReader& stream);

  // The date in the user's short date format, and the time of day in the user's time format
  // without seconds, both from the user's LC_TIME (LC_ALL, LC_TIME, LANG; the C locale when none
  // names an installed locale). The process locale is not consulted and never changed.
  std::wstring format_short_date() const;
  std::wstring format_time() const;

 private:
  SystemTime m_fields;
  std::uint64_t m_count = 0;
};

// The text form as a wide string; always true.
bool to_string(const DateTime& value, std::wstring& out);
// The whole text through DateTime::parse; true on success.
bool from_string(std::wstring_view text, DateTime& out);
bool from_string(std::string_view text, DateTime& out);

}  // namespace liba
