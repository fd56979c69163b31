// picture-split: a rendered picture becomes the skin's colour file and, where it is not opaque,
// its alpha map; an opaque one gets no alpha map and loses a stale one.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace img = platform::image;

// The temporary stream closes at the end of the statement, so the whole file is on disk before the
// tool is started on it.
void write_png(const fs::path& path, const gfx::Surface& s) {
  const std::vector<std::uint8_t> bytes = img::encode_png(s, true);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Decodes with the default options, so the expected pixels below have a zero top byte. A failed
// decode is recorded without ending the test, because a fatal assertion cannot be used in a
// function that returns a value.
gfx::Surface read_picture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  img::Decoded d = img::decode(bytes);
  EXPECT_TRUE(d.ok()) << path << ": " << d.error;
  return std::move(d.picture);
}

// Gives the tool's exit status, or -1 when it did not start or ended by a signal, so 0 means it
// ran to a normal end.
int split(const TempDir& dir, const std::string& in, const std::string& out) {
  return run_tool_in(PICTURE_SPLIT_TOOL, {(dir.path() / in).string(), (dir.path() / out).string()}, dir.path()).status;
}

TEST(PictureSplit, ColoursAndOpacityGoToTwoFiles) {
  TempDir dir;
  gfx::Surface picture(3, 1);
  picture.at(0, 0) = 0xFF102030u;  // opaque
  picture.at(1, 0) = 0x80405060u;  // half
  picture.at(2, 0) = 0x00000000u;  // transparent
  write_png(dir.path() / "needle.png", picture);
  ASSERT_EQ(split(dir, "needle.png", "needle.bmp"), 0);
  const gfx::Surface colours = read_picture(dir.path() / "needle.bmp");
  // Only needle.bmp was named to the tool; it forms the map's name itself by adding _8 before the
  // extension.
  const gfx::Surface alpha = read_picture(dir.path() / "needle_8.bmp");
  ASSERT_EQ(colours.width(), 3);
  ASSERT_EQ(alpha.width(), 3);
  EXPECT_EQ(colours.at(0, 0), 0x102030u);
  EXPECT_EQ(colours.at(1, 0), 0x405060u);
  // The map holds opacity as grey, the alpha byte repeated in each channel: 0x80 of 0x80405060
  // becomes 0x808080.
  EXPECT_EQ(alpha.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(alpha.at(1, 0), 0x808080u);
  EXPECT_EQ(alpha.at(2, 0), 0x000000u);
}

TEST(PictureSplit, AnOpaquePictureHasNoAlphaMapAndLosesAStaleOne) {
  TempDir dir;
  write_png(dir.path() / "ground.png", gfx::Surface(2, 2, 0xFFF4F4EFu));
  // Planted under the name the map of ground.bmp would have; without it the last check would pass
  // even if the tool removed nothing.
  std::ofstream(dir.path() / "ground_8.bmp") << "left from an earlier picture";
  ASSERT_EQ(split(dir, "ground.png", "ground.bmp"), 0);
  EXPECT_EQ(read_picture(dir.path() / "ground.bmp").at(1, 1), 0xF4F4EFu);
  EXPECT_FALSE(fs::exists(dir.path() / "ground_8.bmp"));
}

}  // namespace
}  // namespace montaro::testing
