/*
 * Checks the conversions between wide strings and UTF-8, UTF-16LE and code page 1252, in both
 * directions and on malformed input. Each test hands literals to free functions and compares the
 * result with other literals, so the tests share no state and may run in any order. Input that
 * cannot be decoded has to give U+FFFD, while a character code page 1252 lacks gives a fallback
 * the caller can choose. Code points such as 0x1F600 are cast to a single wchar_t, so the tests
 * need a wchar_t wider than 16 bits.
 */
#include "platform/text/Text.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Utf8, RoundTripsAllPlanes) {
  // The characters take 1, 2, 3, 4 and 1 octets, so each UTF-8 sequence length is covered.
  const std::wstring text = L"a\u00e9\u20ac\U0001F600z";
  const std::string octets = to_utf8(text);
  EXPECT_EQ(octets, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(from_utf8(octets), text);
}

TEST(Utf8, MalformedBecomesReplacement) {
  // Some literals are split, as in "\xFF" "a", because a hex escape would take the following a as
  // another digit.
  struct Case { std::string in; std::wstring out; } cases[] = {
      {"\xFF" "a", L"\uFFFDa"},          // not a lead octet
      {"\xC3", L"\uFFFD"},               // truncated at the end
      {"\xE2\x82" "a", L"\uFFFDa"},      // truncated before an ASCII octet
      {"\xC0\xAF", L"\uFFFD"},           // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD"},       // encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD"},   // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(from_utf8(c.in), c.out) << c.in;
}

TEST(Utf16le, SurrogatePairsAndLength) {
  const std::wstring text = L"A\U0001F600";
  const std::string octets = to_utf16le(text);
  // 0x1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00, each stored low octet
  // first. The explicit length of 6 keeps the zero octets in the string.
  EXPECT_EQ(octets, std::string("A\0\x3D\xD8\x00\xDE", 6));
  EXPECT_EQ(from_utf16le(octets), text);
  EXPECT_EQ(utf16_length(text), 3u);
}

TEST(Utf16le, BrokenInputBecomesReplacement) {
  EXPECT_EQ(from_utf16le(std::string("\x3D\xD8" "A\0", 4)), L"\uFFFDA");  // lone high surrogate
  EXPECT_EQ(from_utf16le(std::string("\x00\xDC", 2)), L"\uFFFD");         // lone low surrogate
  EXPECT_EQ(from_utf16le(std::string("A\0B", 3)), L"A\uFFFD");            // odd octet count
  EXPECT_EQ(to_utf16le(std::wstring(1, static_cast<wchar_t>(0xD800))), std::string("\xFD\xFF", 2));
}

TEST(Utf16le, UnitsOfOneCharacter) {
  struct Case { wchar_t in; int count; char16_t first, second; } cases[] = {
      {L'A', 1, u'A', 0},
      {static_cast<wchar_t>(0xFFFF), 1, 0xFFFF, 0},
      {static_cast<wchar_t>(0x1F600), 2, 0xD83D, 0xDE00},
      {static_cast<wchar_t>(0xDC00), 1, 0xFFFD, 0},      // a lone surrogate is no character
      {static_cast<wchar_t>(0x110000), 1, 0xFFFD, 0},    // above the last plane
  };
  for (const auto& c : cases) {
    char16_t units[2] = {0, 0};
    ASSERT_EQ(to_utf16_units(c.in, units), c.count) << static_cast<unsigned>(c.in);
    EXPECT_EQ(units[0], c.first);
    if (c.count == 2) {
      EXPECT_EQ(units[1], c.second);
    }
  }
}

TEST(Cp1252, EveryOctetRoundTrips) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::wstring wide = from_cp1252(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(to_cp1252(wide), all);
  EXPECT_EQ(wide[0x80], L'\u20AC');
  EXPECT_EQ(wide[0x81], L'\u0081');  // undefined octets map to the C1 control of the same value
  EXPECT_EQ(wide[0x9D], L'\u009D');
  EXPECT_EQ(wide[0x9F], L'\u0178');
  EXPECT_EQ(wide[0xE9], L'\u00E9');
}

TEST(Cp1252, UnmappableUsesFallback) {
  EXPECT_EQ(to_cp1252(L"a\u4E2D\u20AC"), "a?\x80");
  EXPECT_EQ(to_cp1252(L"\u0100", '_'), "_");
}
