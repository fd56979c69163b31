/*
 * Keeps the clipboard in use behind one replaceable slot and supplies the in-memory one that
 * serves while nothing is installed.
 */
#include "platform/clipboard/Clipboard.h"

#include "platform/common/Installable.h"

namespace platform::clipboard {
namespace {

Installable<Clipboard, MemoryClipboard> g_clipboard;

}  // namespace

Clipboard& current() { return g_clipboard.current(); }

void install(Clipboard* c) { g_clipboard.install(c); }

bool MemoryClipboard::open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A second open fails at once instead of waiting, also from the same thread, until close()
  // clears the flag.
  if (m_open) return false;
  m_open = true;
  return true;
}

void MemoryClipboard::close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_open = false;
}

void MemoryClipboard::empty() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_blocks.clear();
}

std::optional<std::string> MemoryClipboard::get(unsigned format) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_blocks.find(format);
  if (it == m_blocks.end()) return std::nullopt;
  return it->second;
}

void MemoryClipboard::set(unsigned format, std::string block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A block already stored under this format is replaced.
  m_blocks[format] = std::move(block);
}

}  // namespace platform::clipboard
