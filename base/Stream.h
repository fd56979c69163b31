// Octet streams: the reading and the writing side of files, stored zip entries and track files,
// each able to tell its size and position and to seek, plus the little-endian integers and whole
// texts read from them.
//
// Errors are sticky: a stream keeps one list of error texts, shared by both sides of a stream that
// reads and writes (ErrorBase is a virtual base), and once the list holds anything every later
// operation does nothing and returns 0 or false. Readers of records test the list once after a
// record. The list is never cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace liba {

class ErrorBase {
 public:
  virtual ~ErrorBase() = default;
  virtual void add_error(std::wstring text) { m_errors.push_back(std::move(text)); }
  bool has_error() const { return !m_errors.empty(); }
  const std::vector<std::wstring>& errors() const { return m_errors; }

 private:
  std::vector<std::wstring> m_errors;
};

class StreamReader : public virtual ErrorBase {
 public:
  // The octets read into `buffer`, fewer than `n` at the end or on failure.
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  // Moves the position by `distance`; the distance actually moved.
  virtual std::int64_t skip(std::int64_t distance) = 0;
  virtual std::uint64_t size() = 0;
  virtual bool seek(std::uint64_t position) = 0;
  virtual std::uint64_t tell() = 0;
};

class StreamWriter : public virtual ErrorBase {
 public:
  // The octets written, fewer than `n` when the medium refuses (no error is added: the caller decides).
  virtual std::size_t write(const void* buffer, std::size_t n) = 0;
  virtual std::uint64_t size() = 0;
  virtual bool seek(std::uint64_t position) = 0;
  virtual std::uint64_t tell() = 0;
};

class ResourceReader : public StreamReader {};
class ResourceWriter : public StreamWriter {};

// A stream with both sides over one position and one error list.
class ResourceReaderWriterBase : public ResourceReader, public ResourceWriter {
 public:
  std::uint64_t size() override = 0;
  bool seek(std::uint64_t position) override = 0;
  std::uint64_t tell() override = 0;
};

class Stream {
 public:
  Stream() = delete;

  // Passed as the limit by callers that want the whole stream.
  static constexpr std::uint64_t whole = 2147483647;

  // Reads n (0 to 4) octets as an unsigned little-endian number, the first octet lowest. Fewer
  // octets than asked add "Stream::read_integer - can't read some octets" and give 0; n of 5 or more
  // adds "Stream::read_integer - asked too much" and gives 0 without reading.
  static std::uint32_t read_integer(StreamReader& stream, unsigned n);
  // Writes the n (0 to 4) low octets of value, lowest first; a short write adds
  // "Stream::write_integer - can't read some octets". Asking for more than 4 octets is a broken
  // invariant and ends the process through the fatal report.
  static void write_integer(StreamWriter& stream, std::uint32_t value, unsigned n);

  // Reads what is left of the stream, at most `limit` octets. A text counts as UTF-16LE only when it
  // starts with FF FE and its length is even: then `wide` becomes the text after the mark and the
  // result is true. Otherwise the octets are appended to `narrow` and the result is false. A read
  // that falls short stores nothing. A position at or past the end reads nothing.
  static bool read_raw_text(StreamReader& stream, std::string& narrow, std::wstring& wide, std::uint64_t limit);
  // The text as wide text: UTF-16 as read, 8-bit text converted from Windows-1252.
  static std::wstring read_text(StreamReader& stream, std::uint64_t limit);
  // The text as 8-bit text: 8-bit as read, UTF-16 converted to Windows-1252 ('?' for what it lacks).
  static std::string read_text_ansi(StreamReader& stream, std::uint64_t limit);
};

}  // namespace liba
