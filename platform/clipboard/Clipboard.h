// The system clipboard as the program sees it: typed blocks of octets, one per format, opened for
// exclusive use around each copy or paste. The window system installs its own clipboard (the SDL2
// one converts text to and from UTF-8); until then, and in headless runs, an in-memory clipboard
// serves.
#pragma once

#include <mutex>
#include <map>
#include <optional>
#include <string>

namespace platform::clipboard {

// Format codes, numbered as the device numbered them.
enum Format : unsigned {
  text = 1,           // 8-bit text (Windows-1252) with its terminating zero
  bitmap = 8,         // device-independent bitmap
  riff_audio = 11,
  unicode_text = 13,  // UTF-16LE with its terminating zero
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Takes the clipboard for exclusive use; false while it is open elsewhere.
  virtual bool open() = 0;
  virtual void close() = 0;
  // The calls below are for the one who opened it.
  virtual void empty() = 0;
  // The block of `format`, or nullopt when the clipboard holds none.
  virtual std::optional<std::string> get(unsigned format) = 0;
  virtual void set(unsigned format, std::string block) = 0;
};

// The clipboard in use. Safe to call from any thread.
Clipboard& current();
// Installs `c` (nullptr restores the in-memory clipboard). The window system calls this at start.
void install(Clipboard* c);

class MemoryClipboard final : public Clipboard {
 public:
  bool open() override;
  void close() override;
  void empty() override;
  std::optional<std::string> get(unsigned format) override;
  void set(unsigned format, std::string block) override;

 private:
  std::mutex m_mutex;
  bool m_open = false;
  std::map<unsigned, std::string> m_blocks;
};

}  // namespace platform::clipboard
