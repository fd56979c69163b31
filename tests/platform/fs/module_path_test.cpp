/*
 * Checks that module_path answers with the MONTARO_MODULE_PATH variable when it is set and with
 * the running executable otherwise, and that set_module_path works by changing that same variable.
 */
#include "platform/fs/ModulePath.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using platform::fs::module_path;
using platform::fs::set_module_path;

TEST(ModulePath, EnvironmentHookWins) {
  montaro::testing::TempDir dir;
  const std::string program = (dir / "Montaro").string();
  montaro::testing::ScopedEnv hook("MONTARO_MODULE_PATH", program);
  EXPECT_EQ(module_path(), std::filesystem::path(program).wstring());
}

TEST(ModulePath, SetterUsesTheSameVariableAndEmptyRestoresTheExecutable) {
  montaro::testing::ScopedEnv hook("MONTARO_MODULE_PATH", "");
  ::unsetenv("MONTARO_MODULE_PATH");
  const std::wstring real = module_path();
  // Tied to the name of the test executable: renaming the build target breaks this check.
  EXPECT_EQ(std::filesystem::path(real).filename(), "platform_fs_tests");
  EXPECT_TRUE(std::filesystem::path(real).is_absolute());

  set_module_path(L"/opt/montaro/montaro\u00e9");
  ASSERT_NE(std::getenv("MONTARO_MODULE_PATH"), nullptr);
  // The variable holds UTF-8, so the single wide character é (U+00E9) becomes the two bytes C3 A9.
  EXPECT_STREQ(std::getenv("MONTARO_MODULE_PATH"), "/opt/montaro/montaro\xC3\xA9");
  EXPECT_EQ(module_path(), L"/opt/montaro/montaro\u00e9");

  // An empty path removes the variable altogether, which lets the answer from before the override
  // return.
  set_module_path(L"");
  EXPECT_EQ(std::getenv("MONTARO_MODULE_PATH"), nullptr);
  EXPECT_EQ(module_path(), real);
}
