// Compiled skins for tests: a source text compiled in memory with the skin compiler, and the
// test skin that the build compiles from tests/ui/skins/test/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/skinc/Commands.h"

namespace montaro::testing {

// The image compiled from a skin source; a source that does not compile fails the test.
inline std::vector<std::uint8_t> compile_skin(const std::string& xml) {
  skinc::Diagnostics diagnostics;
  const auto image = skinc::compile_source(xml, "inline.xml", false, diagnostics);
  EXPECT_TRUE(image.has_value()) << diagnostics.format();
  return image.value_or(std::vector<std::uint8_t>{});
}

// Folder of the skins the build compiled for the tests.
inline std::filesystem::path test_skins_dir() { return std::filesystem::path(MONTARO_BINARY_DIR) / "tests/ui/skins"; }

inline std::vector<std::uint8_t> read_test_file(const std::filesystem::path& path) {
  std::string error;
  auto bytes = skinc::read_file(path, error);
  EXPECT_TRUE(bytes.has_value()) << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

}  // namespace montaro::testing
