/*
 * Exercises the registry functions that take a full path with its root name, and checks both what
 * they return and what reaches the registry file. Each test points XDG_CONFIG_HOME at a temporary
 * folder, so no test sees another's values. Values go in through the typed writers, or through a
 * helper that stores any type and octets directly. A failed read must leave the caller's variable
 * as it was, and reading must not bring a registry file into being.
 */
#include "base/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/registry/Registry.h"
#include "tests/support/TempDir.h"

using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;
using platform::registry::Root;
using platform::registry::Value;

namespace {

// Every test gets a registry file of its own.
class RegistryByPath : public ::testing::Test {
 protected:
  // Must stay above config, whose initializer uses it: members are built in this order and
  // destroyed in reverse, so the variable is released before the folder goes.
  TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", dir.str()};

  std::filesystem::path file() const { return dir / "montaro" / "registry.reg"; }
  // Without a file the stream yields no characters and the result is an empty text, so a search in
  // it finds nothing.
  std::string file_text() const {
    std::ifstream in(file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Stores a value as it is, past the typed writers.
  void put(std::wstring_view subkey, std::wstring_view name, const Value& v) {
    auto& reg = platform::registry::user_registry();
    // A failed ASSERT leaves only this helper, not the calling test, which runs on already marked
    // as failed. The key is made first, so that the value has a place to go.
    ASSERT_TRUE(reg.create_key(Root::current_user, subkey));
    ASSERT_TRUE(reg.set_value(Root::current_user, subkey, name, v));
  }
};

// The same key is written as Software\Kelvora where put is used, since put supplies the root
// itself.
const std::wstring kelvora = L"HKEY_CURRENT_USER\\Software\\Kelvora";

}  // namespace

TEST_F(RegistryByPath, ReadingUnderAMissingKeyLeavesTheDefaultAndTheKey) {
  // An unrelated key is written to bring the file into being; without a file the read below would
  // leave no key behind, as the next test shows.
  ASSERT_TRUE(os::registry_write_dword(L"HKEY_CURRENT_USER\\ControlPanel", L"x", 1));  // the file exists
  std::uint32_t log = 7;
  EXPECT_FALSE(os::registry_read_dword(kelvora, L"Log", log));
  EXPECT_EQ(log, 7u);
  // The failed read has added the key, without a value. The listing and the file must both show
  // it.
  EXPECT_EQ(os::registry_enum_subkeys(L"HKEY_CURRENT_USER\\Software"), std::vector<std::wstring>{L"Kelvora"});
  EXPECT_NE(file_text().find("[HKEY_CURRENT_USER\\Software\\Kelvora]"), std::string::npos);

  ASSERT_TRUE(os::registry_write_dword(kelvora, L"Log", 1));
  EXPECT_TRUE(os::registry_read_dword(kelvora, L"Log", log));
  EXPECT_EQ(log, 1u);
}

TEST_F(RegistryByPath, ReadingWithoutARegistryFileCreatesNone) {
  // The presets differ from zero and from empty, so a read that cleared its output before failing
  // would be noticed.
  std::uint32_t log = 7;
  std::wstring port = L"COM1:";
  std::vector<std::uint8_t> owner{1};
  EXPECT_FALSE(os::registry_read_dword(kelvora, L"Log", log));
  EXPECT_FALSE(os::registry_read_string(kelvora + L"\\GPS", L"port", port));
  EXPECT_FALSE(os::registry_read_binary(L"HKEY_CURRENT_USER\\ControlPanel\\Owner", L"Owner", owner));
  EXPECT_EQ(log, 7u);
  EXPECT_EQ(port, L"COM1:");
  EXPECT_EQ(owner, std::vector<std::uint8_t>{1});
  EXPECT_FALSE(std::filesystem::exists(dir / "montaro")) << "neither the file, its lock nor its folder";
}

TEST_F(RegistryByPath, ListingCreatesNothing) {
  EXPECT_TRUE(os::registry_enum_subkeys(kelvora + L"\\GPS").empty());
  EXPECT_FALSE(std::filesystem::exists(file()));
  ASSERT_TRUE(os::registry_write_string(kelvora + L"\\GPS", L"port", L"COM8:"));
  ASSERT_TRUE(os::registry_write_dword(kelvora + L"\\GPS", L"baudrate", 4800));
  // A listing gives the names of the direct subkeys, neither full paths nor the values stored
  // below them.
  EXPECT_EQ(os::registry_enum_subkeys(kelvora), std::vector<std::wstring>{L"GPS"});
}

TEST_F(RegistryByPath, StringsReadAsThePlatformDid) {
  ASSERT_TRUE(os::registry_write_string(kelvora, L"empty", L""));
  auto stored = platform::registry::user_registry().get_value(Root::current_user, L"Software\\Kelvora", L"empty");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, platform::registry::type_string);
  // Two octets are one UTF-16 unit, the zero.
  EXPECT_EQ(stored->data.size(), 2u) << "an empty text is its terminating zero";

  // These octets are "%" and a terminating zero. The text is well formed, so the row expecting a
  // failed read tests the type alone.
  put(L"Software\\Kelvora", L"expand", Value{platform::registry::type_expand_string, {0x25, 0, 0, 0}});
  put(L"Software\\Kelvora", L"one octet", Value::binary({0x41}));
  // In UTF-16 this is a, zero, b, zero. Reading stops at the first zero, so the b is lost and the
  // text is "a".
  put(L"Software\\Kelvora", L"zero inside", Value{platform::registry::type_string, {'a', 0, 0, 0, 'b', 0, 0, 0}});
  put(L"Software\\Kelvora", L"dword", Value::dword(5));
  ASSERT_TRUE(os::registry_write_string(kelvora, L"port", L"COM8: \u00FC"));

  struct Case {
    const wchar_t* name;
    bool read;
    const wchar_t* text;
  } cases[] = {
      {L"port", true, L"COM8: \u00FC"},
      {L"empty", true, L""},
      {L"one octet", true, L""},   // at most one octet, of any type, reads as an empty text
      {L"zero inside", true, L"a"},
      {L"expand", false, L"preset"},
      {L"dword", false, L"preset"},
      {L"missing", false, L"preset"},
  };
  for (const Case& c : cases) {
    // Set afresh for each row, so that a refused read shows "preset" and not the text of the row
    // before.
    std::wstring out = L"preset";
    EXPECT_EQ(os::registry_read_string(kelvora, c.name, out), c.read) << c.name;
    EXPECT_EQ(out, c.text);
  }
}

TEST_F(RegistryByPath, DwordsAndBinariesReadOnlyTheirOwnType) {
  // The type is right but there are two octets where a dword has four, so the read is refused
  // instead of filled up.
  put(L"Software\\Kelvora", L"short dword", Value{platform::registry::type_dword, {1, 2}});
  put(L"Software\\Kelvora", L"text", Value::string(L"1"));
  put(L"Software\\Kelvora", L"record", Value::binary({1, 2, 3}));
  put(L"Software\\Kelvora", L"nothing", Value{platform::registry::type_string, {}});

  std::uint32_t d = 9;
  EXPECT_FALSE(os::registry_read_dword(kelvora, L"short dword", d));
  EXPECT_FALSE(os::registry_read_dword(kelvora, L"text", d));
  EXPECT_EQ(d, 9u);

  std::vector<std::uint8_t> buffer = {9};
  EXPECT_TRUE(os::registry_read_binary(kelvora, L"record", buffer));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3}));
  // The refused read keeps the three octets of the previous one, while the empty value further
  // down succeeds and clears the buffer.
  EXPECT_FALSE(os::registry_read_binary(kelvora, L"text", buffer));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(os::registry_read_binary(kelvora, L"nothing", buffer)) << "an empty value of any type";
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(os::registry_read_binary(kelvora, L"missing", buffer));
}

TEST_F(RegistryByPath, OnlyTheFourRootNamesNameAKey) {
  // The rows are an unknown root, a root in the wrong case, a root name with a letter too many, a
  // path with no root, an empty path and a doubled separator.
  for (const wchar_t* path : {L"HKEY_CURRENT_CONFIG\\Software", L"hkey_current_user\\Software", L"HKEY_USERSX\\A",
                              L"Software\\Kelvora", L"", L"HKEY_CURRENT_USER\\a\\\\b"}) {
    std::uint32_t d = 3;
    std::wstring s = L"x";
    EXPECT_FALSE(os::registry_write_dword(path, L"v", 1)) << path;
    EXPECT_FALSE(os::registry_read_dword(path, L"v", d)) << path;
    EXPECT_FALSE(os::registry_write_string(path, L"v", L"t")) << path;
    EXPECT_FALSE(os::registry_read_string(path, L"v", s)) << path;
    EXPECT_TRUE(os::registry_enum_subkeys(path).empty()) << path;
    EXPECT_EQ(d, 3u);
    EXPECT_EQ(s, L"x");
  }
  // The refused writes above must fail before anything is stored.
  EXPECT_FALSE(std::filesystem::exists(file()));
  // A root alone names a key too, and so does a root with a trailing backslash, so a value can sit
  // directly at the top.
  for (const wchar_t* root : {L"HKEY_CLASSES_ROOT", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS", L"HKEY_CURRENT_USER\\"}) {
    std::uint32_t d = 0;
    ASSERT_TRUE(os::registry_write_dword(root, L"at the root", 42)) << root;
    EXPECT_TRUE(os::registry_read_dword(root, L"at the root", d));
    EXPECT_EQ(d, 42u);
  }
}

TEST_F(RegistryByPath, ListsTheSerialPortsOfTheMachine) {
  // The list of loaded drivers is made up from the machine's devices: reading it stores nothing.
  const auto made_up = platform::registry::user_registry().subkeys(Root::local_machine, L"Drivers\\Active");
  // The list must exist even on a machine without serial ports. It may then be empty, and the loop
  // has nothing to check.
  ASSERT_TRUE(made_up);
  EXPECT_EQ(os::registry_enum_subkeys(L"HKEY_LOCAL_MACHINE\\Drivers\\Active"), *made_up);
  for (const std::wstring& key : *made_up) {
    std::wstring name;
    EXPECT_TRUE(os::registry_read_string(L"HKEY_LOCAL_MACHINE\\Drivers\\Active\\" + key, L"Name", name));
    EXPECT_EQ(name.substr(0, 3), L"COM");
  }
  EXPECT_FALSE(std::filesystem::exists(file()));
}
