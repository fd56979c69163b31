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
    // Everything but the program's executable, which tests never run from here (a copy of it for
    // every test would fill the temporary folder).
    const std::filesystem::path program = std::filesystem::path(MONTARO_BINARY_DIR) / "program";
    for (const auto& entry : std::filesystem::directory_iterator(program)) {
      if (entry.path().filename() == "montaro") continue;
      std::filesystem::copy(entry.path(), m_dir / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    }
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
