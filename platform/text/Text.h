// The one text codec of the program. Text is std::wstring (UTF-32 on Linux) inside; every octet
// boundary converts here: UTF-8 for OS calls, UTF-16LE for the formats the device wrote (log,
// language files, registry strings, compiled skins, the second-start hand-off), Windows-1252 for
// "ANSI" 8-bit text. Nothing here fails: malformed input becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

inline constexpr wchar_t replacement_char = 0xFFFD;

std::string to_utf8(std::wstring_view text);
std::wstring from_utf8(std::string_view octets);

// UTF-16LE octets without a byte-order mark. Characters above U+FFFF become surrogate pairs;
// values that are not characters (surrogates, above U+10FFFF) are written as U+FFFD.
std::string to_utf16le(std::wstring_view text);
// An odd trailing octet and unpaired surrogates become U+FFFD.
std::wstring from_utf16le(std::string_view octets);

// The UTF-16 code units of one character, written to `out`; answers how many (1 or 2). Values that
// are not characters give U+FFFD, as in to_utf16le. For callers that encode into fixed buffers, such
// as name comparisons in code units that must not allocate.
int to_utf16_units(wchar_t c, char16_t out[2]);

// Number of UTF-16 code units the text takes; lengths that the formats count in UTF-16 use this.
std::size_t utf16_length(std::wstring_view text);

// Windows-1252. The five undefined octets 0x81, 0x8D, 0x8F, 0x90, 0x9D map to the C1 controls of the
// same value, as Windows does, so every octet decodes and every decoded text encodes back exactly.
std::wstring from_cp1252(std::string_view octets);
// Characters outside the code page become `fallback`.
std::string to_cp1252(std::wstring_view text, char fallback = '?');
wchar_t cp1252_to_wide(unsigned char c);

}  // namespace platform::text
