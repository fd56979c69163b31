/*
 * Turns each operand into wide text and hands it to the stream's virtual write in one call,
 * through put. The file stream encodes that text as UTF-16LE and passes the octets to its File,
 * after a byte-order mark that the constructor writes first.
 */
#include "base/TextStream.h"

#include <cwchar>
#include <string>

#include "base/Text.h"
#include "platform/text/Text.h"

namespace liba {
namespace {

TextOStream<wchar_t>& put(TextOStream<wchar_t>& s, std::wstring_view text) {
  s.write(text.data(), text.data() + text.size());
  return s;
}

}  // namespace

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const wchar_t* text) {
  return put(s, text ? std::wstring_view(text) : std::wstring_view());
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, std::wstring_view text) { return put(s, text); }

// The converted string is a temporary that lives until put returns, so the view of it stays valid
// during the write. A null pointer writes an empty text.
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const char* ansi) {
  return put(s, ansi ? to_wide(ansi) : std::wstring());
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, int value) { return put(s, to_wide(format_int(value))); }

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, double value) {
  return put(s, to_wide(format_double(value)));
}

TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, bool value) {
  std::wstring text;
  to_string(value, text);
  return put(s, text);
}

}  // namespace liba

namespace os {

TextOStreamFile<wchar_t>::TextOStreamFile(std::wstring_view path, unsigned permissions)
    : m_file(path, File::mode_create, permissions) {
  static const unsigned char bom[] = {0xFF, 0xFE};
  m_file.write(bom, sizeof bom);
}

void TextOStreamFile<wchar_t>::write(const wchar_t* begin, const wchar_t* end) {
  if (begin == end) return;
  // The length counts characters, while octets.size() counts octets: "A" goes out as 41 00.
  const std::string octets = platform::text::to_utf16le(std::wstring_view(begin, static_cast<std::size_t>(end - begin)));
  m_file.write(octets.data(), octets.size());
}

void TextOStreamFile<wchar_t>::flush() { m_file.flush(); }

}  // namespace os
