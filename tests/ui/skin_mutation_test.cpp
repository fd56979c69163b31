// Damaged copies of the compiled test skin: random byte changes, lying links and lengths, cut-off
// files. Each is either refused with a logged message or, when it still passes the check, used by
// every lookup without harm (run under the sanitizers in CI).
#include <random>

#include <gtest/gtest.h>

#include "tests/support/SkinExercise.h"
#include "tests/support/SkinFakes.h"
#include "tests/support/SkinSources.h"

namespace {

using montaro::testing::FakeSkinHost;

TEST(SkinMutation, DamagedSkinsAreRefusedOrSafe) {
  const std::vector<std::uint8_t> original =
      montaro::testing::read_test_file(montaro::testing::test_skins_dir() / "test.skin");
  ASSERT_GT(original.size(), 1000u);
  std::mt19937 random(20240611);
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

  int refused = 0;
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = original;
    const int changes = 1 + static_cast<int>(below(3));
    for (int k = 0; k < changes && !bytes.empty(); ++k) {
      const std::size_t word = below(bytes.size() / 4) * 4;
      switch (below(4)) {
        case 0: bytes[below(bytes.size())] ^= static_cast<std::uint8_t>(1u << below(8)); break;
        case 1: bytes.resize(below(bytes.size())); break;
        default: {
          // A link or length that lies: another place in the file, just past it, or anything.
          const std::uint32_t lies[] = {static_cast<std::uint32_t>(below(bytes.size())),
                                        static_cast<std::uint32_t>(bytes.size()), 0xFFFFFFFCu,
                                        static_cast<std::uint32_t>(random())};
          const std::uint32_t v = lies[below(4)];
          if (word + 4 <= bytes.size())
            for (int b = 0; b < 4; ++b) bytes[word + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
        }
      }
    }
    FakeSkinHost host;
    host.default_language = {{L"Speed", L"Tempo"}, {L"form.Main.btnStart.Text", L"Los"}, {L"kind.Frame.Text", L"-"}};
    host.language_files[L"more.lng"] = {{L"Start", L"Anfang"}};
    const auto skin = skinner::Properties::create_from_image(host, bytes, L"damaged.skin", {240, 320});
    if (!skin->has_skin()) {
      ++refused;
      ASSERT_EQ(host.lines_starting(L"Error: skin [damaged.skin]: ").size(), 1u) << "round " << round;
      continue;
    }
    ++loaded;
    montaro::testing::exercise_skin(*skin);
    EXPECT_TRUE(skin->load_language(L"more.lng"));
    montaro::testing::exercise_skin(*skin);
  }
  // Both outcomes occur, so the rounds exercise the check and the lookups alike.
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

}  // namespace
