// A program folder for one test: the one the build assembles (schema, default values, language
// files, dialog skin), copied into a temporary folder that "%app_path%" then names, with the SMS
// store and the storage cards kept inside it too.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

namespace montaro::testing {

class ProgramFolder {
 public:
  ProgramFolder()
      : m_module("MONTARO_MODULE_PATH", (m_dir / "montaro").string()),
        m_data("XDG_DATA_HOME", (m_dir / "data").string()),
        m_cards("MONTARO_STORAGE_CARDS", (m_dir / "card").string()) {
    std::filesystem::copy(std::filesystem::path(MONTARO_BINARY_DIR) / "program", m_dir.path(),
                          std::filesystem::copy_options::recursive);
  }

  const std::filesystem::path& path() const { return m_dir.path(); }
  std::filesystem::path operator/(const std::string& name) const { return m_dir / name; }
  static std::wstring wide(const std::filesystem::path& p) { return platform::text::from_utf8(p.string()); }

 private:
  TempDir m_dir;
  ScopedEnv m_module;
  ScopedEnv m_data;
  ScopedEnv m_cards;
};

}  // namespace montaro::testing
