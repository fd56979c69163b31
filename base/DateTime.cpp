/*
 * Converts a moment between calendar fields, a count of 100 ns ticks from 1601-01-01, and text.
 * The setters end in derive(), which checks the fields and then writes fields and count together,
 * or neither, so a refused value leaves the old one. set_filetime() first turns its count into
 * fields and passes them through the same check. Localized output goes through one shared locale
 * object guarded by a mutex, while to_text() and parse() work on plain numbers.
 */
#include "base/DateTime.h"

#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <wchar.h>

#include "base/Stream.h"
#include "base/Text.h"
#include "platform/clock/Clock.h"

namespace liba {
namespace {

constexpr std::uint64_t ticks_per_ms = 10'000;
constexpr std::int64_t seconds_per_day = 86'400;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, in O(1): the year is
// shifted to start in March, so that the leap day falls at the end of its 400-year era.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, so 1970-01-01 is computed
  // with year 1969.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is lowered first to round down: year -1
  // gives era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);                // [0, 399]
  // With months numbered from March, (153 * n + 2) / 5 gives the days before month n: 0 for March,
  // 31 for April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;     // [0, 365]
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;               // [0, 146096]
  // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era 4 and doe
  // 135080, and 4 * 146097 + 135080 - 719468 is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil.
constexpr Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days come out before the division by 365. The last day of an era, 146096, gives
  // (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Turns the month formula round: day 306 gives 1532 / 153 = 10, which is January, and the next
  // line then gives day 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

constexpr std::int64_t epoch_1601 = days_from_civil(1601, 1, 1);
static_assert(epoch_1601 == -134774);

// The first count past the range: 30828-01-01 00:00:00.
constexpr std::uint64_t count_limit =
    static_cast<std::uint64_t>(days_from_civil(DateTime::max_year + 1, 1, 1) - epoch_1601) *
    static_cast<std::uint64_t>(seconds_per_day) * DateTime::ticks_per_second;

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Plain ints let out-of-range arguments reach the checks in derive() instead of wrapping in 16-bit
// fields.
struct Fields {
  int year, month, day, hour, minute, second, milliseconds;
};

// Checks the fields, takes a leap second as :59, and gives the calendar fields and the count.
bool derive(Fields f, SystemTime& fields, std::uint64_t& count) {
  // Comes before the range check, so 60 is accepted and 61 is still refused.
  if (f.second == 60) f.second = 59;
  // The month is tested before the day, because days_in_month() uses it as a table index.
  if (f.year < DateTime::min_year || f.year > DateTime::max_year || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > days_in_month(f.year, f.month) || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
      f.second < 0 || f.second > 59 || f.milliseconds < 0 || f.milliseconds > 999) {
    return false;
  }
  const std::int64_t days = days_from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
  const std::int64_t seconds = (days - epoch_1601) * seconds_per_day + f.hour * 3600 + f.minute * 60 + f.second;
  // For 1601-01-02 00:00:01 the seconds are 86401 and the count is 864010000000.
  count = static_cast<std::uint64_t>(seconds) * DateTime::ticks_per_second +
          static_cast<std::uint64_t>(f.milliseconds) * ticks_per_ms;
  fields.year = static_cast<std::uint16_t>(f.year);
  fields.month = static_cast<std::uint16_t>(f.month);
  fields.day = static_cast<std::uint16_t>(f.day);
  fields.hour = static_cast<std::uint16_t>(f.hour);
  fields.minute = static_cast<std::uint16_t>(f.minute);
  fields.second = static_cast<std::uint16_t>(f.second);
  fields.milliseconds = static_cast<std::uint16_t>(f.milliseconds);
  // The remainder is negative for days before 1970, and 11 is Thursday's 4 plus 7 to keep the sum
  // positive. Day -1 gives 10 % 7 = 3, a Wednesday.
  fields.day_of_week = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return true;
}

Fields fields_of(const SystemTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// Reads year, month, day, hour, minute and second in that order and returns the place after the
// last number. On a missing or refused number it returns nullptr and the value stays as it was.
template <class Ch>
const Ch* parse_into(DateTime& value, const Ch* first, const Ch* last) {
  int n[6];
  const Ch* p = first;
  for (int& number : n) {
    p = parse_int(p, last, number);
    if (p == nullptr) return nullptr;
  }
  for (const int number : n) {
    // Without this test a month of 65537 would wrap to 1 and pass as January.
    if (number < 0 || number > 0xFFFF) return nullptr;  // would not survive the 16-bit fields
  }
  const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
  // The third member is the weekday; derive() works it out from the date, so 0 will do.
  const SystemTime t{u16(n[0]), u16(n[1]), 0, u16(n[2]), u16(n[3]), u16(n[4]), u16(n[5]), 0};
  return value.set_systemtime(t) ? p : nullptr;
}

// The user's LC_TIME locale, as the environment names it. The object is made again only when the
// environment names another locale; formatting runs under the same lock.
class UserTimeLocale {
 public:
  // The callback gets a locale that is valid only during the call, and must not call with() again,
  // since the mutex is held.
  template <class F>
  std::wstring with(F format) {
    std::lock_guard lock(m_mutex);
    const std::string name = environment_name();
    if (m_locale == nullptr || name != m_name) {
      locale_t made = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
      if (made == nullptr) made = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
      if (made == nullptr) return std::wstring();
      // The old locale is freed only once a replacement exists.
      if (m_locale != nullptr) freelocale(m_locale);
      m_locale = made;
      // The requested name is kept even when the "C" locale stands in for it, so an unknown name
      // is not looked up again on each call.
      m_name = name;
    }
    return format(m_locale);
  }

 private:
  static std::string environment_name() {
    // The order is the standard precedence, and an empty variable counts as unset.
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* value = std::getenv(var);
      if (value != nullptr && *value != '\0') return value;
    }
    return "C";
  }

  std::mutex m_mutex;
  std::string m_name;
  locale_t m_locale = nullptr;
};

UserTimeLocale& user_time_locale() {
  static UserTimeLocale* instance = new UserTimeLocale;  // never destroyed: usable during exit
  return *instance;
}

// The locale's wide strftime format for one of the _NL_W* items.
std::wstring wide_format(nl_item item, locale_t loc) {
  // The C library returns wide items through a char pointer, hence the cast.
  const auto* text = reinterpret_cast<const wchar_t*>(nl_langinfo_l(item, loc));
  return text != nullptr ? std::wstring(text) : std::wstring();
}

bool is_seconds_at(const std::wstring& f, std::size_t i, std::size_t& length) {
  if (f.compare(i, 2, L"%S") == 0) length = 2;
  else if (f.compare(i, 3, L"%OS") == 0 || f.compare(i, 3, L"%ES") == 0) length = 3;
  else return false;
  return true;
}

// A time format without its seconds. The literal text that belongs to the seconds goes with them:
// the text after them when it is a word (the "s" of some locales), else the separator before them
// (":" in "%H:%M:%S", leaving "%I:%M %p" of "%I:%M:%S %p").
std::wstring without_seconds(std::wstring f) {
  // The composite forms %T and %r hide their seconds, so both are spelled out before the search
  // for %S.
  for (std::size_t at = 0; (at = f.find(L"%T", at)) != std::wstring::npos;) f.replace(at, 2, L"%H:%M:%S");
  for (std::size_t at = 0; (at = f.find(L"%r", at)) != std::wstring::npos;) f.replace(at, 2, L"%I:%M:%S %p");
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != L'%') continue;
    std::size_t length = 0;
    if (!is_seconds_at(f, i, length)) {
      ++i;  // skip the conversion character, so "%%S" stays a literal
      continue;
    }
    std::size_t after = i + length;
    std::size_t after_end = after;
    while (after_end < f.size() && f[after_end] != L'%') ++after_end;
    const bool word_after = after_end > after && !is_space(f[after]);
    if (word_after) {
      // In "%Hh%Mm%Ss" the final "s" goes with the seconds and "%Hh%Mm" remains.
      f.erase(i, after_end - i);
    } else {
      // Walks back over literal text and stops behind a conversion, known by a '%' two places
      // back. In "%H:%M:%S" it moves from 6 to 5, and erasing three characters leaves "%H:%M".
      std::size_t before = i;
      while (before > 0 && f[before - 1] != L'%' && !(before >= 2 && f[before - 2] == L'%')) --before;
      f.erase(before, after - before);
    }
    return f;
  }
  return f;
}

std::tm to_tm(const SystemTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.day_of_week;
  tm.tm_yday = static_cast<int>(days_from_civil(t.year, t.month, t.day) - days_from_civil(t.year, 1, 1));
  // A negative value tells the C library that daylight saving time is not known.
  tm.tm_isdst = -1;
  return tm;
}

// wcsftime into a buffer that grows until the text fits (a format may legitimately give nothing,
// hence the cap).
std::wstring format_tm(const std::wstring& format, const std::tm& tm, locale_t loc) {
  if (format.empty()) return std::wstring();
  // The sizes tried are 64, 256, 1024 and 4096. A result of 0 means either too little room or an
  // empty text, so the loop cannot tell them apart and ends with an empty string.
  for (std::size_t size = 64; size <= 4096; size *= 4) {
    std::wstring buf(size, L'\0');
    const std::size_t n = wcsftime_l(buf.data(), buf.size(), format.c_str(), &tm, loc);
    if (n > 0) {
      buf.resize(n);
      return buf;
    }
  }
  return std::wstring();
}

}  // namespace

// Fields that fail the check leave the default value without a report; set_systemtime() is the
// call that tells.
DateTime::DateTime(const SystemTime& fields) {
  SystemTime no_ms = fields;
  no_ms.milliseconds = 0;
  set_systemtime(no_ms);
}

DateTime DateTime::now() {
  const platform::LocalTime t = platform::local_time();
  DateTime value;
  Fields f{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  derive(f, value.m_fields, value.m_count);
  return value;
}

// The time of day and its milliseconds stay, but the count is rebuilt from the fields, so finer
// ticks are dropped. The same holds for set_time().
bool DateTime::set_date(int year, int month, int day) {
  Fields f = fields_of(m_fields);
  f.year = year;
  f.month = month;
  f.day = day;
  return derive(f, m_fields, m_count);
}

bool DateTime::set_time(int hour, int minute, int second) {
  Fields f = fields_of(m_fields);
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  return derive(f, m_fields, m_count);
}

bool DateTime::set_systemtime(const SystemTime& fields) { return derive(fields_of(fields), m_fields, m_count); }

bool DateTime::set_filetime(std::uint64_t count) {
  // The limit keeps the year within max_year, so the narrowing casts below lose nothing.
  if (count >= count_limit) return false;
  const std::uint64_t seconds = count / ticks_per_second;
  const std::int64_t days = static_cast<std::int64_t>(seconds / seconds_per_day) + epoch_1601;
  const std::int64_t in_day = static_cast<std::int64_t>(seconds % seconds_per_day);
  const Civil c = civil_from_days(days);
  Fields f{static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day),
           static_cast<int>(in_day / 3600), static_cast<int>(in_day % 3600 / 60), static_cast<int>(in_day % 60),
           static_cast<int>(count % ticks_per_second / ticks_per_ms)};
  // derive() gives a count in whole milliseconds, so its results go to locals first. A count of
  // 12345678 shows as 1 s and 234 ms, and the last 5678 ticks survive only in m_count.
  std::uint64_t whole_ms = 0;
  SystemTime fields;
  if (!derive(f, fields, whole_ms)) return false;
  m_fields = fields;
  // The count keeps its sub-millisecond ticks, which the fields cannot show.
  m_count = count;
  return true;
}

bool DateTime::set_filetime(FileTime count) {
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return set_filetime((static_cast<std::uint64_t>(count.high) << 32) | count.low);
}

FileTime DateTime::get_filetime() const {
  return {static_cast<std::uint32_t>(m_count), static_cast<std::uint32_t>(m_count >> 32)};
}

// Gives text such as "2024 03 07 09 05 00", in the order that parse() reads. Milliseconds and
// finer ticks are not written.
std::string DateTime::to_text() const {
  std::string text = format_int(m_fields.year);
  for (const int field : {m_fields.month, m_fields.day, m_fields.hour, m_fields.minute, m_fields.second}) {
    text += ' ';
    text += static_cast<char>('0' + field / 10 % 10);
    text += static_cast<char>('0' + field % 10);
  }
  return text;
}

const char* DateTime::parse(const char* first, const char* last) { return parse_into(*this, first, last); }
const wchar_t* DateTime::parse(const wchar_t* first, const wchar_t* last) { return parse_into(*this, first, last); }

bool DateTime::write(StreamWriter& stream) const {
  const FileTime halves = get_filetime();
  // The high half goes first, and read() must take the halves in the same order.
  Stream::write_integer(stream, halves.high, 4);
  Stream::write_integer(stream, halves.low, 4);
  return !stream.has_error();
}

bool DateTime::read(StreamReader& stream) {
  FileTime halves;
  halves.high = Stream::read_integer(stream, 4);
  halves.low = Stream::read_integer(stream, 4);
  const bool taken = set_filetime(halves);
  return taken && !stream.has_error();
}

std::wstring DateTime::format_short_date() const {
  const std::tm tm = to_tm(m_fields);
  // Looking up the format and using it both happen inside the callback, because another thread may
  // replace the locale as soon as the lock is released.
  return user_time_locale().with([&](locale_t loc) { return format_tm(wide_format(_NL_WD_FMT, loc), tm, loc); });
}

std::wstring DateTime::format_time() const {
  const std::tm tm = to_tm(m_fields);
  return user_time_locale().with(
      [&](locale_t loc) { return format_tm(without_seconds(wide_format(_NL_WT_FMT, loc)), tm, loc); });
}

bool to_string(const DateTime& value, std::wstring& out) {
  out = to_wide(value.to_text());
  return true;
}

// Only the six leading numbers matter: text after them is accepted and ignored.
bool from_string(std::wstring_view text, DateTime& out) {
  return out.parse(text.data(), text.data() + text.size()) != nullptr;
}

bool from_string(std::string_view text, DateTime& out) {
  return out.parse(text.data(), text.data() + text.size()) != nullptr;
}

}  // namespace liba
