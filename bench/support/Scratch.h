// A scratch folder of a benchmark, removed with everything in it at the end: in MONTARO_BENCH_DIR
// when it is set, else in memory (/dev/shm) when asked for and there is one, else in the temporary
// folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/text/Text.h"

namespace montaro::bench {

class Scratch {
 public:
  explicit Scratch(bool in_memory) {
    std::filesystem::path root = std::filesystem::temp_directory_path();
    if (const char* chosen = std::getenv("MONTARO_BENCH_DIR")) root = chosen;
    else if (in_memory && ::access("/dev/shm", W_OK) == 0) root = "/dev/shm";
    std::string pattern = (root / "montaro-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::wstring base(const std::string& name) const { return platform::text::from_utf8((m_path / name).string()); }
  bool ok() const { return !m_path.empty(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace montaro::bench
