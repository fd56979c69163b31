/*
 * Turns language files into a dictionary of keys and texts. A load finds the file, decodes it
 * through Stream::read_text, splits it with read_language_entries and stores the entries, each
 * replacing an earlier one with the same key. The order of loads therefore decides which text
 * wins, and translate only looks up the result.
 */
#include "base/StringTranslator.h"

#include "base/File.h"
#include "base/Finder.h"
#include "base/Path.h"
#include "base/Stream.h"
#include "base/Text.h"

namespace liba {
namespace {

bool is_line_end(wchar_t c) { return c == L'\r' || c == L'\n'; }

// The file at `path`, or else the one in its folder whose name differs only in letter case.
std::wstring existing_file(const std::wstring& path) {
  const std::wstring expanded = expand_path(path);
  if (os::FileInfo(expanded).attributes != os::FileInfo::not_found) return expanded;
  const std::wstring name = get_file_name(expanded);
  // The name serves as a search mask below, where a wildcard could match an unrelated file.
  if (name.find_first_of(L"*?") != std::wstring::npos) return expanded;  // no wildcards through the mask
  os::FilesCollector files;
  files.search(get_folder(expanded), name, L"", false);
  // With no match the path is returned as it is, and opening it in load reports the failure.
  return files.files().empty() ? expanded : files.files().front();
}

}  // namespace

void read_language_entries(std::wstring_view text,
                           const std::function<void(std::wstring key, std::wstring value)>& entry) {
  const wchar_t* p = text.data();
  const wchar_t* const end = p + text.size();
  for (;;) {
    while (p != end && is_space(*p)) ++p;
    // The skip above also crosses line ends, so blank lines and both halves of CR LF vanish here.
    if (p == end) return;
    const wchar_t* const key_start = p;
    while (p != end && !is_space(*p)) ++p;
    std::wstring_view key(key_start, static_cast<std::size_t>(p - key_start));

    if (key.starts_with(L"//")) {
      while (p != end && !is_line_end(*p)) ++p;
      continue;
    }
    // Only a '=' that ends the first word is a separator: "KEY= Yes" gives "KEY" and " Yes", but
    // "A=B c" gives "A=B" and "c", and "KEY=Yes" is all key with an empty value.
    if (key.ends_with(L'=')) {
      key.remove_suffix(1);
    } else {
      while (p != end && is_space(*p) && !is_line_end(*p)) ++p;
    }
    const wchar_t* const value_start = p;
    while (p != end && !is_line_end(*p)) ++p;
    // A line whose first word is a lone "=" has no key left and is dropped.
    if (!key.empty()) entry(std::wstring(key), std::wstring(value_start, p));
  }
}

StringTranslator::StringTranslator(const std::wstring& suffix) : m_suffix(suffix) {
  const std::wstring program = get_module_path();
  const std::wstring base = join_path(get_folder(program), get_base_name(program));
  load(base + L".lng");
  // Loaded second so that its entries replace the default ones, while keys it lacks keep the
  // default text.
  load(base + m_suffix + L".lng");
}

bool StringTranslator::load(const std::wstring& path) {
  os::File file(existing_file(path), os::File::mode_read);
  // An oversized file is refused before reading; the limit passed to read_text would otherwise cut
  // it short.
  if (file.has_error() || file.size() > max_language_file_octets) return false;
  const std::wstring text = Stream::read_text(file, max_language_file_octets);
  // Entries are added only after this check, so a failed read cannot leave half a language in the
  // dictionary.
  if (file.has_error()) return false;
  add_entries(text);
  return true;
}

void StringTranslator::add_entries(std::wstring_view text) {
  read_language_entries(text, [this](std::wstring key, std::wstring value) {
    m_dictionary.insert_or_assign(std::move(key), std::move(value));
  });
}

std::wstring StringTranslator::translate(const std::wstring& key, const std::wstring& fallback) const {
  const auto it = m_dictionary.find(key);
  return it == m_dictionary.end() ? fallback : it->second;
}

}  // namespace liba
