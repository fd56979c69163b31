// Test fixture: the program in a folder of its own with a registry file of its own, so that a test
// can switch the log on by writing the registry file, as a user's editor does, and read what the
// program logged.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Log.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

namespace montaro::testing {

inline const std::string log_on = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n";
inline const std::string log_off = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000000\n";

inline std::string read_octets(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogCapture : public ::testing::Test {
 protected:
  LogCapture() {
    std::filesystem::create_directories(dir / "app");
    std::filesystem::create_directories(dir / "config" / "montaro");
  }
  ~LogCapture() override {
    set_switch(log_off);
    get_log();  // closes a log left open, so the next test starts with the log off
  }

  void set_switch(const std::string& registry_text) const {
    std::ofstream(registry_file(), std::ios::binary | std::ios::trunc) << registry_text;
    platform::registry::note_file_changed();  // the switch is looked at now, not within a moment
  }
  std::filesystem::path registry_file() const { return dir / "config" / "montaro" / "registry.reg"; }
  std::filesystem::path log_file() const { return dir / "app" / "montaro.txt"; }
  // The log's text after its byte-order mark.
  std::wstring log_text() const {
    const std::string octets = read_octets(log_file());
    EXPECT_EQ(octets.substr(0, 2), "\xFF\xFE");
    return platform::text::from_utf16le(octets.size() >= 2 ? octets.substr(2) : std::string());
  }

  TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
  ScopedEnv module{"MONTARO_MODULE_PATH", (dir / "app" / "montaro").string()};
};

}  // namespace montaro::testing
