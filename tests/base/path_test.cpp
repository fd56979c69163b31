/*
 * Checks the path helpers as text functions: expanding a leading macro, naming the special
 * folders, splitting and joining paths, and comparing them. The tests that depend on the
 * environment use a fixture that fixes the program's location and the home and XDG variables, so
 * the expected strings are the same on every machine. Most cases sit in tables that print the
 * input of a failing row. Splitting keeps the separators it is given, while expansion turns
 * backslashes into slashes.
 */
#include "base/Path.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using namespace liba;
using montaro::testing::ScopedEnv;

namespace {

// A controlled program location and set of XDG folders.
class PathEnvironment : public ::testing::Test {
 protected:
  // Held by pointer, so an override stays at one address while the vector grows, and it lasts as
  // long as the fixture.
  void set(const char* name, const std::string& value) { m_env.push_back(std::make_unique<ScopedEnv>(name, value)); }
  // The two empty variables force the fallbacks below HOME, /home/anna/.local/share and
  // /home/anna/Documents. The unusual .cfg shows that XDG_CONFIG_HOME is really read.
  void SetUp() override {
    set("MONTARO_MODULE_PATH", "/opt/Montaro/Montaro");
    set("HOME", "/home/anna");
    set("XDG_CONFIG_HOME", "/home/anna/.cfg");
    set("XDG_DATA_HOME", "");
    set("XDG_DOCUMENTS_DIR", "");
  }
  std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

}  // namespace

// With the module path /opt/Montaro/Montaro, %app_path% is /opt/Montaro, %app_name% is the last
// part, and %program_files% is one folder further up, /opt. A macro without its closing percent
// sign stays as text.
TEST_F(PathEnvironment, MacrosExpandAtTheStartOnly) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"%app_path%/settings.ini", L"/opt/Montaro/settings.ini"},
      {L"%app_name%", L"Montaro"},
      {L"%app_full_name%.txt", L"/opt/Montaro/Montaro.txt"},
      {L"%app_path%\\skins\\settings\\settings.skin", L"/opt/Montaro/skins/settings/settings.skin"},
      {L"%app_path%terrum", L"/opt/Montaroterrum"},  // a macro and a name join as they are
      {L"%my_documents%/My Montaro", L"/home/anna/Documents/My Montaro"},
      {L"%windows%\\Calindo_help.htm", L"/home/anna/.local/share/montaro/Calindo_help.htm"},
      {L"%startup%", L"/home/anna/.cfg/autostart"},
      {L"%programs%/x", L"/home/anna/.local/share/applications/x"},
      {L"%start_menu%", L"/home/anna/.local/share/applications"},
      {L"%program_files%/Other", L"/opt/Other"},
      {L"%APP_PATH%\\x", L"%APP_PATH%/x"},            // case matters
      {L" %app_path%", L" %app_path%"},              // not at position 0
      {L"/a/%app_name%", L"/a/%app_name%"},
      {L"%app_path", L"%app_path"},
      {L"\\My Documents\\My Montaro\\noname", L"/My Documents/My Montaro/noname"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand_path_macros(c.in), c.out) << c.in;
    // Both functions must agree on these rows, also on those without a macro, where just the
    // separators change.
    EXPECT_EQ(expand_path(c.in), c.out) << c.in;
  }
}

// For a program at /Montaro the folder is the root, which comes out as an empty text once its
// separator is gone. What follows the macro supplies the slash, so the result is /settings.ini and
// not //settings.ini.
TEST_F(PathEnvironment, EmptyFolderGivesARootRelativePath) {
  set("MONTARO_MODULE_PATH", "/Montaro");  // the folder above the program's folder does not exist
  EXPECT_EQ(get_special_folder(csidl_program_files), L"");
  EXPECT_EQ(expand_path_macros(L"%program_files%/x"), L"/x");
  EXPECT_EQ(expand_path_macros(L"%app_path%/settings.ini"), L"/settings.ini");
}

TEST_F(PathEnvironment, SpecialFoldersByNumber) {
  EXPECT_EQ(get_module_path(), L"/opt/Montaro/Montaro");
  EXPECT_EQ(get_special_folder(csidl_personal), L"/home/anna/Documents");
  EXPECT_EQ(get_special_folder(csidl_windows), L"/home/anna/.local/share/montaro");
  EXPECT_EQ(get_special_folder(csidl_startup), L"/home/anna/.cfg/autostart");
  EXPECT_EQ(get_special_folder(csidl_programs), L"/home/anna/.local/share/applications");
  EXPECT_EQ(get_special_folder(csidl_start_menu), L"/home/anna/.local/share/applications");
  EXPECT_EQ(get_special_folder(csidl_program_files), L"/opt");
  // A number that stands for no known folder gives an empty text, not an error.
  EXPECT_EQ(get_special_folder(0), L"");
  EXPECT_EQ(get_special_folder(37), L"");
}

// Folder and file name together give the path back, because the folder keeps its last separator.
// The parent ignores one trailing separator first: /a/b/ has the folder /a/b/ but the parent /a/.
TEST(PathText, FolderNameAndExtensionParts) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* file_name;
    const wchar_t* parent;
    // Index of the last dot in the file name, or -1. In /a/c.tar.gz it is 8, and the dot in \a.b\c
    // is not counted since it belongs to a folder. It tells "name." (4) from "noname" (-1), which
    // both have an empty extension.
    std::ptrdiff_t dot;
    const wchar_t* extension;
    const wchar_t* without_extension;
    const wchar_t* base_name;
  } cases[] = {
      {L"/a/c.tar.gz", L"/a/", L"c.tar.gz", L"/a/", 8, L"gz", L"/a/c.tar", L"c.tar"},
      {L"\\a\\c.tar.gz", L"\\a\\", L"c.tar.gz", L"\\a\\", 8, L"gz", L"\\a\\c.tar", L"c.tar"},
      {L"\\a.b\\c", L"\\a.b\\", L"c", L"\\a.b\\", -1, L"", L"\\a.b\\c", L"c"},
      {L"/a/b/", L"/a/b/", L"", L"/a/", -1, L"", L"/a/b/", L""},
      {L"/a/b", L"/a/", L"b", L"/a/", -1, L"", L"/a/b", L"b"},
      {L"/a\\b.stat", L"/a\\", L"b.stat", L"/a\\", 4, L"stat", L"/a\\b", L"b"},
      {L"name.", L"", L"name.", L"", 4, L"", L"name", L"name"},
      {L".bashrc", L"", L".bashrc", L"", 0, L"bashrc", L"", L""},
      {L"noname", L"", L"noname", L"", -1, L"", L"noname", L"noname"},
      {L"", L"", L"", L"", -1, L"", L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_folder(c.path), c.folder) << c.path;
    EXPECT_EQ(get_file_name(c.path), c.file_name) << c.path;
    EXPECT_EQ(get_parent_folder(c.path), c.parent) << c.path;
    EXPECT_EQ(find_extension_dot(c.path), c.dot) << c.path;
    EXPECT_EQ(get_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(remove_extension(c.path), c.without_extension) << c.path;
    EXPECT_EQ(get_base_name(c.path), c.base_name) << c.path;
  }
}

TEST(PathText, JoinStripAppendReplace) {
  // One trailing separator of either kind is dropped from the folder and a slash put in its place,
  // so the backslash before b is replaced but the leading one stays.
  EXPECT_EQ(join_path(L"\\a\\", L"b"), L"\\a/b");
  EXPECT_EQ(join_path(L"/a/", L"b"), L"/a/b");
  EXPECT_EQ(join_path(L"/a", L"b/c"), L"/a/b/c");
  EXPECT_EQ(join_path(L"", L"b"), L"b");
  // The root also strips to an empty text, yet it keeps its slash here, unlike the empty folder
  // above. Whether a slash is added depends on the folder as given, before stripping.
  EXPECT_EQ(join_path(L"/", L"b"), L"/b");
  EXPECT_EQ(join_path(L"/a//", L"b"), L"/a//b");  // one separator only is dropped
  EXPECT_EQ(join_path(L"/a", L""), L"/a/");

  EXPECT_EQ(strip_separator(L"/a/"), L"/a");
  EXPECT_EQ(strip_separator(L"\\a\\"), L"\\a");
  EXPECT_EQ(strip_separator(L"/a//"), L"/a/");
  EXPECT_EQ(strip_separator(L"/"), L"");
  EXPECT_EQ(strip_separator(L""), L"");

  EXPECT_EQ(append_char(L"ab", L'/'), L"ab/");
  EXPECT_EQ(replace_extension(L"/t/Ride.txt", L"stat"), L"/t/Ride.stat");
  EXPECT_EQ(replace_extension(L"/t/Ride", L"stat"), L"/t/Ride.stat");
  // An empty extension still leaves the dot, and the dot in the folder t.d is not taken for the
  // start of an extension.
  EXPECT_EQ(replace_extension(L"/t.d/Ride", L""), L"/t.d/Ride.");
}

TEST_F(PathEnvironment, CanonicalFormsAndSamePath) {
  EXPECT_EQ(canonical_path(L"%app_path%/Settings.INI"), L"/opt/montaro/settings.ini");
  EXPECT_TRUE(is_same_path(L"%app_path%/Settings.INI", L"/opt/montaro/settings.ini/"));
  EXPECT_TRUE(is_same_path(L"\\Opt\\Montaro\\Settings.ini", L"/opt/montaro/settings.ini"));
  EXPECT_TRUE(is_same_path(L"/Stra\u00dfe/\u00c9t\u00e9.stat", L"/stra\u00dfe/\u00e9t\u00e9.STAT"));
  EXPECT_FALSE(is_same_path(L"/a/b//", L"/a/b"));  // only one trailing separator is ignored
  EXPECT_FALSE(is_same_path(L"/a/b", L"/a/c"));
}

// A path is inside when the folder's whole name is followed by a separator and something more. So
// /a/b/c is in /a/b, but /a/bc is not, and /a/b/ is just the folder itself. Macros are expanded in
// both arguments.
TEST_F(PathEnvironment, InsideFolderNeedsAWholeFolderName) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
  } cases[] = {
      {L"/Storage Card/My Montaro/Ride.stat", L"/Storage Card", true},
      {L"/Storage Card/My Montaro/Ride.stat", L"/Storage", false},  // a shared prefix is no folder
      {L"/a/bc", L"/a/b", false},
      {L"/a/b/c", L"/a/b/", true},
      {L"\\A\\B\\c", L"/a/b", true},
      {L"/a/b", L"/a/b", false},  // a folder is not inside itself
      {L"/a/b/", L"/a/b", false},
      {L"/a", L"/a/b", false},
      {L"/a", L"/", true},
      {L"a", L"/", false},
      {L"%my_documents%/My Montaro/x.stat", L"/home/anna/Documents", true},
      {L"/home/anna/Documents/x", L"%my_documents%", true},
      {L"/home/anna/Documents2/x", L"%my_documents%", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_inside_folder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
