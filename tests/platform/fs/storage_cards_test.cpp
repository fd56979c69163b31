/*
 * Checks how storage cards are found: from mount points in the user's media folders, and from
 * folders listed in MONTARO_STORAGE_CARDS. removable_mount_points is given its mount table as
 * text, so it can be tested without real devices, while storage_cards and storage_card_root depend
 * on USER and the variable, which the tests set first.
 */
#include "platform/fs/StorageCards.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using platform::fs::removable_mount_points;
using platform::fs::storage_card_root;
using platform::fs::storage_cards;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

TEST(StorageCards, MountPointsDirectlyUnderTheUsersMediaFolders) {
  // The second field is the mount point. Blanks separate the fields, so a blank inside a name is
  // written as octal \040 and a backslash as \134; both must be decoded.
  const std::string mounts =
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "/dev/sdb1 /media/anna/CARD vfat rw,nosuid 0 0\n"
      "/dev/sdc1 /media/anna/Storage\\040Card vfat rw 0 0\n"
      "/dev/sdd1 /run/media/anna/USB\\134STICK exfat rw 0 0\n"
      "/dev/sde1 /media/anna/CARD/inner vfat rw 0 0\n"          // not directly under
      "/dev/sdf1 /media/bert/OTHER vfat rw 0 0\n"               // another user's
      "/dev/sdg1 /media/anna vfat rw 0 0\n"                     // the user's folder itself
      "/dev/sdh1 /media/annabel/X vfat rw 0 0\n"                // a user whose name starts the same
      "/dev/sdb1 /media/anna/CARD vfat rw,nosuid 0 0\n"         // listed twice
      "tmpfs /run/media/anna/RAM tmpfs rw 0 0";                 // last line without a line end
  // Results keep the order of the table, with the repeated CARD line dropped.
  const std::vector<std::string> expected = {"/media/anna/CARD", "/media/anna/Storage Card",
                                             "/run/media/anna/USB\\STICK", "/run/media/anna/RAM"};
  EXPECT_EQ(removable_mount_points(mounts, "anna"), expected);
  EXPECT_TRUE(removable_mount_points(mounts, "").empty());
  // A user name becomes part of a path, so one that contains a slash is refused before it can lead
  // to another folder.
  EXPECT_TRUE(removable_mount_points(mounts, "../anna").empty());
  EXPECT_TRUE(removable_mount_points("garbage\n\n \\\n", "anna").empty());
}

TEST(StorageCards, FoldersFromTheEnvironmentAreCardsNamedAfterTheirFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "one" / "Storage Card");
  std::filesystem::create_directories(dir / "two" / "Storage Card");  // same name as a card before it
  std::filesystem::create_directories(dir / "SD");
  // Six entries separated by colons, of which two survive: the empty, relative and missing ones
  // are skipped, and the second "Storage Card" gives way to the first, as a name must identify one
  // card.
  const std::string list = dir.str() + "/one/Storage Card/::relative/card:" + dir.str() + "/missing:" + dir.str() +
                           "/two/Storage Card:" + dir.str() + "/SD";
  // A user without media folders keeps cards that are really mounted on the machine out of the
  // count.
  ScopedEnv user("USER", "montaro-test-user-without-media");
  ScopedEnv cards("MONTARO_STORAGE_CARDS", list);

  const auto found = storage_cards();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, L"Storage Card");
  // The trailing slash given in the list is gone from the root.
  EXPECT_EQ(found[0].root, (dir / "one" / "Storage Card").wstring());
  EXPECT_EQ(found[1].name, L"SD");
  EXPECT_EQ(found[1].root, (dir / "SD").wstring());

  EXPECT_EQ(storage_card_root(L"Storage Card"), (dir / "one" / "Storage Card").wstring());
  EXPECT_EQ(storage_card_root(L"SD"), (dir / "SD").wstring());
  // Names are matched with regard to case, and an unknown or empty name yields an empty root.
  EXPECT_EQ(storage_card_root(L"sd"), L"");
  EXPECT_EQ(storage_card_root(L"missing"), L"");
  EXPECT_EQ(storage_card_root(L""), L"");
}

TEST(StorageCards, NoCardsWithoutMediaOrVariable) {
  ScopedEnv user("USER", "montaro-test-user-without-media");
  ScopedEnv cards("MONTARO_STORAGE_CARDS", "");
  EXPECT_TRUE(storage_cards().empty());
}
