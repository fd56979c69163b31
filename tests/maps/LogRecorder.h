// Switches the program log on for the length of one test, as a user does in the registry file,
// and reads back what the map and document code logged.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/Log.h"
#include "tests/base/LogCapture.h"
#include "tests/support/TempDir.h"

namespace montaro::testing {

class LogRecorder {
 public:
  // Logs beside the program of MONTARO_MODULE_PATH; without one, the program counts as lying in
  // the recorder's own folder.
  LogRecorder() {
    std::filesystem::create_directories(m_dir / "config" / "montaro");
    if (const char* module = std::getenv("MONTARO_MODULE_PATH"); module && *module) {
      m_log_file = std::string(module) + ".txt";
    } else {
      m_module = std::make_unique<ScopedEnv>("MONTARO_MODULE_PATH", (m_dir / "montaro").string());
      m_log_file = m_dir / "montaro.txt";
    }
    set_switch(log_on);
    get_log();
  }
  ~LogRecorder() {
    set_switch(log_off);
    get_log();  // closes the file, so that the next test starts with the log off
  }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  // What was logged since the recorder started.
  std::wstring text() const {
    const std::string octets = read_octets(m_log_file);
    return platform::text::from_utf16le(octets.size() >= 2 ? octets.substr(2) : std::string());
  }
  bool contains(const std::wstring& part) const { return text().find(part) != std::wstring::npos; }

 private:
  void set_switch(const std::string& registry_text) const {
    std::ofstream(m_dir / "config" / "montaro" / "registry.reg", std::ios::binary | std::ios::trunc) << registry_text;
    platform::registry::note_file_changed();  // the switch is looked at now, not within a moment
  }

  TempDir m_dir;
  ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir / "config").string()};
  std::unique_ptr<ScopedEnv> m_module;
  std::filesystem::path m_log_file;
};

}  // namespace montaro::testing
