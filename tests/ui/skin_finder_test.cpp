// The skin finder: which of the skin files in the given folder, the Windows folder and the folders
// registered under a registry key are listed, and in which order.
#include "ui/SkinFinder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/File.h"
#include "base/Registry.h"
#include "tests/support/TempDir.h"
#include "tools/skinc/SkinCompile.h"
#include "tools/skinc/StoredZip.h"

namespace {

namespace fs = std::filesystem;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;
using skinner::SkinFinder;

const std::wstring key = L"HKEY_LOCAL_MACHINE\\Software\\Montaro\\Skins";

std::vector<std::uint8_t> image(const std::wstring& name, std::vector<skinc::Resolution> resolutions) {
  skinc::Skin skin;
  skin.name = name;
  skin.resolutions = std::move(resolutions);
  return skinc::write_image(skin);
}
const std::vector<std::uint8_t> outdoor = image(L"Outdoor", {{240, 320, 0}});

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a finder looks at it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Runs `fn` in `folder` as the current folder.
template <typename F>
void in_folder(const fs::path& folder, F fn) {
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  fn();
  fs::current_path(before);
}

class SkinFinderTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
  ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
  // What %windows% stands for here: the finder's Windows folder follows XDG_DATA_HOME.
  const fs::path windows = dir / "data" / "montaro";
  const fs::path given = dir / "given";

  // The paths of the listed skins, each below the temporary folder.
  std::vector<std::wstring> listed(const SkinFinder& finder) const {
    std::vector<std::wstring> out;
    const std::wstring root = dir.path().wstring() + L"/";
    for (const auto& skin : finder.skins) {
      // rfind() from position 0 matches only at the start, so this tests a prefix; a skin found
      // anywhere else on the machine is reported as a failure.
      EXPECT_EQ(skin.path.rfind(root, 0), 0u) << "outside the test folder: " << fs::path(skin.path);
      out.push_back(skin.path.substr(root.size()));
    }
    return out;
  }
  void register_folder(const std::wstring& subkey, const std::wstring& folder) {
    ASSERT_TRUE(os::registry_write_string(key + L"\\" + subkey, L"", folder));
  }
};

TEST_F(SkinFinderTest, ListsMatchingHeadersFromAllThreePlacesInOrder) {
  write(given / "a.skin", outdoor);
  // A header that lists no resolutions is taken for 240 x 320 too.
  write(given / "any.skin", image(L"Outdoor", {}));
  write(given / "notes.txt", outdoor);
  write(given / "other.skin", image(L"Indoor", {{240, 320, 0}}));
  write(given / "small.skin", image(L"Outdoor", {{176, 220, 0}}));
  // Cut off after 120 bytes, the file is no longer a match, and it is skipped without ending the
  // search.
  write(given / "truncated.skin", std::vector<std::uint8_t>(outdoor.begin(), outdoor.begin() + 120));
  // The skin is found inside the archive, behind an entry that is no skin; the listed path is the
  // archive's.
  write(given / "zipped.skin", skinc::write_stored_zip({{"readme.txt", {'h', 'i'}}, {"inner.skin", outdoor}}));
  write(given / "sub" / "c.SKIN", outdoor);
  write(given / "sub" / "deep" / "b.skin", outdoor);
  write(given / "sub" / "deep" / "wrong.skin", image(L"Indoor", {}));
  write(windows / "w.skin", outdoor);
  write(windows / "wrong.skin", image(L"Indoor", {}));
  // Not listed: the Windows folder itself is not searched in depth, and the entry below that names
  // this folder does so under the value name Folder, which the finder does not read.
  write(windows / "sub" / "ws.skin", outdoor);
  write(windows / "pack" / "x" / "y" / "p.skin", outdoor);

  register_folder(L"Again", given.wstring() + L"/sub");
  ASSERT_TRUE(os::registry_write_string(key + L"\\NoDefault", L"Folder", windows.wstring() + L"/sub"));
  // Through this entry the finder does go deeper, down to pack/x/y/p.skin.
  register_folder(L"Pack", L"%windows%/pack");

  const SkinFinder finder(given.wstring(), L"Outdoor", {240, 320}, key);
  EXPECT_EQ(listed(finder), (std::vector<std::wstring>{
                                L"given/a.skin", L"given/any.skin", L"given/zipped.skin", L"given/sub/c.SKIN",
                                L"given/sub/deep/b.skin", L"data/montaro/w.skin",
                                // given/sub, registered too, adds nothing a second time
                                L"data/montaro/pack/x/y/p.skin"}));
  ASSERT_FALSE(finder.skins.empty());
  // The first field is the file name without its extension, the last the skin name that was
  // searched for.
  EXPECT_EQ(finder.skins.front(), (SkinFinder::SkinDesc{L"a", given.wstring() + L"/a.skin", L"Outdoor"}));
  EXPECT_EQ(finder.skins[3].name, L"c");
}

TEST_F(SkinFinderTest, ANameThatIsNoFolderIsOneCandidateFile) {
  write(given / "a.skin", outdoor);
  write(given / "other.skin", image(L"Indoor", {}));
  struct Case {
    std::wstring folder;
    std::vector<std::wstring> listed;
  } cases[] = {
      {given.wstring() + L"/a.skin", {L"given/a.skin"}},
      {given.wstring() + L"/other.skin", {}},
      {given.wstring() + L"/missing", {}},
  };
  for (const Case& c : cases) {
    // Nothing is registered in this test, so the one file is the only candidate. Naming a file
    // directly does not spare it the header check: other.skin is Indoor and is left out.
    const SkinFinder finder(c.folder, L"Outdoor", {240, 320}, key);
    EXPECT_EQ(listed(finder), c.listed) << fs::path(c.folder);
  }
}

TEST_F(SkinFinderTest, TheGivenFolderMayBeginWithAMacro) {
  write(windows / "Skins" / "deep" / "a.skin", outdoor);
  // The macro is replaced and the backslash turned into a slash. The skin states only 240 x 320
  // and is still taken for 480 x 640, twice that size in both directions.
  const SkinFinder finder(L"%windows%\\Skins", L"Outdoor", {480, 640}, key);
  EXPECT_EQ(finder.folder(), windows.wstring() + L"/Skins");
  EXPECT_EQ(listed(finder), std::vector<std::wstring>{L"data/montaro/Skins/deep/a.skin"});
}

TEST_F(SkinFinderTest, AScreenOfNoSizeTakesEveryResolution) {
  write(given / "a.skin", image(L"Outdoor", {{176, 220, 0}}));
  EXPECT_EQ(listed(SkinFinder(given.wstring(), L"Outdoor", {0, 0}, key)), std::vector<std::wstring>{L"given/a.skin"});
  // The same file: 176 x 220 does not fit 240 x 320, so the result above comes from the zero size.
  EXPECT_TRUE(SkinFinder(given.wstring(), L"Outdoor", {240, 320}, key).skins.empty());
}

TEST_F(SkinFinderTest, NeitherAnEmptyNameNorTheRootIsSearched) {
  // The current folder holds a skin that a search of "" or "." would find, and a walk from the
  // root would find it too.
  write(dir / "cwd" / "here.skin", outdoor);
  register_folder(L"Empty", L"");
  register_folder(L"Root", L"\\");
  in_folder(dir / "cwd", [&] {
    EXPECT_TRUE(SkinFinder(L"", L"Outdoor", {240, 320}, key).skins.empty());
    // The key does not exist, so the given root is tested apart from the registered folders, and a
    // missing key counts as no folders.
    EXPECT_TRUE(SkinFinder(L"/", L"Outdoor", {240, 320}, L"HKEY_LOCAL_MACHINE\\Missing").skins.empty());
  });
}

TEST_F(SkinFinderTest, SkinsOfTheProgramFolderAndOfAStorageCardAreEachListedOnce) {
  // %app_path% becomes the folder of this path, here program below the temporary folder.
  ScopedEnv module("MONTARO_MODULE_PATH", (dir / "program" / "montaro").string());
  ScopedEnv user("USER", "montaro-test-user-without-media");
  ScopedEnv cards("MONTARO_STORAGE_CARDS", (dir / "Storage Card").string());
  write(dir / "program" / "skins" / "main" / "main.skin", outdoor);
  write(dir / "Storage Card" / "Montaro" / "Skins" / "night.skin", outdoor);
  const std::wstring card = os::storage_card_root(L"Storage Card");
  ASSERT_FALSE(card.empty());
  // A package on the card registers its folder; another registers a folder of the program's own.
  register_folder(L"CardPack", card + L"/Montaro/Skins");
  register_folder(L"Main", L"%app_path%/skins/main");
  // The same folder with a slash at the end; it must not be listed again.
  register_folder(L"MainAgain", L"%app_path%/skins/main/");

  const SkinFinder finder(L"%app_path%/skins", L"Outdoor", {0, 0}, key);
  EXPECT_EQ(listed(finder), (std::vector<std::wstring>{L"program/skins/main/main.skin",
                                                       L"Storage Card/Montaro/Skins/night.skin"}));
}

TEST_F(SkinFinderTest, ALinkBackUpTheTreeEndsTheWalk) {
  write(given / "sub" / "a.skin", outdoor);
  // Through the link a.skin is also sub/loop/sub/a.skin, and so on without end. The walk has to
  // stop and list the file once.
  fs::create_directory_symlink(given, given / "sub" / "loop");
  const SkinFinder finder(given.wstring(), L"Outdoor", {240, 320}, key);
  EXPECT_EQ(listed(finder), std::vector<std::wstring>{L"given/sub/a.skin"});
}

}  // namespace
