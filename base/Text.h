// Text conversions used everywhere: numbers and booleans to text and back in fixed formats that
// never depend on the user's locale, a tolerant position-returning parser over ranges of wide or
// 8-bit text, the "ANSI" code page (Windows-1252) conversions, case mapping, splitting a text at a
// separator, and string building by appending values with operator<<.
//
// Positions are plain pointers into the parsed text; a parser returns the position after what it
// took, or nullptr when it failed. Nothing here logs or reports: failure is in the result only.
//
// Locale independence: numbers are formatted and parsed with std::to_chars / std::from_chars (C
// locale rules, whatever setlocale says). White space and digits use the tables below. Case mapping
// uses an explicit C.UTF-8 locale object (towlower_l / towupper_l), never the process locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace liba {

// [first, last) over a wide or 8-bit text.
template <class Ch>
struct Range {
  const Ch* first = nullptr;
  const Ch* last = nullptr;
};

// The range of a zero-terminated text (empty for nullptr).
Range<char> make_range(const char* text);
Range<wchar_t> make_range(const wchar_t* text);

// One row of the boolean names. `wide_name` is an optional wide spelling; where it is null the
// 8-bit name, widened from the ANSI code page, is compared instead. Output uses `name`.
struct BoolName {
  bool value;
  const char* name;
  const wchar_t* wide_name;
};

// Searched in this order; the row without a name ends the table.
inline constexpr BoolName bool_names[] = {
    {true, "true", nullptr},  {false, "false", nullptr}, {true, "True", nullptr},
    {false, "False", nullptr}, {true, "TRUE", nullptr},  {false, "FALSE", nullptr},
    {true, "1", nullptr},     {false, "0", nullptr},     {false, nullptr, nullptr},
};

// Ends each entry of a list kept in one text (the last entry too). A constant, so it exists before
// any static initialiser that might use it and outlives every static destructor.
inline constexpr std::wstring_view address_separator = L"|*separator*|";

// White space: blank, tab, line feed, vertical tab, form feed, carriage return and the other
// white space of Unicode (next line, no-break space, the U+2000 spaces, line and paragraph
// separators, ideographic space...). An 8-bit character is classed as its Windows-1252 character.
bool is_space(wchar_t c);
bool is_space(char c);
// Only '0' to '9': the parsers compute with the digit value.
bool is_digit(wchar_t c);
bool is_digit(char c);

// "%d" and "%f" (six decimals, fixed notation, C locale). Very large magnitudes give long texts,
// kept whole (1e308 gives over 300 characters).
std::string format_int(int value);
std::string format_double(double value);

// The wide text of a value; always true. A bool writes the first name of its value in bool_names.
bool to_string(int value, std::wstring& out);
bool to_string(double value, std::wstring& out);
bool to_string(bool value, std::wstring& out);

// The value with `decimals` digits after the point ("%.<decimals>f", C locale). A negative count
// is taken as 0; counts above max_fixed_decimals are taken as that (a double has no more
// significant decimals than that anyway, so only trailing zeros are dropped).
inline constexpr int max_fixed_decimals = 1100;
std::wstring format_fixed(double value, int decimals);

// A duration as hours:minutes:seconds, truncating: 3725.9 gives "1:02:05", 59.99 gives "0:00:59",
// 360000 gives "100:00:00". Negative, NaN and infinite durations give "0:00:00"; durations beyond
// the 64-bit second count are clamped to it.
std::wstring format_hms(double seconds);

// Parsers over [first, last). Each returns the position after what it took, or nullptr on failure.
//
// parse_int: skips white space, takes an optional '+' or '-' and decimal digits (32-bit, wrapping
// on overflow), and also takes the one character that ended the digits (a blank, a comma, any
// non-digit), so that readers of several numbers in a row consume one separator per number.
// `out` is written once a sign (or its absence) was read, even when no digit follows; an empty
// range, white space alone or a sign with nothing after it fail without touching `out`.
const char* parse_int(const char* first, const char* last, int& out);
const wchar_t* parse_int(const wchar_t* first, const wchar_t* last, int& out);

// parse_double: skips white space, an optional sign, integer digits, then an optional '.' with
// fraction digits, then an optional exponent 'e'/'E' read by parse_int from the next character (a
// failing exponent fails the whole parse). At least one integer or fraction digit is needed: ".",
// "-" and "e5" fail. The number ends before the first character not taken ("10,5" gives 10 with
// the position at the comma); with an exponent the position is the one parse_int returned. The
// value is the correctly rounded double of the digits taken. `out` is left unchanged on failure.
const char* parse_double(const char* first, const char* last, double& out);
const wchar_t* parse_double(const wchar_t* first, const wchar_t* last, double& out);

// parse_bool: the whole range must equal one of the names of bool_names exactly (case as listed,
// no blanks); stores the value of the first matching row and returns last. Otherwise nullptr and
// `out` is left unchanged.
const char* parse_bool(const char* first, const char* last, bool& out);
const wchar_t* parse_bool(const wchar_t* first, const wchar_t* last, bool& out);

// The parser for the type of `out`.
const char* from_range(int& out, const char* first, const char* last);
const wchar_t* from_range(int& out, const wchar_t* first, const wchar_t* last);
const char* from_range(double& out, const char* first, const char* last);
const wchar_t* from_range(double& out, const wchar_t* first, const wchar_t* last);
const char* from_range(bool& out, const char* first, const char* last);
const wchar_t* from_range(bool& out, const wchar_t* first, const wchar_t* last);

// A whole string through the range parser of the type of `out`; true when the parser succeeded.
// Trailing characters after a number are ignored ("12abc" gives 12), as the parsers say.
bool from_string(std::wstring_view text, int& out);
bool from_string(std::wstring_view text, double& out);
bool from_string(std::wstring_view text, bool& out);
bool from_string(std::string_view text, int& out);
bool from_string(std::string_view text, double& out);
bool from_string(std::string_view text, bool& out);
// A copy; always true.
bool from_string(std::wstring_view text, std::wstring& out);
// The code-page conversions below.
bool from_string(std::wstring_view text, std::string& out);
bool from_string(std::string_view text, std::wstring& out);

// "ANSI" 8-bit text is Windows-1252. Decoding never fails (every octet has a character).
// Encoding first folds a letter followed by a combining accent into the precomposed letter where
// the code page has one; any other character the code page lacks becomes '?', as the device's
// conversion did with no default character given. Both return true and assign `out` exactly the
// converted text; an empty input gives an empty output.
bool ansi_to_wide(std::string_view text, std::wstring& out);
bool wide_to_ansi(std::wstring_view text, std::string& out);
std::string to_narrow(std::wstring_view text);
std::wstring to_wide(std::string_view text);

// String building: appends the text of a value and returns the string, so appends chain. The
// operators live in liba, so code elsewhere brings them in with `using liba::operator<<;`.
// Wide: wide text as is, 8-bit text converted from the ANSI code page, int "%d", double "%f".
std::wstring& operator<<(std::wstring& s, std::wstring_view text);
std::wstring& operator<<(std::wstring& s, std::string_view ansi);
std::wstring& operator<<(std::wstring& s, const wchar_t* text);
std::wstring& operator<<(std::wstring& s, const char* ansi);
std::wstring& operator<<(std::wstring& s, int value);
std::wstring& operator<<(std::wstring& s, double value);
// 8-bit: int "%d", wide text converted to the ANSI code page.
std::string& operator<<(std::string& s, int value);
std::string& operator<<(std::string& s, std::wstring_view text);
std::string& operator<<(std::string& s, const wchar_t* text);

// Finds the first occurrence of `separator` in `text`. Found at i: head = text before i, tail =
// text after the separator, true. Not found: head = text, tail unchanged, false. The outputs may
// be the same objects as `text`. An empty separator is never found (so a list walk ends).
bool split_at(std::wstring_view text, std::wstring_view separator, std::wstring& head, std::wstring& tail);
// Appends every non-empty entry of a list kept in one text with address_separator after each
// entry. An entry after the last separator (a list edited by hand) is kept too.
void split_list(std::wstring_view text, std::vector<std::wstring>& list);

// A copy with each character mapped by Unicode simple case mapping, one character for one.
std::wstring to_lower(std::wstring_view text);
std::wstring to_upper(std::wstring_view text);
wchar_t to_lower(wchar_t c);
wchar_t to_upper(wchar_t c);

// The first position at or after `first` that is not white space, or `last`.
const char* skip_blanks(const char* first, const char* last);
const wchar_t* skip_blanks(const wchar_t* first, const wchar_t* last);

// Clears `out` and copies the characters from `first` up to the first white space (or `last`);
// returns the position of that white space (or `last`). Leading white space is not skipped, so a
// range that begins with a blank gives an empty word. The std::string form of a wide range stores
// the word converted to the ANSI code page.
const wchar_t* read_word(std::wstring& out, const wchar_t* first, const wchar_t* last);
const wchar_t* read_word(std::string& out, const wchar_t* first, const wchar_t* last);
const char* read_word(std::string& out, const char* first, const char* last);

// low when x < low, else high when x > high, else x.
double clamp(double x, double low, double high);

}  // namespace liba
