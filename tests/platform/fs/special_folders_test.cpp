/*
 * Checks how special_folder and home_folder derive their paths from HOME, the XDG variables, the
 * user-dirs.dirs file and the module path. Each test first creates an Environment, which sets all
 * five variables, so the machine's own settings cannot leak in, and then compares the resulting
 * paths. That object must stay in scope for as long as folders are asked for. For the documents
 * folder the order is: an absolute variable, then a usable line in the file, then Documents under
 * the home folder.
 */
#include "platform/fs/SpecialFolders.h"

#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using platform::fs::SpecialFolder;
using platform::fs::special_folder;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// Gives every variable the folders depend on a value for the test; an empty value counts as unset.
class Environment {
 public:
  Environment(const std::string& home, const std::string& config, const std::string& data, const std::string& docs,
              const std::string& module) {
    set("HOME", home);
    set("XDG_CONFIG_HOME", config);
    set("XDG_DATA_HOME", data);
    set("XDG_DOCUMENTS_DIR", docs);
    set("MONTARO_MODULE_PATH", module);
  }

 private:
  // The guards live on the heap, so a growing vector moves only pointers and never a guard itself.
  void set(const char* name, const std::string& value) { m_env.push_back(std::make_unique<ScopedEnv>(name, value)); }
  std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// Widens byte by byte, which is right for ASCII only; a path with other characters would come out
// wrong.
std::wstring w(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TEST(SpecialFolders, FallBackUnderHomeWhenTheXdgVariablesAreUnset) {
  TempDir home;
  const std::string h = home.str();
  Environment env(h, "", "", "", "/opt/apps/montaro/montaro");
  EXPECT_EQ(special_folder(SpecialFolder::my_documents), w(h + "/Documents"));
  EXPECT_EQ(special_folder(SpecialFolder::windows), w(h + "/.local/share/montaro"));
  EXPECT_EQ(special_folder(SpecialFolder::startup), w(h + "/.config/autostart"));
  EXPECT_EQ(special_folder(SpecialFolder::programs), w(h + "/.local/share/applications"));
  EXPECT_EQ(special_folder(SpecialFolder::start_menu), w(h + "/.local/share/applications"));
  // The folder above the program's own: /opt/apps/montaro/montaro sits in /opt/apps/montaro, whose
  // parent is /opt/apps.
  EXPECT_EQ(special_folder(SpecialFolder::program_files), L"/opt/apps");
  EXPECT_EQ(platform::fs::home_folder(), w(h));
}

TEST(SpecialFolders, XdgVariablesAreUsedWhenAbsolute) {
  // Some values end in a slash to show that it is dropped: "/cfg/" gives "/cfg/autostart", without
  // a doubled separator.
  Environment env("/home/u/", "/cfg/", "/data", "/docs/here/", "/montaro");
  EXPECT_EQ(special_folder(SpecialFolder::my_documents), L"/docs/here");
  EXPECT_EQ(special_folder(SpecialFolder::windows), L"/data/montaro");
  EXPECT_EQ(special_folder(SpecialFolder::startup), L"/cfg/autostart");
  EXPECT_EQ(special_folder(SpecialFolder::programs), L"/data/applications");
  EXPECT_EQ(special_folder(SpecialFolder::program_files), L"");  // the program sits in the root
  EXPECT_EQ(platform::fs::home_folder(), L"/home/u");
}

TEST(SpecialFolders, RelativeXdgVariablesCountAsUnset) {
  // A relative value would depend on the current folder, so "cfg" and even "./data" are passed
  // over in favour of the defaults under the home folder.
  Environment env("/home/u", "cfg", "./data", "docs", "/a/b/montaro");
  EXPECT_EQ(special_folder(SpecialFolder::windows), L"/home/u/.local/share/montaro");
  EXPECT_EQ(special_folder(SpecialFolder::startup), L"/home/u/.config/autostart");
  EXPECT_EQ(special_folder(SpecialFolder::my_documents), L"/home/u/Documents");
}

TEST(SpecialFolders, DocumentsFolderFromUserDirsFile) {
  // Covers the shell-like syntax of the file: leading blanks, escaped quotes, and $HOME only as a
  // whole word at the start. A line that cannot be used leads to the default, not to an error or a
  // partly expanded path.
  struct Case {
    const char* line;
    std::string expected;  // "~" stands for the home folder
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", "~/Dokumente"},
      {"  XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "~/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"", "~/Documents"},   // not usable: the default
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", "~/Documents"},     // not the home variable
      {"XDG_DOCUMENTS_DIR=\"$HOME/open", "~/Documents"},        // no closing quote
      {"# XDG_DOCUMENTS_DIR=\"/commented\"", "~/Documents"},
  };
  for (const Case& c : cases) {
    TempDir home;
    // Kept apart from the home folder, so the file is found only if XDG_CONFIG_HOME is honoured.
    TempDir config;
    // Another key comes first, so the reader has to go past lines it does not want. The unnamed
    // stream is destroyed at the end of the statement, which writes the file out before it is
    // looked up.
    std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << c.line << "\n";
    Environment env(home.str(), config.str(), "", "", "/a/montaro");
    std::string expected = c.expected;
    // The home folder's name is known only at run time: with a home of /tmp/h, "~/Dokumente"
    // becomes "/tmp/h/Dokumente".
    if (expected[0] == '~') expected = home.str() + expected.substr(1);
    EXPECT_EQ(special_folder(SpecialFolder::my_documents), w(expected)) << c.line;
  }
}

TEST(SpecialFolders, DocumentsVariableWinsOverUserDirsFile) {
  TempDir home;
  // With XDG_CONFIG_HOME empty, the file is looked for in .config under the home folder.
  std::filesystem::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n";
  {
    Environment env(home.str(), "", "", "", "/a/montaro");
    EXPECT_EQ(special_folder(SpecialFolder::my_documents), w(home.str() + "/FromFile"));
  }
  {
    // The file is still there and still valid, so only precedence can explain the different
    // answer.
    Environment env(home.str(), "", "", "/from/variable", "/a/montaro");
    EXPECT_EQ(special_folder(SpecialFolder::my_documents), L"/from/variable");
  }
}
