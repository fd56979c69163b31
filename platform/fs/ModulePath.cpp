/*
 * Takes the path from the environment variable when it is non-empty, otherwise from the kernel's
 * link, which is read on first need and kept for the process's life, even if that read failed and
 * gave an empty path.
 */
#include "platform/fs/ModulePath.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/text/Text.h"

namespace platform::fs {
namespace {

// The link's target never changes while the process runs; the buffer grows until the name fits.
std::wstring read_executable_link() {
  std::string buffer(1024, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long name without reporting it, so a completely filled buffer may hold only
    // part: 1024 octets in 1024 means another try with 2048.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return text::from_utf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

const std::wstring& executable_path() {
  static const std::wstring* path = new std::wstring(read_executable_link());  // never destroyed
  return *path;
}

}  // namespace

std::wstring module_path() {
  if (const char* hook = std::getenv(module_path_variable); hook && *hook) return text::from_utf8(hook);
  return executable_path();
}

void set_module_path(const std::wstring& path) {
  if (path.empty()) {
    ::unsetenv(module_path_variable);
  } else {
    ::setenv(module_path_variable, text::to_utf8(path).c_str(), 1);
  }
}

}  // namespace platform::fs
