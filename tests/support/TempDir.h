// A fresh temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace montaro::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "montaro-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) {
      m_path = made;
    } else {
      ADD_FAILURE() << "cannot create a temporary folder";
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string str() const { return m_path.string(); }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Sets an environment variable for the lifetime of the object and restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) {
      m_had = true;
      m_old = old;
    }
    ::setenv(m_name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else ::unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

// Folder of the recorded receiver data and tracks, or empty when it is absent.
inline std::filesystem::path shared_data_dir() {
  std::filesystem::path p = MONTARO_SHARED_DATA;
  std::error_code ec;
  return std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

}  // namespace montaro::testing

// Skips the test, with a message, when the recorded data folder is absent.
#define MONTARO_REQUIRE_SHARED_DATA(var)                                                     \
  const std::filesystem::path var = ::montaro::testing::shared_data_dir();                  \
  if (var.empty()) GTEST_SKIP() << "recorded data folder absent: " << MONTARO_SHARED_DATA
