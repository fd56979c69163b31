// skin-view: its command line, snapshots of the test skin's forms against golden images, and the
// fatal report for a form the skin lacks. The tool runs as a child process, as skin authors run it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "tests/support/Golden.h"
#include "tests/support/SkinSources.h"
#include "tests/support/TempDir.h"
#include "tools/skin-view/SkinView.h"

extern char** environ;

namespace montaro::testing {
namespace {

struct ToolRun {
  int status = -1;
  std::string errors;
};

// Runs skin-view with the arguments; standard error is kept.
ToolRun run_tool(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string errors_path = (dir.path() / "stderr.txt").string();
  std::vector<std::string> argv_text{SKIN_VIEW_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, SKIN_VIEW_PATH, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errors_path);
  run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

platform::gfx::Surface read_png(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::image::DecodeOptions options;
  options.keep_alpha = true;
  platform::image::Decoded d = platform::image::decode(bytes, options);
  EXPECT_TRUE(d.ok()) << path << ": " << d.error;
  return std::move(d.picture);
}

TEST(SkinView, SnapshotsOfTheTestSkinsFormsMatchTheirGoldens) {
  struct Case {
    const char* form;
    std::vector<std::string> options;
    const char* golden;
  };
  const Case cases[] = {
      {"Main", {}, "main-pocketpc.png"},
      {"Main", {"--device", "smartphone", "--screen", "240x320"}, "main-smartphone.png"},
      {"Main", {"--screen", "320x240"}, "main-landscape.png"},
      {"SettingsForm", {}, "settings-pocketpc.png"},
      {"PageAbout", {"--device", "smartphone", "--screen", "240x320"}, "about-smartphone.png"},
      // Every kind of button with a menu bar: on a Pocket PC the OK button is the left soft key and
      // Cancel joins the right key's menu; on a Smartphone the plain buttons join that menu too.
      {"Buttons", {}, "buttons-pocketpc.png"},
      {"Buttons", {"--device", "smartphone", "--screen", "240x320"}, "buttons-smartphone.png"},
      // An LCD text, an arrow, progress bars in two orientations and a multistate button.
      {"Widgets", {}, "widgets-pocketpc.png"},
      {"Widgets", {"--device", "smartphone", "--screen", "240x320"}, "widgets-smartphone.png"},
      // Text frames wrapped, cut with an ellipsis and aligned, on both device kinds.
      {"Frames", {}, "frames-pocketpc.png"},
      {"Frames", {"--device", "smartphone", "--screen", "240x320"}, "frames-smartphone.png"},
      // Edit fields (focused with its caret, read-only, disabled, overflowing) beside text frames.
      {"Edits", {}, "edits-pocketpc.png"},
      {"Edits", {"--device", "smartphone", "--screen", "240x320"}, "edits-smartphone.png"},
  };
  TempDir dir;
  const std::string skin = (test_skins_dir() / "test.skin").string();
  for (const auto& c : cases) {
    const std::filesystem::path out = dir.path() / c.golden;
    std::vector<std::string> args{skin, c.form, "--png", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = run_tool(args, dir);
    ASSERT_EQ(run.status, 0) << c.golden << ": " << run.errors;
    EXPECT_TRUE(matches_golden(read_png(out), std::string("tests/tools/golden/skin-view/") + c.golden));
  }
}

// The program's dialog skin: the settings dialog's General page with the settings tree bound to the
// schema and the default values beside the skin, on both device kinds.
TEST(SkinView, TheSettingsTreePageMatchesItsGoldens) {
  struct Case {
    std::vector<std::string> options;
    const char* golden;
  };
  const Case cases[] = {
      {{}, "settings-tree-pocketpc.png"},
      {{"--device", "smartphone"}, "settings-tree-smartphone.png"},
  };
  TempDir dir;
  const std::string skin = (std::filesystem::path(MONTARO_BINARY_DIR) / "program/skins/settings/settings.skin").string();
  for (const auto& c : cases) {
    const std::filesystem::path out = dir.path() / c.golden;
    std::vector<std::string> args{skin, "PageGeneral", "--png", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = run_tool(args, dir);
    ASSERT_EQ(run.status, 0) << c.golden << ": " << run.errors;
    EXPECT_TRUE(matches_golden(read_png(out), std::string("tests/tools/golden/skin-view/") + c.golden));
  }
}

TEST(SkinView, AFormTheSkinLacksEndsThroughTheFatalReport) {
  TempDir dir;
  const ToolRun run = run_tool({(test_skins_dir() / "test.skin").string(), "Nowhere", "--png",
                            (dir.path() / "x.png").string()},
                           dir);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("Gluck: Nowhere @ find_in_tree_with_exception2"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

TEST(SkinView, ASkinThatCannotBeReadIsAnError) {
  TempDir dir;
  const ToolRun run = run_tool({(dir.path() / "none.skin").string(), "Main", "--png", (dir.path() / "x.png").string()}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot use the skin"), std::string::npos) << run.errors;
}

TEST(SkinView, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {{"a.skin", "Main"}, true, ""},
      {{"a.skin", "Main", "--device", "smartphone", "--screen", "176x220", "--png", "o.png"}, true, ""},
      {{"a.skin"}, false, "expected SKIN and FORM"},
      {{"a.skin", "Main", "extra"}, false, "expected SKIN and FORM"},
      {{"a.skin", "Main", "--device", "tablet"}, false, "unknown device tablet"},
      {{"a.skin", "Main", "--screen", "big"}, false, "screen size must be WxH: big"},
      {{"a.skin", "Main", "--png"}, false, "--png needs a value"},
      {{"a.skin", "Main", "--zoom", "2"}, false, "unknown option --zoom"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = skinview::parse_arguments(c.args, error);
    EXPECT_EQ(options.has_value(), c.ok) << c.error;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  const auto full = skinview::parse_arguments(
      {"a.skin", "Main", "--device", "smartphone", "--screen", "176x220", "--png", "o.png"}, error);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->skin, L"a.skin");
  EXPECT_EQ(full->form, L"Main");
  EXPECT_TRUE(full->smartphone);
  EXPECT_EQ(full->screen, (platform::gfx::Size{176, 220}));
  EXPECT_EQ(full->png, std::optional<std::wstring>(L"o.png"));
}

}  // namespace
}  // namespace montaro::testing
