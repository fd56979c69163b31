// Exact comparison of a surface with a golden PNG under the source tree (all four bytes of every
// pixel, the top byte stored as the PNG's alpha). A missing or different golden fails the test
// and writes what was drawn under the build folder, for a person to look at; goldens are never
// rewritten by the tests themselves.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "tests/support/Surfaces.h"

namespace montaro::testing {

// `relative` is the golden's path below the source folder, e.g. "tests/ui/golden/rotate.png".
inline ::testing::AssertionResult matches_golden(const platform::gfx::Surface& actual, const std::string& relative) {
  const std::filesystem::path golden = std::filesystem::path(MONTARO_SOURCE_DIR) / relative;
  const std::filesystem::path written = std::filesystem::path(MONTARO_BINARY_DIR) / "golden-actual" / relative;
  auto keep_actual = [&]() {
    std::error_code ec;
    std::filesystem::create_directories(written.parent_path(), ec);
    const std::vector<std::uint8_t> png = platform::image::encode_png(actual, true);
    std::ofstream(written, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  };
  std::ifstream in(golden, std::ios::binary);
  if (!in) {
    keep_actual();
    return ::testing::AssertionFailure() << "no golden " << golden << "; what was drawn is in " << written;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::image::DecodeOptions options;
  options.keep_alpha = true;
  const platform::image::Decoded d = platform::image::decode(bytes, options);
  if (!d.ok()) return ::testing::AssertionFailure() << "golden " << golden << " unreadable: " << d.error;
  const std::string diff = surface_difference(actual, d.picture);
  if (!diff.empty()) {
    keep_actual();
    return ::testing::AssertionFailure() << relative << ": " << diff << "; what was drawn is in " << written;
  }
  return ::testing::AssertionSuccess();
}

// The surface as its PNG holds it (a screen keeps no alpha; its PNG does), for comparing a screen.
inline platform::gfx::Surface as_stored_png(const platform::gfx::Surface& screen) {
  platform::image::DecodeOptions options;
  options.keep_alpha = true;
  platform::image::Decoded d = platform::image::decode(platform::image::encode_png(screen), options);
  EXPECT_TRUE(d.ok()) << d.error;
  return std::move(d.picture);
}

}  // namespace montaro::testing
