#include "maps/IconsCollection.h"

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "platform/text/Text.h"
#include "tests/maps/LogRecorder.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using montaro::testing::LogRecorder;
using montaro::testing::TempDir;
using montaro::testing::write_file;

namespace {

std::wstring wide(const std::filesystem::path& p) { return platform::text::from_utf8(p.string()); }

// A picture file of that size (PNG content under whatever name: the loader goes by content).
void picture(const std::filesystem::path& path, int w, int h) {
  const std::vector<std::uint8_t> png = platform::image::encode_png(platform::gfx::Surface(w, h, 0x00336699));
  write_file(path, std::string(png.begin(), png.end()));
}

std::vector<std::wstring> keys(const IconsCollection& icons) {
  std::vector<std::wstring> out;
  for (const auto& [key, ref] : icons.icons()) out.push_back(key);
  return out;
}

bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

}  // namespace

TEST(IconsCollection, PlainPicturesSheetsAndCompanions) {
  TempDir dir;
  picture(dir / "pin.bmp", 12, 20);
  picture(dir / "pin_1.bmp", 12, 20);     // the mask of pin, no key of its own
  picture(dir / "flag_8.bmp", 4, 4);      // an alpha map whose picture is missing
  picture(dir / "16 16 pins.bmp", 48, 32);
  picture(dir / "16x16 pins.bmp", 48, 32);  // no second integer follows the first: not a sheet
  picture(dir / "16-16 pins.bmp", 48, 32);  // width 16, height -16: nothing
  picture(dir / "0 16 zero.bmp", 48, 32);   // a cell width of 0 divides nothing
  picture(dir / "40 40 small.bmp", 39, 80);  // narrower than one cell
  write_file(dir / "broken.bmp", "not a picture");
  std::filesystem::create_directory(dir / "sub.bmp");  // folders are not read
  picture(dir / "sub.bmp" / "inner.bmp", 4, 4);

  LogRecorder log;
  IconsCollection icons(wide(dir.path()));
  EXPECT_EQ(IconsCollection::instance(), &icons);
  EXPECT_EQ(keys(icons), (std::vector<std::wstring>{L"16 16 pins 0 0", L"16 16 pins 0 1", L"16 16 pins 1 0",
                                                     L"16 16 pins 1 1", L"16 16 pins 2 0", L"16 16 pins 2 1",
                                                     L"16x16 pins", L"pin"}));

  const skinner::ImageRef* pin = icons.find(L"pin");
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->size(), (skinner::Point{12, 20}));
  ASSERT_NE(pin->get_image(), nullptr);
  EXPECT_NE(pin->get_image()->mask(), nullptr);

  // A cell is its own rectangle of the one shared picture.
  const skinner::ImageRef* cell = icons.find(L"16 16 pins 1 0");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->points().p1, (skinner::Point{16, 0}));
  EXPECT_EQ(cell->points().p4, (skinner::Point{32, 16}));
  EXPECT_EQ(cell->size(), (skinner::Point{16, 16}));
  EXPECT_EQ(icons.find(L"16 16 pins 2 1")->points().p1, (skinner::Point{32, 16}));
  EXPECT_EQ(cell->get_image(), icons.find(L"16 16 pins 0 1")->get_image());

  // Without "default" an unknown name finds nothing.
  EXPECT_EQ(icons.find(L"car"), nullptr);

  // Start-up lines: the two around the search, one per file, the last after them.
  EXPECT_TRUE(log.contains(L" IconsCollection::IconsCollection 1\n"));
  EXPECT_TRUE(log.contains(L" IconsCollection::IconsCollection {" + wide(dir / "pin_1.bmp") + L"}\n"));
  EXPECT_TRUE(log.contains(L" IconsCollection::IconsCollection 3\n"));
}

TEST(IconsCollection, UnknownNamesFallBackToDefault) {
  TempDir dir;
  picture(dir / "default.bmp", 8, 8);
  picture(dir / "car.bmp", 10, 6);
  IconsCollection icons(wide(dir.path()));
  const skinner::ImageRef* fallback = icons.find(L"default");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(icons.find(L"nothing such"), fallback);
  EXPECT_EQ(icons.find(L"Car"), fallback);  // keys are exact
  EXPECT_NE(icons.find(L"car"), fallback);
}

// The program's own icons folder has the fallback picture, with its mask.
TEST(IconsCollection, TheProgramFolderHasTheDefaultIcon) {
  IconsCollection icons(wide(std::filesystem::path(MONTARO_BINARY_DIR) / "program" / "icons"));
  const skinner::ImageRef* fallback = icons.find(L"a name no icon has");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback, icons.find(L"default"));
  ASSERT_TRUE(fallback->get_image() && fallback->get_image()->is_loaded());
  EXPECT_EQ(fallback->size(), (skinner::Point{16, 16}));
  EXPECT_NE(fallback->get_image()->mask(), nullptr);
}

TEST(IconsCollection, MissingFolderGivesAnEmptyCollection) {
  TempDir dir;
  IconsCollection icons(wide(dir / "none"));
  EXPECT_TRUE(icons.icons().empty());
  EXPECT_EQ(icons.find(L"default"), nullptr);
}

// A sheet name of tiny cells on a large picture would make one key per pixel.
TEST(IconsCollection, SheetsOfTooManyCellsAreLeftOut) {
  TempDir dir;
  picture(dir / "1 1 dots.bmp", 300, 300);
  picture(dir / "2 2 fine.bmp", 300, 300);  // 22500 cells: still within the limit
  LogRecorder log;
  IconsCollection icons(wide(dir.path()));
  EXPECT_EQ(icons.find(L"1 1 dots 0 0"), nullptr);
  EXPECT_NE(icons.find(L"2 2 fine 149 149"), nullptr);
  EXPECT_EQ(icons.icons().size(), 22500u);
  EXPECT_TRUE(log.contains(L"left out"));
}

TEST(IconsCollection, IsASingleton) {
  TempDir dir;
  {
    IconsCollection icons(wide(dir.path()));
  }
  EXPECT_EQ(IconsCollection::instance(), nullptr);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::wstring folder = wide(dir.path());
  EXPECT_EXIT(
      {
        IconsCollection first(folder);
        IconsCollection second(folder);
      },
      failed, "Singleton is already instantiated @ Singleton::Singleton\\(\\)");
}
