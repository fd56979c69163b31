// The texts the program shows come from language files that map a key (the name a form, control
// or message uses) to the text in one language. The translator holds one dictionary: it loads the
// default language file beside the program, then any further file on request, later entries
// replacing earlier ones, and answers a key with its text or with a fallback.
//
// Language file "*.lng": UTF-16LE when it starts with FF FE and has an even length, otherwise
// Windows-1252. One entry a line, a line ending at a carriage return or a line feed:
//   - the key is the first run of characters that are not white space;
//   - a key beginning with "//" makes the line a comment;
//   - a key ending in '=' loses the '=', and its value is the rest of the line as it stands,
//     leading blanks included ("KEY= OK" gives " OK");
//   - otherwise the blanks after the key are skipped and the value is the rest of the line;
//   - values run to the line end, trailing blanks included, and may be empty.
// There are no escapes, quotes or sections: a later "//" belongs to the value, a '=' inside the
// first word to the key.
//
// A key alone on its line has the empty value: the skip after a key stops at the line end. (The
// device's reader ran on into the next line and took that line as the value, so one empty entry
// swallowed the entry after it; files that mean an empty value keep working, and files written
// with "KEY=" read the same either way.)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace liba {

// Calls `entry` for every entry of a language file's text, in file order.
void read_language_entries(std::wstring_view text,
                           const std::function<void(std::wstring key, std::wstring value)>& entry);

// Larger language files are not read (a whole language takes a few kilobytes).
inline constexpr std::uint64_t max_language_file_octets = 16u << 20;

class StringTranslator {
 public:
  // Keeps `suffix`, then loads the default language file beside the program and the one with the
  // suffix, in this order (results ignored): for the program "/opt/montaro/montaro" and the suffix
  // "_x", "/opt/montaro/montaro.lng", then "/opt/montaro/montaro_x.lng".
  explicit StringTranslator(const std::wstring& suffix);
  virtual ~StringTranslator() = default;

  // Reads the language file at `path` (path macros allowed; when no file has the name exactly,
  // one whose name differs only in letter case is taken, as on the device's file system) and stores
  // each entry. True when the file was read whole; false for a missing, unreadable or oversized
  // file, which leaves the dictionary as it was. Nothing is logged.
  bool load(const std::wstring& path);

  // Stores every entry of `text`, replacing the text of keys already there.
  void add_entries(std::wstring_view text);

  // The text stored for `key` (an entry with an empty value gives the empty text), or `fallback`.
  std::wstring translate(const std::wstring& key, const std::wstring& fallback) const;

  // The dictionary in key order (the skin's translation pass walks it) and the suffix given at
  // construction.
  const std::map<std::wstring, std::wstring>& entries() const { return m_dictionary; }
  const std::wstring& suffix() const { return m_suffix; }

 private:
  std::map<std::wstring, std::wstring> m_dictionary;
  std::wstring m_suffix;
};

}  // namespace liba
