/*
 * Checks text parsing, formatting, conversion and splitting, often with one table of inputs run
 * through a loop. The number and boolean tables run each row twice, on the narrow text and on its
 * widened copy, so both character types must give the same answer. Out values and strings are
 * preset before a call, which lets a row tell a value that was written from one left alone.
 * Formatted doubles are compared with literals or with printf, and the printf comparisons need a
 * process locale with a decimal point. The locale tests change that setting through a guard that
 * puts it back at the end of its scope.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

using namespace liba;

namespace {

// Position of a parse result as an offset from the start, or -1 for failure.
template <class Ch>
long offset(const Ch* result, const Ch* first) {
  // The null test comes first because subtracting from a null pointer has no meaning. A successful
  // parse gives 0 or more, so -1 cannot be confused with a position.
  return result ? static_cast<long>(result - first) : -1;
}

// Copies characters by value, without a code page, so ASCII text alone is sure to keep its
// meaning. The "\xff\x01" row still works, since all it needs is a character that is no digit.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The printf result in the C locale, as the oracle for the fixed formats.
std::string printf_c(const char* format, double value) {
  // The longest "%f" text needed here is that of -1e308 or the largest double: at most a sign, 309
  // digits, a point and 6 decimals, 317 characters in all. A smaller buffer would make snprintf
  // cut the expected text.
  char buf[512];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// Switches the whole process locale for one test and restores it afterwards.
class ScopedLocale {
 public:
  // A null name asks for the current locale without changing it. The answer points to storage that
  // a later setlocale may overwrite, so it is copied into m_old before the body makes the switch.
  explicit ScopedLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr)) {
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
  }
  // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
  // foreign locale.
  ~ScopedLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
  bool ok() const { return m_ok; }

 private:
  std::string m_old;
  bool m_ok = false;
};

// No row of the integer table expects 99, so finding it afterwards proves that the parser did not
// write.
constexpr int untouched = 99;

}  // namespace

TEST(TextParseInt, Table) {
  struct Case {
    const char* in;
    // Counts the characters consumed, including one delimiter if there is one: "42" ends at 2, but
    // "12abc" ends at 3 because the 'a' is swallowed.
    long pos;   // -1: fails
    // A sign with nothing after it leaves the value alone, while "+x" sets it to 0: the write
    // needs a character after the sign. Large numbers keep their low 32 bits, so 4294967297, which
    // is 2^32 + 1, gives 1.
    int value;  // the out value afterwards (untouched when the parse never got to a sign)
  } cases[] = {
      {"42", 2, 42},
      {"12abc", 3, 12},            // the character after the digits is taken
      {" -7", 3, -7},
      {"  42", 4, 42},
      {"-0", 2, 0},
      {"+5 ", 3, 5},
      {"10,5", 3, 10},
      {"2147483647", 10, 2147483647},
      {"2147483648", 10, std::numeric_limits<int>::min()},  // wraps as 32-bit arithmetic does
      {"-2147483648", 11, std::numeric_limits<int>::min()},
      {"4294967297", 10, 1},
      {"", -1, untouched},
      {"   ", -1, untouched},
      {"+", -1, untouched},
      {" -", -1, untouched},
      {"+x", -1, 0},               // the out value is written once the sign is read
      {"abc", -1, 0},
      {"\xff\x01", -1, 0},
  };
  for (const auto& c : cases) {
    const std::string narrow = c.in;
    // Preset again for every row, or a value left by the row before could pass for a result of
    // this one.
    int out = untouched;
    EXPECT_EQ(offset(parse_int(narrow.data(), narrow.data() + narrow.size(), out), narrow.data()), c.pos) << c.in;
    EXPECT_EQ(out, c.value) << c.in;

    const std::wstring wide = widen(narrow);
    int wout = untouched;
    EXPECT_EQ(offset(parse_int(wide.data(), wide.data() + wide.size(), wout), wide.data()), c.pos) << c.in;
    EXPECT_EQ(wout, c.value) << c.in;
  }
}

TEST(TextParseInt, ReadsSeveralNumbersInARow) {
  const std::wstring text = L"2006 02 03";
  const wchar_t* p = text.data();
  const wchar_t* last = p + text.size();
  int year = 0, month = 0, day = 0;
  // The swallowed delimiter is what makes this chain work: the calls return offsets 5, 8 and 10,
  // and the first two are already the start of the next number. Leading zeros do not switch the
  // base, so "02" is 2.
  p = parse_int(p, last, year);
  // An ASSERT, because a null result would become the start of the next range.
  ASSERT_NE(p, nullptr);
  p = parse_int(p, last, month);
  ASSERT_NE(p, nullptr);
  p = parse_int(p, last, day);
  EXPECT_EQ(p, last);
  EXPECT_EQ(year, 2006);
  EXPECT_EQ(month, 2);
  EXPECT_EQ(day, 3);
  EXPECT_EQ(parse_int(p, last, day), nullptr);  // nothing left
}

TEST(TextParseInt, OtherDigitsAndNullRangeFail) {
  const std::wstring arabic_indic = L"\u0661\u0662";
  int out = untouched;
  EXPECT_EQ(parse_int(arabic_indic.data(), arabic_indic.data() + 2, out), nullptr);
  // Set again because a parse that fails on a character, as the one above does, may have written
  // 0.
  out = untouched;
  // The cast supplies the character type, which a bare nullptr does not carry.
  EXPECT_EQ(parse_int(static_cast<const char*>(nullptr), nullptr, out), nullptr);
  EXPECT_EQ(out, untouched);
}

TEST(TextParseDouble, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* in;
    // Unlike parse_int, the mantissa leaves its delimiter unread: "1.x" ends at 2. Overflow and
    // underflow count as success with the full text consumed, giving an infinity or 0.
    long pos;  // -1: fails, and the out value stays untouched
    double value;
  } cases[] = {
      {"1.5", 3, 1.5},
      {"3.14159", 7, 3.14159},
      {"-.25", 4, -0.25},
      {"+4.5x", 4, 4.5},
      {"  7", 3, 7.0},
      {"12.", 3, 12.0},
      {"1.x", 2, 1.0},
      {"10,5", 2, 10.0},           // the number ends before the comma
      {"2e3", 3, 2000.0},
      {"2E-2", 4, 0.02},
      {"2e3,", 4, 2000.0},         // the exponent is read by parse_int, which takes the comma
      {"1.5e3", 5, 1500.0},        // an exponent after a fraction counts
      {"0.3", 3, 0.3},             // correctly rounded: exactly the double nearest 0.3
      {"0.1", 3, 0.1},
      {"123456789012345678901234567890", 30, 123456789012345678901234567890.0},
      {"1e400", 5, inf},
      {"-1e400", 6, -inf},
      {"1e-400", 6, 0.0},
      {"", -1, 0},
      {" ", -1, 0},
      {".", -1, 0},
      {"-", -1, 0},
      {"-.", -1, 0},
      {"e5", -1, 0},
      {"2e", -1, 0},               // an exponent that does not read fails the whole number
      {"2e+", -1, 0},
      {"nan", -1, 0},
      {"inf", -1, 0},
  };
  // A whole number that a double holds exactly and that no row expects, so the plain equality
  // check below is reliable.
  constexpr double sentinel = -12345.0;
  for (const auto& c : cases) {
    const std::string narrow = c.in;
    const std::wstring wide = widen(narrow);
    double out = sentinel;
    double wout = sentinel;
    EXPECT_EQ(offset(parse_double(narrow.data(), narrow.data() + narrow.size(), out), narrow.data()), c.pos) << c.in;
    EXPECT_EQ(offset(parse_double(wide.data(), wide.data() + wide.size(), wout), wide.data()), c.pos) << c.in;
    const double expected = c.pos < 0 ? sentinel : c.value;
    EXPECT_EQ(out, expected) << c.in;
    EXPECT_EQ(wout, expected) << c.in;
  }
}

TEST(TextParseDouble, ReadsBackWhatFormatDoubleWrote) {
  // Every "%f" text reads back as the double strtod gives for it: no drift on a save and reload.
  std::mt19937_64 rng(12345);
  // Draws the power of ten, which spreads the values from 1e-12 to 1e12 rather than crowding them
  // near the top. The fixed seed above makes a failure repeatable.
  std::uniform_real_distribution<double> magnitude(-12.0, 12.0);
  for (int i = 0; i < 2000; ++i) {
    const double v = (i % 2 ? -1 : 1) * std::pow(10.0, magnitude(rng));
    const std::string text = format_double(v);
    double back = 0;
    ASSERT_EQ(parse_double(text.data(), text.data() + text.size(), back), text.data() + text.size()) << text;
    // The comparison is with strtod and not with v, because six decimals lose digits: 1e-9 is
    // written as "0.000000" and must read back as 0.
    EXPECT_EQ(back, std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(TextParseBool, AcceptsExactlyTheEightNames) {
  struct Case {
    const char* in;
    bool ok;
    bool value;
  } cases[] = {
      {"true", true, true},   {"false", true, false}, {"True", true, true},  {"False", true, false},
      {"TRUE", true, true},   {"FALSE", true, false}, {"1", true, true},     {"0", true, false},
      {"yes", false, false},  {" true", false, false}, {"true ", false, false}, {"tRUE", false, false},
      {"", false, false},     {"10", false, false},    {"truex", false, false},
  };
  for (const auto& c : cases) {
    // Both presets are needed to show that a refused text leaves the value alone. With false
    // alone, a parser that cleared the value on failure would still pass.
    for (const bool preset : {false, true}) {
      bool out = preset;
      EXPECT_EQ(from_string(std::string_view(c.in), out), c.ok) << c.in;
      EXPECT_EQ(out, c.ok ? c.value : preset) << c.in;
      bool wout = preset;
      EXPECT_EQ(from_string(std::wstring_view(widen(c.in)), wout), c.ok) << c.in;
      EXPECT_EQ(wout, c.ok ? c.value : preset) << c.in;
    }
  }
}

TEST(TextFromString, WholeStringsOfEachType) {
  int i = 0;
  // Text after the number is accepted here, while the boolean reader refuses "true " for a single
  // trailing blank.
  EXPECT_TRUE(from_string(std::wstring_view(L"12abc"), i));
  EXPECT_EQ(i, 12);
  double d = 0;
  EXPECT_TRUE(from_string(std::wstring_view(L" -2.5"), d));
  EXPECT_EQ(d, -2.5);
  EXPECT_FALSE(from_string(std::wstring_view(L"x"), d));
  std::wstring w = L"old";
  EXPECT_TRUE(from_string(std::wstring_view(L"copy"), w));
  EXPECT_EQ(w, L"copy");
  std::string narrow;
  EXPECT_TRUE(from_string(std::wstring_view(L"\u20ac5"), narrow));
  // The literal is split because a hex escape takes in every hex digit that follows, so "\x805"
  // would be read as one escape. The euro sign is octet 0x80 in Windows-1252.
  EXPECT_EQ(narrow, "\x80" "5");
  EXPECT_TRUE(from_string(std::string_view("\x80" "5"), w));
  EXPECT_EQ(w, L"\u20ac5");
}

TEST(TextFormat, IntsDoublesAndBools) {
  const auto text = [](auto value) {
    // Starts non-empty so that a to_string which appended instead of replacing would show "old" in
    // the result.
    std::wstring out = L"old";
    EXPECT_TRUE(to_string(value, out));
    return out;
  };
  EXPECT_EQ(text(true), L"true");
  EXPECT_EQ(text(false), L"false");
  EXPECT_EQ(text(2.5), L"2.500000");
  EXPECT_EQ(text(-3), L"-3");
  EXPECT_EQ(text(std::numeric_limits<int>::min()), L"-2147483648");
  EXPECT_EQ(text(-0.0), L"-0.000000");
  EXPECT_EQ(text(0.0000005), widen(printf_c("%f", 0.0000005)));
  EXPECT_EQ(format_int(123), "123");
}

TEST(TextFormat, DoublesMatchPrintfAndKeepLongTextsWhole) {
  for (const double v : {0.0, 1.5, -1.5, 2.345, 1e-7, 123456.7890125, 1e15, 1e300, 1.7976931348623157e308, -1e308}) {
    EXPECT_EQ(format_double(v), printf_c("%f", v)) << v;
  }
  // 1e308 has 309 digits before the point, so with the point and six decimals the text is 316
  // characters long.
  EXPECT_GT(format_double(1e308).size(), 300u);
}

TEST(TextFormat, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const wchar_t* expected;
  } cases[] = {
      {2.345, 1, L"2.3"}, {7.0, 0, L"7"},     {2.5, 0, L"2"},       {-1.25, 1, L"-1.2"},
      {1.0 / 3, 10, L"0.3333333333"}, {5.0, -3, L"5"},            // a negative count is 0 decimals
  };
  // 2.5 and -1.25 are exact in binary and so real ties, which go to the even digit: "2" and
  // "-1.2".
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.expected) << c.value;
  // 1.005 has no exact double, so the stored value decides which way it rounds; printf supplies
  // the answer instead of a literal.
  EXPECT_EQ(format_fixed(1.005, 2), widen(printf_c("%.2f", 1.005)));
  EXPECT_EQ(format_fixed(1e300, 3), widen(printf_c("%.3f", 1e300)));
  EXPECT_EQ(format_fixed(0.1, 60), widen(printf_c("%.60f", 0.1)));
}

TEST(TextFormat, HoursMinutesSeconds) {
  struct Case {
    double seconds;
    const wchar_t* expected;
  } cases[] = {
      {3725.9, L"1:02:05"},
      {59.99, L"0:00:59"},
      {360000, L"100:00:00"},
      {0, L"0:00:00"},
      {86399.999, L"23:59:59"},
      {600, L"0:10:00"},
      {-5, L"0:00:00"},
      {std::nan(""), L"0:00:00"},
      {std::numeric_limits<double>::infinity(), L"0:00:00"},
      {-std::numeric_limits<double>::infinity(), L"0:00:00"},
      {1e10, L"2777777:46:40"},          // beyond 32-bit seconds
      {1e30, L"2555555555555555:33:20"},  // clamped to the 64-bit count limit used
  };
  // Fractions are dropped, not rounded: 3725.9 becomes 3725, which is 1 * 3600 + 2 * 60 + 5. Hours
  // are neither padded nor wrapped at 24. The clamped row works out to 9200000000000000000
  // seconds, just below the signed 64-bit limit, whereas infinity gives zero.
  for (const auto& c : cases) EXPECT_EQ(format_hms(c.seconds), c.expected) << c.seconds;
}

TEST(TextLocale, NumbersIgnoreAGermanProcessLocale) {
  ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "de_DE.UTF-8 is missing: scripts/install-deps.sh generates it";
  // The locale really writes a decimal comma, so what follows means something.
  ASSERT_EQ(printf_c("%f", 1.5), "1,500000");

  std::wstring out;
  to_string(1.5, out);
  EXPECT_EQ(out, L"1.500000");
  EXPECT_EQ(format_double(1.5), "1.500000");
  EXPECT_EQ(format_fixed(1.25, 1), L"1.2");
  std::wstring built;
  built << 1.5;
  EXPECT_EQ(built, L"1.500000");

  double d = 0;
  EXPECT_TRUE(from_string(std::wstring_view(L"1.500000"), d));
  EXPECT_EQ(d, 1.5);
  const std::string comma = "1,5";
  // The comma ends the number even while the process locale uses it as the decimal sign, so one
  // character is consumed and the value is 1.
  EXPECT_EQ(parse_double(comma.data(), comma.data() + comma.size(), d), comma.data() + 1);
  EXPECT_EQ(d, 1.0);
}

TEST(TextLocale, CaseAndBlanksAreTheSameUnderEveryProcessLocale) {
  // Mixes Latin-1, Greek and Cyrillic letters, so a conversion that handled ASCII alone would
  // fail. The sharp s stays as it is in both directions.
  const std::wstring mixed = L"Stra\u00dfe \u00c4\u00d6\u00dc \u0394\u0416 abc";
  const std::wstring lower = L"stra\u00dfe \u00e4\u00f6\u00fc \u03b4\u0436 abc";
  const std::wstring upper = L"STRA\u00dfE \u00c4\u00d6\u00dc \u0394\u0416 ABC";
  for (const char* name : {"C", "de_DE.UTF-8", "POSIX"}) {
    // Built inside the loop, so the former locale is back before the next name is tried.
    ScopedLocale loc(name);
    ASSERT_TRUE(loc.ok()) << name;
    EXPECT_EQ(to_lower(mixed), lower) << name;
    EXPECT_EQ(to_upper(mixed), upper) << name;
    EXPECT_TRUE(is_space(L'\u00a0')) << name;
    EXPECT_TRUE(is_space(L'\u3000')) << name;
    EXPECT_TRUE(is_space('\xa0')) << name;
  }
}

TEST(TextClasses, WhiteSpaceAndDigits) {
  for (const wchar_t c : {L' ', L'\t', L'\n', L'\v', L'\f', L'\r', L'\u0085', L'\u00a0', L'\u1680', L'\u2000',
                          L'\u200a', L'\u2028', L'\u2029', L'\u202f', L'\u205f', L'\u3000'}) {
    EXPECT_TRUE(is_space(c)) << static_cast<int>(c);
  }
  // The zero-width space and the soft hyphen look like blanks but do not count as such. 0x110000
  // lies one past the last Unicode code point and must still get an answer.
  for (const wchar_t c : {L'a', L'0', L'\0', L'\u200b', L'\u00ad', L'_', static_cast<wchar_t>(0x110000)}) {
    EXPECT_FALSE(is_space(c)) << static_cast<int>(c);
  }
  EXPECT_TRUE(is_space(' '));
  EXPECT_TRUE(is_space('\r'));
  // The same number as a wide character, U+0085, is white space above: a narrow character is
  // judged by its meaning in the code page.
  EXPECT_FALSE(is_space('\x85'));  // an ellipsis in Windows-1252, not a line break
  EXPECT_FALSE(is_space('x'));
  EXPECT_TRUE(is_digit(L'0'));
  EXPECT_TRUE(is_digit('9'));
  EXPECT_FALSE(is_digit(L'\u00b2'));
  EXPECT_FALSE(is_digit('\xb2'));
  EXPECT_FALSE(is_digit(L'\uff11'));
}

TEST(TextCodePage, EveryOctetRoundTrips) {
  std::string all;
  // Octet 0 is included, which works because the string keeps its length and does not end at a
  // null.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::wstring wide;
  ASSERT_TRUE(ansi_to_wide(all, wide));
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x80], L'\u20ac');
  // Windows-1252 assigns no character to 0x81, so it maps to the control character of the same
  // number. Without such a mapping the way back would lose the octet.
  EXPECT_EQ(wide[0x81], L'\u0081');
  EXPECT_EQ(wide[0x9f], L'\u0178');
  EXPECT_EQ(wide[0xe9], L'\u00e9');
  std::string back;
  ASSERT_TRUE(wide_to_ansi(wide, back));
  EXPECT_EQ(back, all);
}

TEST(TextCodePage, WideToAnsiTable) {
  struct Case {
    const wchar_t* in;
    std::string out;
  } cases[] = {
      {L"", ""},
      {L"plain", "plain"},
      {L"\u20ac \u0160\u017e", "\x80 \x8a\x9e"},
      {L"e\u0301t\u00e9", "\xe9t\xe9"},     // a letter and its combining accent fold into one
      {L"S\u030c", "\x8a"},
      {L"Y\u0308", "\x9f"},
      {L"x\u0301", "x?"},                   // no precomposed form in the code page
      {L"\u0301a", "?a"},
      {L"\u4e2d\u6587", "??"},              // characters the code page lacks become '?'
      {L"a\U0001F600b", "a?b"},
  };
  for (const auto& c : cases) {
    std::string out = "old";
    // True even for rows that produce '?', so the return value does not tell a caller that
    // characters were lost.
    EXPECT_TRUE(wide_to_ansi(c.in, out));
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(to_narrow(c.in), c.out);
  }
  std::wstring wide = L"old";
  EXPECT_TRUE(ansi_to_wide("", wide));
  EXPECT_EQ(wide, L"");
  EXPECT_EQ(to_wide("caf\xe9"), L"caf\u00e9");
}

TEST(TextBuilding, WideAppendsChain) {
  std::wstring s = L">";
  // Numbers are added without separators, so 5 and 2.5 run together as "52.500000". Narrow pieces
  // pass through the code page, which turns "\x80" into the euro sign.
  s << L"a" << "b\x80" << 5 << 2.5 << std::wstring(L"w") << std::string("\xe9") << -1;
  EXPECT_EQ(s, L">ab\u20ac52.500000w\u00e9-1");
  s << static_cast<const wchar_t*>(nullptr) << static_cast<const char*>(nullptr);
  EXPECT_EQ(s, L">ab\u20ac52.500000w\u00e9-1");
}

TEST(TextBuilding, NarrowAppendsChain) {
  std::string s;
  s << 7 << L"\u20ac\u4e2d" << -12;
  EXPECT_EQ(s, "7\x80?-12");
  s << static_cast<const wchar_t*>(nullptr);
  EXPECT_EQ(s, "7\x80?-12");
}

TEST(TextSplitAt, WalksAnAddressList) {
  std::wstring list;
  list << L"a" << address_separator << L"b" << address_separator;
  ASSERT_EQ(address_separator.size(), 13u);

  std::wstring head;
  // Since the tail overwrites the text being split, the head and the rest must be taken before
  // that text changes.
  ASSERT_TRUE(split_at(list, address_separator, head, list));  // text and tail are one object
  EXPECT_EQ(head, L"a");
  EXPECT_EQ(list, std::wstring(L"b") + std::wstring(address_separator));
  ASSERT_TRUE(split_at(list, address_separator, head, list));
  EXPECT_EQ(head, L"b");
  EXPECT_EQ(list, L"");
  // With no separator left, the head receives all the remaining text, here nothing, and the false
  // result can end a caller's loop.
  EXPECT_FALSE(split_at(list, address_separator, head, list));
  EXPECT_EQ(head, L"");
}

TEST(TextSplitAt, NotFoundKeepsTheTail) {
  std::wstring head, tail = L"kept";
  EXPECT_FALSE(split_at(L"no separator", L"|", head, tail));
  EXPECT_EQ(head, L"no separator");
  EXPECT_EQ(tail, L"kept");
  // An empty separator would be "found" at 0 forever; it is never found.
  EXPECT_FALSE(split_at(L"abc", L"", head, tail));
  EXPECT_EQ(head, L"abc");
  // The head may be the text itself.
  std::wstring text = L"x=y";
  // The mirror case: writing the head destroys the text, yet the tail must still come out as "y".
  EXPECT_TRUE(split_at(text, L"=", text, tail));
  EXPECT_EQ(text, L"x");
  EXPECT_EQ(tail, L"y");
}

TEST(TextCase, OneCharacterForOne) {
  struct Case {
    const wchar_t* in;
    const wchar_t* lower;
    const wchar_t* upper;
  } cases[] = {
      {L"", L"", L""},
      {L"MiXeD 123 _-", L"mixed 123 _-", L"MIXED 123 _-"},
      {L"\u00c0\u00e9\u00ce\u00f8", L"\u00e0\u00e9\u00ee\u00f8", L"\u00c0\u00c9\u00ce\u00d8"},
      {L"\u00df", L"\u00df", L"\u00df"},  // no one-for-one upper case
      {L"\u0130", L"i", L"\u0130"},
      {L"\u0160\u0161\u0178\u00ff", L"\u0161\u0161\u00ff\u00ff", L"\u0160\u0160\u0178\u0178"},
      {L"\u03a3\u03c3\u0401\u0451", L"\u03c3\u03c3\u0451\u0451", L"\u03a3\u03a3\u0401\u0401"},
  };
  for (const auto& c : cases) {
    // The length stays the same throughout. U+0130 therefore becomes a plain "i", without the
    // combining dot that a full Unicode mapping would add.
    EXPECT_EQ(to_lower(c.in), c.lower);
    EXPECT_EQ(to_upper(c.in), c.upper);
  }
}

TEST(TextWords, SkipBlanksAndReadWord) {
  const std::wstring text = L" \t word rest";
  const wchar_t* first = text.data();
  const wchar_t* last = first + text.size();
  EXPECT_EQ(skip_blanks(first, last), first + 3);
  std::wstring word = L"old";
  EXPECT_EQ(read_word(word, first, last), first);  // a leading blank gives an empty word
  EXPECT_EQ(word, L"");
  EXPECT_EQ(read_word(word, first + 3, last), first + 7);
  EXPECT_EQ(word, L"word");
  // read_word stops on the blank at offset 7 without consuming it, so the next word starts at 8.
  // Calling again at 7 would give an empty word.
  EXPECT_EQ(read_word(word, first + 8, last), last);
  EXPECT_EQ(word, L"rest");

  const std::wstring euro = L"\u20acuro\u3000x";
  std::string narrow;
  EXPECT_EQ(read_word(narrow, euro.data(), euro.data() + euro.size()), euro.data() + 4);
  EXPECT_EQ(narrow, "\x80uro");

  const std::string blanks = "   ";
  EXPECT_EQ(skip_blanks(blanks.data(), blanks.data() + 3), blanks.data() + 3);
  EXPECT_EQ(read_word(narrow, blanks.data() + 3, blanks.data() + 3), blanks.data() + 3);
  EXPECT_EQ(narrow, "");
}

TEST(TextMisc, ClampAndRanges) {
  EXPECT_EQ(clamp(-1.0, 0.0, 10.0), 0.0);
  EXPECT_EQ(clamp(11.0, 0.0, 10.0), 10.0);
  EXPECT_EQ(clamp(5.5, 0.0, 10.0), 5.5);
  EXPECT_EQ(clamp(0.0, 0.0, 10.0), 0.0);

  const Range<wchar_t> r = make_range(L"abc");
  // The range leaves out the terminating null: 3 characters, not 4.
  EXPECT_EQ(r.last - r.first, 3);
  const Range<char> none = make_range(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.first, none.last);
  int out = untouched;
  EXPECT_EQ(parse_int(none.first, none.last, out), nullptr);
  EXPECT_EQ(out, untouched);
}
