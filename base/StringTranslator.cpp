#include "base/StringTranslator.h"

#include "base/Text.h"

namespace liba {
namespace {

bool is_line_end(wchar_t c) { return c == L'\r' || c == L'\n'; }

}  // namespace

void read_language_entries(std::wstring_view text,
                           const std::function<void(std::wstring key, std::wstring value)>& entry) {
  const wchar_t* p = text.data();
  const wchar_t* const end = p + text.size();
  for (;;) {
    while (p != end && is_space(*p)) ++p;
    if (p == end) return;
    const wchar_t* const key_start = p;
    while (p != end && !is_space(*p)) ++p;
    std::wstring_view key(key_start, static_cast<std::size_t>(p - key_start));

    if (key.starts_with(L"//")) {
      while (p != end && !is_line_end(*p)) ++p;
      continue;
    }
    if (key.ends_with(L'=')) {
      key.remove_suffix(1);
    } else {
      while (p != end && is_space(*p) && !is_line_end(*p)) ++p;
    }
    const wchar_t* const value_start = p;
    while (p != end && !is_line_end(*p)) ++p;
    if (!key.empty()) entry(std::wstring(key), std::wstring(value_start, p));
  }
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
