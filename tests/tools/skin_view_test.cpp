// skin-view: its command line, snapshots of the test skin's forms against golden images, and the
// fatal report for a form the skin lacks. The tool runs as a child process, as skin authors run it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "tests/support/Golden.h"
#include "tests/support/SkinSources.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/ui/FormTesting.h"
#include "tools/skin-view/SampleItems.h"
#include "tools/skinc/Lint.h"
#include "tools/skin-view/SkinView.h"
#include "ui/Device.h"
#include "ui/widgets/List.h"
#include "ui/widgets/ListControls.h"
#include "ui/widgets/Tree.h"

extern char** environ;

namespace montaro::testing {
namespace {

struct ToolRun {
  int status = -1;
  std::string errors;
};

// Runs skin-view with the arguments; standard error is kept.
ToolRun run_tool(const std::vector<std::string>& args, const TempDir& dir) {
  const ToolOutput run = run_tool_in(SKIN_VIEW_PATH, args, dir.path());
  return ToolRun{run.status, run.err};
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
      // The main form in the work area, titled with its name; on a Smartphone its buttons are
      // the right soft key's menu; the landscape variant on a 320 x 240 touch screen.
      {"Main", {}, "main-pocketpc.png"},
      {"Main", {"--device", "smartphone", "--screen", "240x320"}, "main-smartphone.png"},
      {"Main", {"--screen", "320x240"}, "main-landscape.png"},
      // The settings form: a tab control with its pages from templates, the first page shown; and
      // the about page alone.
      {"SettingsForm", {}, "settings-pocketpc.png"},
      {"PageAbout", {"--device", "smartphone", "--screen", "240x320"}, "about-smartphone.png"},
      // Every kind of button with a menu bar: on a Pocket PC the OK button is the left soft key and
      // Cancel joins the right key's menu; on a Smartphone the plain buttons join that menu too.
      {"Buttons", {}, "buttons-pocketpc.png"},
      {"Buttons", {"--device", "smartphone", "--screen", "240x320"}, "buttons-smartphone.png"},
      // An LCD text readable at this size, an arrow, progress bars in two orientations and a
      // labelled multistate button (on a Smartphone too, as a display of a mode).
      {"Widgets", {}, "widgets-pocketpc.png"},
      {"Widgets", {"--device", "smartphone", "--screen", "240x320"}, "widgets-smartphone.png"},
      // Text frames wrapped, cut with an ellipsis and aligned, on both device kinds.
      {"Frames", {}, "frames-pocketpc.png"},
      {"Frames", {"--device", "smartphone", "--screen", "240x320"}, "frames-smartphone.png"},
      // Edit fields (focused with its caret, read-only, disabled, overflowing) beside text frames, a
      // panel holding a frame and an edit from its template form, and a vertical scroll bar.
      {"Edits", {}, "edits-pocketpc.png"},
      {"Edits", {"--device", "smartphone", "--screen", "240x320"}, "edits-smartphone.png"},
      // A string list and a tree filled with the tool's sample items (a selected line; every branch
      // picture), a combo box and a tab control, whose headers a Smartphone leaves to its menu.
      {"Lists", {}, "lists-pocketpc.png"},
      {"Lists", {"--device", "smartphone", "--screen", "240x320"}, "lists-smartphone.png"},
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

// The sample items go only where the skin's controls have none, also inside tab pages.
class SampleItemsTest : public FormTest {};

TEST_F(SampleItemsTest, EmptyListsAndTreesGetTheSamplesOthersKeepTheirItems) {
  skinner::register_list_controls();
  use_skin(R"(
<skin name="Samples">
  <resolution width="240" height="320"/>
  <form name="F">
    <pair key="Size" x="200" y="200"/>
    <control name="full" type="ListString"/>
    <control name="empty" type="ListString"/>
    <control name="tabs" type="Tab"><string key="FormTemplate">TabPages</string></control>
  </form>
  <form name="TabPages">
    <control name="page" type="TabPage"><string key="FormTemplate">PageTree</string></control>
  </form>
  <form name="PageTree">
    <control name="tree" type="Tree"/>
  </form>
</skin>
)");
  skinner::Form form(nullptr, *properties, L"F", nullptr);
  form.load();
  auto& full = dynamic_cast<skinner::ControlListStringSelectionStrategySingleRow&>(*form.find_control(L"full"));
  auto& empty = dynamic_cast<skinner::ControlListStringSelectionStrategySingleRow&>(*form.find_control(L"empty"));
  full.items = {L"mine"};
  skinner::Control* page = dynamic_cast<skinner::ControlPanel&>(*form.find_control(L"tabs")).inner().find_control(L"page");
  ASSERT_NE(page, nullptr);
  auto* tree = dynamic_cast<skinner::ControlTree*>(page->get_container()->find_control(L"tree"));
  ASSERT_NE(tree, nullptr);

  skinview::fill_sample_items(form);
  EXPECT_EQ(full.items, std::vector<std::wstring>{L"mine"});
  EXPECT_EQ(full.get_selected(), -1);
  EXPECT_EQ(empty.items, skinview::sample_list_lines());
  EXPECT_EQ(empty.get_selected(), 1);
  // Two expanded top nodes: the first with a leaf and a collapsed branch, the second with a leaf.
  EXPECT_EQ(tree->row_count(), 5);
  std::vector<skinner::TreeBranchCell> cells;
  for (std::int32_t row = 0; row < tree->row_count(); ++row)
    for (const auto& c : skinner::tree_branch_cells(*tree->node_at_row(row))) cells.push_back(c);
  for (auto picture : {skinner::TreeBranchPicture::Cross, skinner::TreeBranchPicture::Branch,
                       skinner::TreeBranchPicture::Line, skinner::TreeBranchPicture::Space,
                       skinner::TreeBranchPicture::Opened, skinner::TreeBranchPicture::Closed})
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const auto& c) { return c.picture == picture; }))
        << static_cast<int>(picture);

  skinview::fill_sample_items(form);  // filled once only
  EXPECT_EQ(tree->row_count(), 5);
  // A window opened after the fill loads the form again; the samples stay.
  form.load();
  EXPECT_EQ(empty.items, skinview::sample_list_lines());
  EXPECT_EQ(tree->row_count(), 5);
}

// One snapshot of a form of the program's dialog skin for each set of options, against its golden.
struct DialogSnapshot {
  std::vector<std::string> options;
  const char* golden;
};

void expect_dialog_snapshots(const std::string& form, const std::vector<DialogSnapshot>& cases) {
  TempDir dir;
  const std::string skin = (std::filesystem::path(MONTARO_BINARY_DIR) / "program/skins/settings/settings.skin").string();
  for (const auto& c : cases) {
    const std::filesystem::path out = dir.path() / c.golden;
    std::vector<std::string> args{skin, form, "--png", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = run_tool(args, dir);
    ASSERT_EQ(run.status, 0) << c.golden << ": " << run.errors;
    EXPECT_TRUE(matches_golden(read_png(out), std::string("tests/tools/golden/skin-view/") + c.golden));
  }
}

// The program's dialog skin: the settings dialog's General page with the settings tree bound to the
// schema and the default values beside the skin, on both device kinds.
TEST(SkinView, TheSettingsTreePageMatchesItsGoldens) {
  expect_dialog_snapshots("PageGeneral", {
                                             {{}, "settings-tree-pocketpc.png"},
                                             {{"--device", "smartphone"}, "settings-tree-smartphone.png"},
                                         });
}

// The receiver scanner on the touch screens of a Pocket PC and the keys-only screens of a
// Smartphone (where Scan, Stop and OK are soft keys, so the list takes their place), each way up.
// The sky view is the program's own widget and not drawn here.
TEST(SkinView, TheReceiverScannerMatchesItsGoldens) {
  expect_dialog_snapshots("GPSSettings", {
                                             {{"--screen", "240x320"}, "gps-settings-240x320.png"},
                                             {{"--screen", "320x240"}, "gps-settings-320x240.png"},
                                             {{"--device", "smartphone", "--screen", "176x220"}, "gps-settings-176x220.png"},
                                             {{"--device", "smartphone", "--screen", "220x176"}, "gps-settings-220x176.png"},
                                         });
}

TEST(SkinView, AFormTheSkinLacksEndsThroughTheFatalReport) {
  TempDir dir;
  const ToolRun run = run_tool({(test_skins_dir() / "test.skin").string(), "Nowhere", "--png",
                            (dir.path() / "x.png").string()},
                           dir);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("Gluck: no form Nowhere in the skin "), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

// A compiled skin away from its pictures: each missing picture is said once, drawn as nothing, and
// the snapshot is written (the program's message box would wait for a tap that never comes).
TEST(SkinView, MissingPicturesAreSaidOnceAndDrawnAsNothing) {
  TempDir dir;
  std::filesystem::copy_file(test_skins_dir() / "test.skin", dir.path() / "alone.skin");
  const std::filesystem::path out = dir.path() / "alone.png";
  const ToolRun run = run_tool({(dir.path() / "alone.skin").string(), "Main", "--png", out.string()}, dir);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(std::filesystem::exists(out));
  const std::string line = "skin-view: picture: cannot load button.bmp of " + (dir.path() / "alone.skin").string() +
                           ": no such file\n";
  const std::size_t at = run.errors.find(line);
  EXPECT_NE(at, std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find(line, at + 1), std::string::npos) << "said once:\n" << run.errors;
  // Only warnings: no trace of the texts and bitmaps the UI log records.
  EXPECT_EQ(run.errors.find("Text="), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("bmp: Width="), std::string::npos) << run.errors;
}

TEST(SkinView, AGoodRunSaysNothingAndAWindowNeedsADisplay) {
  TempDir dir;
  const std::string skin = (test_skins_dir() / "test.skin").string();
  const ToolRun quiet = run_tool({skin, "Main", "--png", (dir.path() / "q.png").string()}, dir);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors, "");

  ScopedEnv no_x("DISPLAY", "");
  ScopedEnv no_wayland("WAYLAND_DISPLAY", "");
  const ToolRun window = run_tool({skin, "Main"}, dir);
  EXPECT_EQ(window.status, 1);
  EXPECT_NE(window.errors.find("skin-view: no display to open a window on"), std::string::npos) << window.errors;
}

// The work area that skin-view and the program place forms in is the one lint measures forms
// against: a touch screen less its two bars, a Smartphone's by its width.
TEST(SkinView, LintMeasuresFormsInTheWorkAreaOfTheRunningDevice) {
  struct Case {
    pw::Config config;
    platform::gfx::Size expected;
  };
  const Case cases[] = {
      {pw::Config::pocket_pc().with_screen(320, 240), {320, 188}},
      {pw::Config::pocket_pc(), {240, 268}},
      {pw::Config::pocket_pc().with_screen(480, 640), {480, 536}},
      {pw::Config::smartphone(), {176, 180}},
      {pw::Config::smartphone().with_screen(240, 320), {240, 266}},
  };
  for (const Case& c : cases) {
    skinner::forget_device_kind();
    pw::TestDriver driver(c.config);
    const skinner::WorkArea area = skinner::get_work_area(true);
    const platform::gfx::Size running{area.size.x, area.size.y};
    EXPECT_EQ(running, c.expected) << c.config.screen.width << "x" << c.config.screen.height;
    EXPECT_EQ(skinc::work_area(c.config.screen, c.config.is_smartphone()), running);
  }
  skinner::forget_device_kind();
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
      {{"a.skin", "Main", "--screen", "big"}, false, "screen size must be WxH, each side 64 to 4096 pixels: big"},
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
