#include "base/Clipboard.h"

#include <iterator>

#include "platform/clipboard/Clipboard.h"
#include "platform/desktop/Opener.h"
#include "platform/text/Text.h"

namespace {

bool valid_index(int index) { return index >= 0 && index < static_cast<int>(std::size(clipboard_formats)); }

}  // namespace

ClipboardReader::ClipboardReader(int format_index) {
  if (!valid_index(format_index)) return;
  m_opened = platform::clipboard::current().open();
  if (m_opened) m_block = platform::clipboard::current().get(clipboard_formats[format_index]);
}

ClipboardReader::~ClipboardReader() {
  if (m_opened) platform::clipboard::current().close();
}

const unsigned char* ClipboardReader::data() const {
  return m_block ? reinterpret_cast<const unsigned char*>(m_block->data()) : nullptr;
}

ClipboardWriter::ClipboardWriter(int format_index, std::size_t octets, bool empty_first) {
  if (!valid_index(format_index)) return;
  m_opened = platform::clipboard::current().open();
  if (!m_opened) return;
  if (empty_first) platform::clipboard::current().empty();
  m_format = clipboard_formats[format_index];
  m_block.emplace(octets, '\0');
}

ClipboardWriter::~ClipboardWriter() {
  if (!m_opened) return;
  if (m_block) platform::clipboard::current().set(m_format, std::move(*m_block));
  platform::clipboard::current().close();
}

unsigned char* ClipboardWriter::data() {
  return m_block ? reinterpret_cast<unsigned char*>(m_block->data()) : nullptr;
}

void copy_text_to_clipboard(std::wstring_view text) {
  const std::string octets = platform::text::to_utf16le(text) + std::string(2, '\0');
  ClipboardWriter writer(clipboard_unicode_text, octets.size(), true);
  if (writer.is_valid()) octets.copy(reinterpret_cast<char*>(writer.data()), octets.size());
}

std::optional<std::wstring> paste_text_from_clipboard() {
  ClipboardReader reader(clipboard_unicode_text);
  if (!reader.has_data() || reader.size() < 2) return std::nullopt;
  const char* octets = reinterpret_cast<const char*>(reader.data());
  std::size_t units = 0;
  while (units < reader.size() / 2 && (octets[2 * units] != 0 || octets[2 * units + 1] != 0)) ++units;
  return platform::text::from_utf16le(std::string_view(octets, 2 * units));
}

void open_url(std::wstring_view address) { platform::desktop::open(address); }
