/*
 * Checks DateTime, a moment that can be read as calendar fields and as a 64-bit count of 100 ns
 * ticks since 1601-01-01, and mainly that both views agree. The tests set a value one way and read
 * it back as count, fields, text or octets, against fixed numbers or the C library's calendar.
 * Where input must be refused, expect_same shows that the earlier value survived. The last tests
 * replace the clock and the environment that DateTime consults.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "base/File.h"
#include "platform/clock/Clock.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using liba::DateTime;
using liba::FileTime;
using liba::SystemTime;

namespace {

// The checks are EXPECT because a fatal ASSERT can only stand in a function returning void. An
// impossible date is therefore reported as a failure, but a value still comes back.
DateTime make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  DateTime t;
  EXPECT_TRUE(t.set_date(y, mo, d));
  EXPECT_TRUE(t.set_time(h, mi, s));
  return t;
}

// The octet form as DateTime::write puts it into a file.
std::string octets_of(const DateTime& t) {
  montaro::testing::TempDir dir;
  {
    // The inner scope closes the file before read_file opens it, so that no octet is still waiting
    // in a buffer.
    os::File file((dir / "t").wstring(), os::File::mode_create);
    EXPECT_TRUE(t.write(file));
  }
  return montaro::testing::read_file(dir / "t");
}

// DateTime::read over a file holding `octets`; `value` starts as given.
bool read_octets(DateTime& value, const std::string& octets, bool& stream_error) {
  montaro::testing::TempDir dir;
  montaro::testing::write_file(dir / "t", octets);
  os::File file((dir / "t").wstring(), os::File::mode_read);
  const bool ok = value.read(file);
  // Kept apart from the result of read, which is also false when all octets arrive but hold a
  // count out of range.
  stream_error = file.has_error();
  return ok;
}

// Fields and count both, so that a half-applied change shows.
void expect_same(const DateTime& a, const DateTime& b) {
  EXPECT_EQ(a.get_count(), b.get_count());
  EXPECT_EQ(a.to_text(), b.to_text());
  // The text stops at the seconds, so a change of milliseconds needs its own check.
  EXPECT_EQ(a.get_milliseconds(), b.get_milliseconds());
}

// The first count to be refused. It lies below 2^63 = 9223372036854775808, so the limit comes from
// the calendar year and not from the sign bit.
constexpr std::uint64_t first_count_past_range = 9223149888000000000ull;  // 30828-01-01 00:00:00

}  // namespace

TEST(DateTime, UnsetValue) {
  // The unset value shares its count and text with midnight of 1601-01-01, so neither can tell the
  // two apart.
  const DateTime unset;
  EXPECT_EQ(unset, DateTime());
  EXPECT_EQ(unset.get_count(), 0u);
  EXPECT_EQ(unset.to_text(), "1601 01 01 00 00 00");
  EXPECT_EQ(octets_of(unset), std::string(8, '\0'));
  EXPECT_FALSE(make(2006, 2, 3) == unset);
}

TEST(DateTime, KnownCounts) {
  // Counts computed independently of this code (the 100 ns interval count since 1601-01-01).
  struct Case {
    // One millisecond is 10,000 ticks, so the second row, 1 ms after the epoch, expects 10000.
    int y, mo, d, h, mi, s, ms;
    std::uint64_t count;
    int day_of_week;  // 0 = Sunday
  } cases[] = {
      {2000, 1, 1, 0, 0, 0, 0, 125911584000000000ull, 6},
      {1601, 1, 1, 0, 0, 0, 1, 10000ull, 1},
      {1900, 3, 1, 0, 0, 0, 0, 94405824000000000ull, 4},        // 1900 was no leap year
      {2000, 2, 29, 12, 34, 56, 789, 125963012967890000ull, 2},  // 2000 was one
      {2100, 3, 1, 0, 0, 0, 0, 157520160000000000ull, 1},
      {2006, 2, 3, 9, 5, 7, 0, 127834311070000000ull, 5},
      {9999, 12, 31, 23, 59, 59, 999, 2650467743999990000ull, 5},
      {30827, 12, 31, 23, 59, 59, 999, first_count_past_range - 10000, -1},
  };
  for (const auto& c : cases) {
    SystemTime fields;
    fields.year = static_cast<std::uint16_t>(c.y);
    fields.month = static_cast<std::uint16_t>(c.mo);
    fields.day = static_cast<std::uint16_t>(c.d);
    fields.hour = static_cast<std::uint16_t>(c.h);
    fields.minute = static_cast<std::uint16_t>(c.mi);
    fields.second = static_cast<std::uint16_t>(c.s);
    fields.milliseconds = static_cast<std::uint16_t>(c.ms);
    DateTime t;
    ASSERT_TRUE(t.set_systemtime(fields)) << c.y;
    EXPECT_EQ(t.get_count(), c.count) << c.y;
    if (c.day_of_week >= 0) {
      EXPECT_EQ(t.get_systemtime().day_of_week, c.day_of_week) << c.y;
    }

    // The way back starts from the bare count in a fresh object, so the fields can only come from
    // the conversion.
    DateTime back;
    ASSERT_TRUE(back.set_filetime(c.count)) << c.y;
    const SystemTime& f = back.get_systemtime();
    EXPECT_EQ(f.year, c.y);
    EXPECT_EQ(f.month, c.mo);
    EXPECT_EQ(f.day, c.d);
    EXPECT_EQ(f.hour, c.h);
    EXPECT_EQ(f.minute, c.mi);
    EXPECT_EQ(f.second, c.s);
    EXPECT_EQ(f.milliseconds, c.ms);
  }
}

TEST(DateTime, OctetFormHighHalfFirst) {
  const DateTime t = make(2000, 1, 1);
  // The count 125911584000000000 is 0x01BF53EB256D4000. Each half is little-endian, which gives EB
  // 53 BF 01 and then 00 40 6D 25. The length is passed because the zero octet would otherwise end
  // the literal early.
  const std::string octets("\xEB\x53\xBF\x01\x00\x40\x6D\x25", 8);
  EXPECT_EQ(octets_of(t), octets);
  const FileTime ft = t.get_filetime();
  EXPECT_EQ(ft.high, 0x01BF53EBu);
  EXPECT_EQ(ft.low, 0x256D4000u);

  DateTime read;
  bool stream_error = true;
  ASSERT_TRUE(read_octets(read, octets, stream_error));
  EXPECT_FALSE(stream_error);
  EXPECT_EQ(read, t);
  EXPECT_EQ(read.to_text(), "2000 01 01 00 00 00");
}

TEST(DateTime, OctetFormFailures) {
  const DateTime before = make(2006, 2, 3, 9, 5, 7);
  bool stream_error = false;

  // A corrupt record holding a count past the range changes nothing, though the stream is fine.
  DateTime t = before;
  EXPECT_FALSE(read_octets(t, std::string(8, '\xFF'), stream_error));
  EXPECT_FALSE(stream_error);
  expect_same(t, before);

  // A short record: the stream is dead and the value holds what the reads gave (0 for the failed one).
  t = before;
  EXPECT_FALSE(read_octets(t, std::string("\xEB\x53\xBF\x01\x00\x40\x6D", 7), stream_error));
  EXPECT_TRUE(stream_error);
  // Seven octets complete the high half but not the low one. The read fails and yet changes the
  // value, unlike the range failure above.
  EXPECT_EQ(t.get_count(), 0x01BF53EB00000000ull);

  t = before;
  // With no octets at all both halves are 0, so the old date gives way to the unset value.
  EXPECT_FALSE(read_octets(t, "", stream_error));
  EXPECT_EQ(t, DateTime());

  // Writing to a dead stream reports it.
  montaro::testing::TempDir dir;
  os::File missing((dir / "missing" / "t").wstring(), os::File::mode_create);
  EXPECT_FALSE(before.write(missing));
}

TEST(DateTime, AgreesWithTheCLibraryCalendar) {
  // timegm is an independent proleptic Gregorian calendar; 11644473600 s lie between 1601 and 1970.
  std::mt19937_64 rng(2006);
  std::uniform_int_distribution<std::int64_t> seconds(-11644473600LL, 253402300799LL);  // 1601..9999
  for (int i = 0; i < 5000; ++i) {
    const std::time_t unix_time = seconds(rng);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&unix_time, &tm), nullptr);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    const DateTime t = make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The lowest unix_time, -11644473600, gives a sum of 0, so nothing negative reaches the
    // unsigned cast.
    const std::uint64_t expected = static_cast<std::uint64_t>(unix_time + 11644473600LL) * DateTime::ticks_per_second;
    ASSERT_EQ(t.get_count(), expected) << t.to_text();
    EXPECT_EQ(t.get_systemtime().day_of_week, tm.tm_wday) << t.to_text();

    DateTime back;
    // 1234 ticks are 0.1234 ms on top of a whole second, too little to move a field, so the text
    // still matches.
    ASSERT_TRUE(back.set_filetime(expected + 1234));  // sub-millisecond ticks stay in the count
    EXPECT_EQ(back.to_text(), t.to_text());
    EXPECT_EQ(back.get_count(), expected + 1234);
  }
}

TEST(DateTime, ImpossibleFieldsAreRejectedWhole) {
  // 67137 - 65536 is 1601, a valid year, so the range check has to come before the year is
  // narrowed to 16 bits. 1600 and 30828 are the years just outside the range.
  struct DateCase {
    int y, mo, d;
  } dates[] = {
      {2006, 2, 31}, {2006, 2, 29}, {1900, 2, 29}, {2006, 4, 31}, {2006, 13, 1}, {2006, 0, 1},
      {2006, 1, 0},  {2006, 1, 32}, {1600, 12, 31}, {30828, 1, 1}, {67137, 1, 1}, {-2006, 1, 1},
  };
  const DateTime before = make(2004, 2, 29, 10, 20, 30);
  for (const auto& c : dates) {
    DateTime t = before;
    EXPECT_FALSE(t.set_date(c.y, c.mo, c.d)) << c.y << "-" << c.mo << "-" << c.d;
    expect_same(t, before);
  }
  // 65596 - 65536 is 60, which set_time accepts as a leap second, so this too must be refused
  // before narrowing.
  struct TimeCase {
    int h, mi, s;
  } times[] = {{24, 0, 0}, {25, 0, 0}, {0, 60, 0}, {0, 0, 61}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 65596}};
  for (const auto& c : times) {
    DateTime t = before;
    EXPECT_FALSE(t.set_time(c.h, c.mi, c.s)) << c.h << ":" << c.mi << ":" << c.s;
    expect_same(t, before);
  }
  SystemTime bad_ms = before.get_systemtime();
  bad_ms.milliseconds = 1000;
  DateTime t = before;
  EXPECT_FALSE(t.set_systemtime(bad_ms));
  expect_same(t, before);
  // A constructor given no moment gives the unset value, not a mix.
  SystemTime feb31 = before.get_systemtime();
  feb31.day = 31;
  EXPECT_EQ(DateTime(feb31), DateTime());
}

TEST(DateTime, LeapDaysAndTheLeapSecond) {
  DateTime t;
  EXPECT_TRUE(t.set_date(2000, 2, 29));
  EXPECT_TRUE(t.set_date(2004, 2, 29));
  // The date from the call before stays in place. Since 60 is stored as 59, the value equals one
  // built with :59 and the leap second cannot be recovered.
  EXPECT_TRUE(t.set_time(23, 59, 60));  // taken as :59
  EXPECT_EQ(t.to_text(), "2004 02 29 23 59 59");
  EXPECT_EQ(t, make(2004, 2, 29, 23, 59, 59));
}

TEST(DateTime, CountsPastTheRangeChangeNothing) {
  const DateTime before = make(2006, 2, 3, 9, 5, 7);
  // The second and third counts have the top bit set, so a range check on signed numbers would see
  // them as negative and let them through.
  for (const std::uint64_t count : {first_count_past_range, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    DateTime t = before;
    EXPECT_FALSE(t.set_filetime(count)) << count;
    expect_same(t, before);
  }
  DateTime last;
  ASSERT_TRUE(last.set_filetime(first_count_past_range - 1));
  EXPECT_EQ(last.to_text(), "30827 12 31 23 59 59");
  EXPECT_EQ(last.get_milliseconds(), 999);
  // FileTime holds the low half first, and the high half becomes the top 32 bits of the count.
  FileTime halves{0x12345678u, 0x01C62879u};
  ASSERT_TRUE(last.set_filetime(halves));
  EXPECT_EQ(last.get_count(), 0x01C6287912345678ull);
}

TEST(DateTime, MillisecondsCountButTheFieldConstructorDropsThem) {
  SystemTime fields = make(2006, 2, 3, 9, 5, 7).get_systemtime();
  // The two values differ by one millisecond until the constructor from fields drops that part and
  // makes them equal. Code that must keep milliseconds has to use set_systemtime.
  fields.milliseconds = 100;
  DateTime a;
  ASSERT_TRUE(a.set_systemtime(fields));
  fields.milliseconds = 101;
  DateTime b;
  ASSERT_TRUE(b.set_systemtime(fields));
  EXPECT_FALSE(a == b);
  EXPECT_EQ(DateTime(a.get_systemtime()), DateTime(b.get_systemtime()));
  EXPECT_EQ(DateTime(a.get_systemtime()).get_milliseconds(), 0);
  // set_date and set_time keep the milliseconds.
  ASSERT_TRUE(a.set_time(10, 0, 0));
  EXPECT_EQ(a.get_milliseconds(), 100);
}

TEST(DateTime, TextForm) {
  EXPECT_EQ(make(2006, 2, 3, 9, 5, 7).to_text(), "2006 02 03 09 05 07");
  EXPECT_EQ(make(30827, 12, 31, 23, 59, 59).to_text(), "30827 12 31 23 59 59");
  std::wstring wide;
  EXPECT_TRUE(liba::to_string(make(1999, 12, 31, 23, 0, 1), wide));
  EXPECT_EQ(wide, L"1999 12 31 23 00 01");
}

TEST(DateTime, ParseTable) {
  struct Case {
    const char* in;
    long pos;              // -1: fails and keeps the old value
    const char* expected;  // text afterwards
  } cases[] = {
      {"2006 02 03 10 20 30", 19, "2006 02 03 10 20 30"},
      {"2006 2 3 9 5 7", 14, "2006 02 03 09 05 07"},
      {"2006-02-03 09:05:07", 19, "2006 02 03 09 05 07"},
      {"  2006 02 03 10 20 30 tail", 22, "2006 02 03 10 20 30"},  // one separator taken after the sixth
      {"2016 12 31 23 59 60", 19, "2016 12 31 23 59 59"},
      {"2006 02 03 10 20", -1, nullptr},
      {"2006 02 30 10 20 30", -1, nullptr},
      {"2006 13 03 10 20 30", -1, nullptr},
      {"2006 02 03 24 00 00", -1, nullptr},
      {"67137 01 01 00 00 00", -1, nullptr},  // would wrap the 16-bit year to 1601
      {"-2006 02 03 10 20 30", -1, nullptr},
      {"", -1, nullptr},
      {"garbage", -1, nullptr},
      {"2006 02 03 10 20 x", -1, nullptr},
  };
  const DateTime old = make(1999, 9, 9, 9, 9, 9);
  for (const auto& c : cases) {
    // The rows are plain ASCII, so widening them character by character is enough, and one table
    // checks both overloads.
    const std::string narrow = c.in;
    const std::wstring wide(narrow.begin(), narrow.end());
    DateTime t = old;
    // parse returns the place where it stopped, or null on failure, and pos is that place as an
    // offset. With two leading spaces the seconds end at 2 + 19 = 21, and the one separator taken
    // makes 22.
    const char* p = t.parse(narrow.data(), narrow.data() + narrow.size());
    DateTime w = old;
    const wchar_t* wp = w.parse(wide.data(), wide.data() + wide.size());
    EXPECT_EQ(p ? p - narrow.data() : -1, c.pos) << c.in;
    EXPECT_EQ(wp ? wp - wide.data() : -1, c.pos) << c.in;
    EXPECT_EQ(t.to_text(), c.expected ? c.expected : old.to_text()) << c.in;
    EXPECT_EQ(w, t) << c.in;
  }
}

TEST(DateTime, ParsedTextHasNoMilliseconds) {
  DateTime t = DateTime();
  SystemTime with_ms = make(2000, 1, 1).get_systemtime();
  with_ms.milliseconds = 500;
  // The value starts with 500 ms, so the 0 checked below has to come from parsing.
  ASSERT_TRUE(t.set_systemtime(with_ms));
  ASSERT_TRUE(liba::from_string(std::wstring_view(L"2006 02 03 10 20 30"), t));
  EXPECT_EQ(t, make(2006, 2, 3, 10, 20, 30));
  EXPECT_EQ(t.get_milliseconds(), 0);
  EXPECT_FALSE(liba::from_string(std::string_view("2006 02 03"), t));
  EXPECT_EQ(t, make(2006, 2, 3, 10, 20, 30));
}

TEST(DateTime, NowReadsTheInjectedWallClock) {
  // now takes no clock argument; it is enough that this FakeClock exists.
  platform::FakeClock clock;
  clock.set_local_time(platform::LocalTime{2006, 2, 3, 9, 5, 7, 250, 5});
  const DateTime now = DateTime::now();
  EXPECT_EQ(now.to_text(), "2006 02 03 09 05 07");
  EXPECT_EQ(now.get_milliseconds(), 250);
  EXPECT_EQ(now.get_count(), 127834311070000000ull + 2'500'000);

  // 30 February is no moment, so now gives the unset value.
  clock.set_local_time(platform::LocalTime{2006, 2, 30, 9, 5, 7, 0, 5});
  EXPECT_EQ(DateTime::now(), DateTime());
}

TEST(DateTime, LocaleFormatsFollowTheUserEnvironmentOnly) {
  // Copied into a string, because a later setlocale call may overwrite the buffer that was
  // returned.
  const std::string process_locale = std::setlocale(LC_ALL, nullptr);
  const DateTime t = make(2006, 2, 3, 9, 5, 7);
  {
    // The formats must follow the environment without switching the process-wide locale, which
    // would also change how other code reads and prints numbers. This block needs the German
    // locale installed.
    montaro::testing::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(t.format_short_date(), L"03.02.2006");
    EXPECT_EQ(t.format_time(), L"09:05");
  }
  {
    montaro::testing::ScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(t.format_short_date(), L"02/03/06");
    EXPECT_EQ(t.format_time(), L"09:05");
  }
  {
    montaro::testing::ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");  // not installed: the C formats
    EXPECT_EQ(t.format_short_date(), L"02/03/06");
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), process_locale);
}
