// Text output streams: the program's log and anything else that takes lines of text. A stream
// takes wide text and adds nothing of its own (no prefix, time stamp or line end): callers compose
// whole lines and end them with "\n". operator<< writes each operand with one write call and
// returns the stream, so writes chain.
#pragma once

#include <string_view>

#include "base/File.h"
#include "base/Nocopy.h"
#include "platform/fs/File.h"

namespace liba {

template <class Ch>
class TextOStream : private Nocopy {
 public:
  virtual ~TextOStream() = default;
  virtual void write(const Ch* begin, const Ch* end) = 0;
  virtual void flush() = 0;
};

// Takes text and keeps none of it: the log while it is switched off.
template <class Ch>
class TextOStreamEmpty final : public TextOStream<Ch> {
 public:
  void write(const Ch*, const Ch*) override {}
  void flush() override {}
};

// Operand texts: wide text as it is; zero-terminated 8-bit text converted from the ANSI code page;
// int "%d"; double "%f" (six decimals, C locale; a huge value gives a long text, written whole);
// bool "true" or "false".
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const wchar_t* text);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, std::wstring_view text);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const char* ansi);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, int value);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, double value);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, bool value);

}  // namespace liba

namespace os {

template <class Ch>
class TextOStreamFile;

// A text file written as UTF-16LE (characters beyond U+FFFF as surrogate pairs), created anew with
// the byte-order mark FF FE. Once the file holds an error ("can't open file": a read-only folder, no
// space) every write and flush does nothing. Writes are not buffered beyond the system's.
template <>
class TextOStreamFile<wchar_t> : public liba::TextOStream<wchar_t> {
 public:
  // `path` may start with a path macro.
  explicit TextOStreamFile(std::wstring_view path, unsigned permissions = platform::fs::default_file_permissions);
  ~TextOStreamFile() override = default;

  void write(const wchar_t* begin, const wchar_t* end) override;
  // Writes the file through to the medium.
  void flush() override;

  const File& file() const { return m_file; }

 private:
  File m_file;
};

}  // namespace os
