/*
 * Ties one clipboard block to the life of an object: the reader takes its block in the
 * constructor, while the writer offers a zeroed block to fill and publishes it only in the
 * destructor.
 */
#include "base/Clipboard.h"

#include <iterator>

#include "platform/desktop/Opener.h"
#include "platform/window/Window.h"

namespace {

bool valid_index(int index) { return index >= 0 && index < static_cast<int>(std::size(clipboard_formats)); }

}  // namespace

ClipboardReader::ClipboardReader(int format_index) {
  if (valid_index(format_index)) m_block = platform::window::get_clipboard_data(clipboard_formats[format_index]);
}

const unsigned char* ClipboardReader::data() const {
  return m_block ? reinterpret_cast<const unsigned char*>(m_block->data()) : nullptr;
}

ClipboardWriter::ClipboardWriter(int format_index, std::size_t octets, bool empty_first) {
  // Checked before the clipboard is emptied, so a bad index leaves the old contents in place.
  if (!valid_index(format_index)) return;
  if (empty_first) platform::window::empty_clipboard();
  m_format = clipboard_formats[format_index];
  m_block.emplace(octets, '\0');
}

ClipboardWriter::~ClipboardWriter() {
  if (m_block) platform::window::set_clipboard_data(m_format, std::move(*m_block));
}

unsigned char* ClipboardWriter::data() {
  return m_block ? reinterpret_cast<unsigned char*>(m_block->data()) : nullptr;
}

void open_url(std::wstring_view address) { platform::desktop::open(address); }
