// Scoped access to the system clipboard in one of four formats, for copy and paste in the edit
// fields, and opening a web address in the desktop's browser. The blocks live in the window
// system's clipboard (platform/window: the desktop's clipboard text with the SDL2 backend, process
// memory otherwise), whose set_clipboard_text and get_clipboard_text are the text copy and paste.
// A reader or a writer lives within one operation on the UI thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Format codes by index: 0 device-independent bitmap, 1 RIFF audio, 2 8-bit text, 3 UTF-16 text.
inline constexpr unsigned clipboard_formats[] = {8, 11, 1, 13};
inline constexpr int clipboard_unicode_text = 3;

class ClipboardReader {
 public:
  // Takes the clipboard's block in the format of `format_index`; an index outside the table gives
  // a reader without data.
  explicit ClipboardReader(int format_index);
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  bool has_data() const { return m_block.has_value(); }
  // The block's size in octets; 0 without data.
  std::size_t size() const { return m_block ? m_block->size() : 0; }
  // The block's contents (nullptr without data); valid while the reader lives.
  const unsigned char* data() const;

 private:
  std::optional<std::string> m_block;
};

class ClipboardWriter {
 public:
  // Empties the clipboard first when `empty_first` is set, and makes a block of `octets` zero
  // octets for the caller to fill. An index outside the table gives a writer without a block, and
  // nothing is copied.
  ClipboardWriter(int format_index, std::size_t octets, bool empty_first);
  // Hands the block to the clipboard in the format.
  ~ClipboardWriter();
  ClipboardWriter(const ClipboardWriter&) = delete;
  ClipboardWriter& operator=(const ClipboardWriter&) = delete;

  bool is_valid() const { return m_block.has_value(); }
  unsigned char* data();

 private:
  unsigned m_format = 0;
  std::optional<std::string> m_block;
};

// Opens `address` in the desktop's browser without waiting for it. An address that starts with '-'
// or holds a control character is refused; failures are silent.
void open_url(std::wstring_view address);
