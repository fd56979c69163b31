// The real montaro executable on the SDL2 backend under an X server of its own (Xvfb), beside a
// second copy run headless with MONTARO_SNAPSHOT: once both wait in the receiver form, the X
// screen equals the headless screen pixel for pixel, and SIGTERM ends both with exit 0. Then a
// user's short day through the X copy with real keys and clicks, its screens compared with those
// of the program run headless in the test over the same stored files.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Image.h"
#include "platform/text/Text.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "tests/app/AppDriver.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/support/Xvfb.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int screen_width = 240;
constexpr int screen_height = 320;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixels (0x00RRGGBB) of an X window dump in the 24-bit TrueColor layout Xvfb keeps its
// frame buffer in (-fbdir); nullopt while the file is missing or not of that layout.
std::optional<std::vector<std::uint32_t>> read_xwd(const fs::path& path, int& width, int& height) {
  const std::vector<std::uint8_t> b = read_bytes(path);
  const auto field = [&](std::size_t i) -> std::uint32_t {
    const std::size_t at = i * 4;
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
  };
  if (b.size() < 100) return std::nullopt;
  const std::uint32_t header = field(0), format = field(2), lsb_first = field(7) == 0, bits = field(11),
                      line = field(12), red = field(14), green = field(15), blue = field(16), colours = field(19);
  width = static_cast<int>(field(4));
  height = static_cast<int>(field(5));
  const std::size_t start = std::size_t(header) + std::size_t(colours) * 12;
  if (format != 2 || bits != 32 || red != 0xFF0000u || green != 0xFF00u || blue != 0xFFu || width <= 0 ||
      height <= 0 || b.size() < start + std::size_t(line) * std::size_t(height))
    return std::nullopt;
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &b[start + std::size_t(y) * line + std::size_t(x) * 4];
      const std::uint32_t v = lsb_first ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                        : std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
      pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v & 0xFFFFFFu;
    }
  return pixels;
}

// The pixels in which the X screen (Xvfb's frame buffer in `frame`) differs from the headless
// snapshot, both read afresh into `expected` and `x_screen`; -1 while either cannot be read whole.
int differing_pixels(const fs::path& snapshot, const fs::path& frame, std::vector<std::uint32_t>& expected,
                     std::vector<std::uint32_t>& x_screen) {
  const platform::image::Decoded png = platform::image::decode(read_bytes(snapshot));
  int width = 0, height = 0;
  const auto x = read_xwd(frame / "Xvfb_screen0", width, height);
  if (!png.ok() || !x || width != screen_width || height != screen_height || png.picture.width() != screen_width ||
      png.picture.height() != screen_height)
    return -1;
  expected.clear();
  for (int py = 0; py < screen_height; ++py)
    for (int px = 0; px < screen_width; ++px) expected.push_back(png.picture.at(px, py) & 0xFFFFFFu);
  x_screen = *x;
  int differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differing += expected[i] != x_screen[i];
  return differing;
}

// One copy of the program in a program folder and configuration of its own, the log on.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<std::pair<std::string, std::string>>& env)
      : m_config("XDG_CONFIG_HOME", (folder / "config").string()),
        m_runtime("XDG_RUNTIME_DIR", (folder / "run").string()),
        m_documents("XDG_DOCUMENTS_DIR", (folder / "documents").string()) {
    fs::create_directories(folder / "config" / "montaro");
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(folder / "config" / "montaro" / "registry.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n";
    for (const auto& [name, value] : env) m_env.push_back(std::make_unique<ScopedEnv>(name, value));
    start();
  }
  // Starts the program (again) in this folder; its environment must be the one in force.
  void start() { program.emplace(ChildProcess::must_start({MONTARO_PROGRAM})); }
  fs::path registry_file() const { return folder / "config" / "montaro" / "registry.reg"; }
  std::wstring log() const { return log_after(0); }
  // The log's length in octets, and its text after the first `octets` (a length it had before).
  std::uintmax_t log_octets() const {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(folder / "montaro.txt", ec);
    return ec ? 0 : n;
  }
  std::wstring log_after(std::uintmax_t octets) const {
    std::ifstream in(folder / "montaro.txt", std::ios::binary);
    const std::uintmax_t from = std::max<std::uintmax_t>(octets, 2) & ~std::uintmax_t(1);  // after the byte-order mark
    in.seekg(static_cast<std::streamoff>(from));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::text::from_utf16le(text.substr(0, text.size() & ~std::size_t(1)));
  }

  ProgramFolder folder;
  std::optional<ChildProcess> program;

 private:
  ScopedEnv m_config;
  ScopedEnv m_runtime;
  ScopedEnv m_documents;
  std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// An X server of its own (its frame buffer is the screen as a file, without a pointer drawn into
// it), a headless copy that writes its snapshot and a copy on the X server, each with its own
// folders so that neither hands its start over to the other. The shown copy is made last: its
// folders are the ones in force for what the test starts next.
struct TwoCopies {
  bool start() {
    if (!server.start(std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
                      {"-fbdir", frame.str(), "-nocursor"}))
      return false;
    const std::string screen = std::to_string(screen_width) + "x" + std::to_string(screen_height);
    headless = std::make_unique<ProgramRun>(std::vector<std::pair<std::string, std::string>>{
        {"MONTARO_DISPLAY", "headless"}, {"MONTARO_SCREEN", screen}, {"MONTARO_ZOOM", "1"},
        {"MONTARO_SNAPSHOT", snapshot().string()}});
    // The X client libraries SDL loads keep allocations the leak checker of a sanitizer build cannot
    // attribute (as in the SDL backend's own test); the program's code is leak-checked headless.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string no_leak_check = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    shown = std::make_unique<ProgramRun>(std::vector<std::pair<std::string, std::string>>{
        {"MONTARO_DISPLAY", "sdl"}, {"MONTARO_SCREEN", screen}, {"MONTARO_ZOOM", "1"},
        {"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}, {"MONTARO_SNAPSHOT", ""},
        {"ASAN_OPTIONS", no_leak_check}});
    return true;
  }
  fs::path snapshot() const { return frame.path() / "headless.png"; }

  // Waits until both copies reached the receiver form and the X screen equals the headless
  // snapshot (until then the pictures may still differ); answers the pixels that differ at the
  // last comparison (-1: none compared).
  int same_screen_within(std::chrono::seconds patience, std::vector<std::uint32_t>& expected) {
    std::vector<std::uint32_t> x_screen;
    int differing = -1;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (headless->log().find(L" WinMain: 14\n") != std::wstring::npos &&
          shown->log().find(L" WinMain: 14\n") != std::wstring::npos) {
        differing = differing_pixels(snapshot(), frame.path(), expected, x_screen);
        if (differing == 0) break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return differing;
  }

  TempDir frame;
  Xvfb server;
  std::unique_ptr<ProgramRun> headless;
  std::unique_ptr<ProgramRun> shown;
};

TEST(XvfbRun, TheSdlWindowShowsWhatTheHeadlessSnapshotOfTheReceiverFormShows) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  TwoCopies copies;
  ASSERT_TRUE(copies.start()) << "Xvfb did not start";
  std::vector<std::uint32_t> expected;
  EXPECT_EQ(copies.same_screen_within(60s, expected), 0)
      << "pixels of the X screen that differ from the headless snapshot (-1: none compared)";
  EXPECT_NE(std::adjacent_find(expected.begin(), expected.end(), std::not_equal_to<>()), expected.end())
      << "the snapshot is one colour: no form was shown";

  for (ProgramRun* run : {copies.shown.get(), copies.headless.get()}) {
    ASSERT_EQ(::kill(run->program->pid(), SIGTERM), 0);
    EXPECT_EQ(run->program->wait(), 0);
    EXPECT_NE(run->log().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);
  }
}

bool within(std::chrono::seconds patience, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string file_text(const fs::path& path) {
  const std::vector<std::uint8_t> b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

// Input through the X server, as a user's keyboard and pointer give it (xdotool's test events).
class XInput {
 public:
  explicit XInput(const Xvfb& server) : m_display(server.display()) {}

  int run(std::vector<std::string> args) const {
    ScopedEnv display("DISPLAY", m_display);
    args.insert(args.begin(), "xdotool");
    ChildProcess xdotool = ChildProcess::must_start(args);
    return xdotool.wait();
  }
  void click(int x, int y) const {
    EXPECT_EQ(run({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> args{"key", "--delay", "40"};
    args.insert(args.end(), names.begin(), names.end());
    EXPECT_EQ(run(args), 0);
  }
  void type(const std::string& text) const { EXPECT_EQ(run({"type", "--delay", "40", text}), 0); }
  // A soft key ("F1" the left, "F2" the right) opens its menu; Down from no entry takes the first,
  // Up the last, and Return chooses.
  void choose(const std::string& soft_key, int downs) const {
    std::vector<std::string> names{soft_key};
    for (int i = 0; i < downs; ++i) names.push_back("Down");
    names.push_back("Return");
    keys(names);
  }
  void choose_last(const std::string& soft_key) const { keys({soft_key, "Up", "Return"}); }
  // Whether the program's window has the title: the caption of the form on top, set when the
  // form is first drawn (until then the window keeps the program's name).
  bool titled(const std::string& title) const { return run({"search", "--name", "^" + title + "$"}) == 0; }

 private:
  std::string m_display;
};

// Real input on the real clock: the receiver form under Xvfb equals the headless one; a click on
// "Scan" (xdotool, through the X server) finds the generated day that nmea-replay plays on a
// pseudo-terminal registered as COM3:, a click on "ok" takes it;
// the registry keeps it, and SIGTERM ends the program with exit 0.
TEST(XvfbRun, AReceiverFoundWithRealClicksIsKeptAndTheProgramEndsCleanly) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
  TwoCopies copies;
  ASSERT_TRUE(copies.start()) << "Xvfb did not start";
  ProgramRun& headless = *copies.headless;
  ProgramRun& shown = *copies.shown;
  Xvfb& server = copies.server;
  const ToolOutput day = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "1", "--duration", "30"}, copies.frame.path());
  ASSERT_EQ(day.status, 0) << day.err;
  const fs::path day_file = copies.frame.path() / "day.nmea";
  std::ofstream(day_file, std::ios::binary) << day.out;
  // The replay registers its port in the shown copy's registry (its XDG_CONFIG_HOME is in force).
  ChildProcess replay = ChildProcess::must_start({NMEA_REPLAY_TOOL, "--port", "COM3:", "--speed", "0", day_file.string()});
  ASSERT_TRUE(replay.read_line(20000)) << "nmea-replay never reported its port";

  // The first screen, the receiver form, is the same on both.
  std::vector<std::uint32_t> expected;
  EXPECT_EQ(copies.same_screen_within(60s, expected), 0)
      << "the X screen never equalled the headless snapshot of the receiver form";
  ASSERT_EQ(::kill(headless.program->pid(), SIGTERM), 0);
  EXPECT_EQ(headless.program->wait(), 0);

  const XInput x(server);
  // "Scan", in the receiver form's right column below the baud rate.
  x.click(172, 95);
  EXPECT_TRUE(within(60s, [&] { return shown.log().find(L"DriverNMEA::add_symbols") != std::wstring::npos; }))
      << "the scan never read the receiver";
  // "ok" at the top right takes the receiver; the program keeps it in the registry.
  x.click(220, 12);
  EXPECT_TRUE(within(60s, [&] { return file_text(shown.registry_file()).find("\"port\"=\"COM3:\"") != std::string::npos; }))
      << file_text(shown.registry_file());
  ASSERT_EQ(::kill(shown.program->pid(), SIGTERM), 0);
  EXPECT_EQ(shown.program->wait(), 0);
  EXPECT_NE(shown.log().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);

  ASSERT_EQ(::kill(replay.pid(), SIGTERM), 0);
  replay.wait();
}

// ---- A short day through real input -------------------------------------------------------------

using Pixels = std::vector<std::uint32_t>;

// The X screen now (empty while Xvfb's frame buffer cannot be read whole).
Pixels x_screen(const fs::path& frame) {
  int width = 0, height = 0;
  std::optional<Pixels> x = read_xwd(frame / "Xvfb_screen0", width, height);
  if (!x || width != screen_width || height != screen_height) return {};
  return std::move(*x);
}

Pixels pixels_of(const platform::gfx::Surface& screen) {
  Pixels out;
  if (screen.width() != screen_width || screen.height() != screen_height) return out;
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) out.push_back(screen.at(x, y) & 0xFFFFFFu);
  return out;
}

// Writes a screen under the build folder for a person to look at; answers where.
std::string kept_picture(const Pixels& pixels, const std::string& name) {
  if (pixels.size() != std::size_t(screen_width) * screen_height) return "(no picture)";
  platform::gfx::Surface s(screen_width, screen_height);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) s.at(x, y) = pixels[std::size_t(y) * screen_width + std::size_t(x)];
  const fs::path path = fs::path(MONTARO_BINARY_DIR) / "xvfb-actual" / (name + ".png");
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const std::vector<std::uint8_t> png = platform::image::encode_png(s);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return path.string();
}

// Rows of the screen left out of a comparison, from `top` to before `bottom`.
struct Rows {
  int top = 0;
  int bottom = 0;
};

// Whether two screens are the same outside `skipped`; on a difference both are kept and named.
::testing::AssertionResult same_screens(const Pixels& x, const Pixels& expected, const std::string& name,
                                        Rows skipped = {}) {
  if (x.empty() || x.size() != expected.size())
    return ::testing::AssertionFailure() << name << ": a screen is missing";
  int differing = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const int row = static_cast<int>(i / screen_width);
    if (row < skipped.top || row >= skipped.bottom) differing += x[i] != expected[i];
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ; X screen "
                                       << kept_picture(x, name + "-x") << ", expected "
                                       << kept_picture(expected, name + "-expected");
}

// The entries of the two menus, counted from the top ("View" on the left soft key, "Menu" on the
// right one, the page's own entries first).
constexpr int view_speedometer = 1, view_values = 2, view_map = 3, view_altitude = 4, view_speed = 5;
constexpr int menu_new_trip = 1, menu_pause_or_resume = 2;      // on the first page
constexpr int map_menu_new_pushpin = 4, map_menu_pushpins = 5;  // on the map page

// The X screen once it differs from `unlike` and has stayed the same for a second: what a page
// shows when nothing moves on it any more (empty when it never settles).
Pixels settled_screen(const fs::path& frame, const Pixels& unlike) {
  Pixels last;
  auto since = std::chrono::steady_clock::now();
  const auto deadline = since + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    Pixels now = x_screen(frame);
    if (now.empty() || now == unlike || now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= 1s) {
      return last;
    }
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

std::size_t count_of(const std::wstring& text, const std::wstring& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The pages in the order they are shown, by their View entry and their command.
struct Page {
  const char* name;
  int entry;
  const wchar_t* command;
};
const std::vector<Page> pages{{"values", view_values, L"menuStatisticView"},
                              {"map", view_map, L"menuTrackView"},
                              {"altitude-profile", view_altitude, L"menuAltitudeView"},
                              {"speed-profile", view_speed, L"menuSpeedView"},
                              {"first-page", view_speedometer, L"menuRideView"}};

// What one run of the program showed with nothing moving: every page, and the labels list
// (opened from the map page).
struct Screens {
  std::vector<Pixels> pages;
  Pixels labels;
};

// Shows every page through the View menu, and the labels list from the map page's menu, closed
// with the left soft key or a tap on its "ok" at the top right.
void show_every_page(const XInput& x, const fs::path& frame, Screens& screens, bool tap_ok) {
  Pixels last = x_screen(frame);
  for (const Page& page : pages) {
    x.choose("F1", page.entry);
    screens.pages.push_back(settled_screen(frame, last));
    last = screens.pages.back();
    if (std::string(page.name) != "map") continue;
    x.choose("F2", map_menu_pushpins);
    ASSERT_TRUE(within(60s, [&] { return x.titled("Labels"); })) << "no labels list";
    screens.labels = settled_screen(frame, last);
    if (tap_ok) x.click(220, 12);
    else x.keys({"F1"});
    ASSERT_TRUE(within(60s, [&] { return x.titled("Montaro"); }));
  }
}

// The short day of a user through the real program on the SDL2 backend under Xvfb, with real
// keys and clicks on the real clock: the receiver found by a search, a new trip named by typing,
// a replayed day recorded while every page is shown through the View menu, the trip paused, the
// receiver unplugged, a label placed on the map and listed, the program ended with its Exit
// entry; a second start reads the receiver again at its saved port. Both runs show, once nothing
// moves, the screens the program shows run headless in this test over the same stored files.
TEST(XvfbRun, AShortDayThroughRealInputIsBackAfterARestartWithTheHeadlessScreens) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
  TwoCopies copies;
  ASSERT_TRUE(copies.start()) << "Xvfb did not start";
  ProgramRun& shown = *copies.shown;
  const fs::path frame = copies.frame.path();
  const XInput x(copies.server);
  const ToolOutput day = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "1", "--duration", "20"}, frame);
  ASSERT_EQ(day.status, 0) << day.err;
  const std::size_t day_seconds = count_of(platform::text::from_utf8(day.out), L"$GPGGA");
  const fs::path day_file = frame / "day.nmea";
  std::ofstream(day_file, std::ios::binary) << day.out;
  // The receiver: the day looped at 120 times its pace. A pseudo-terminal has no line speed, so
  // "as fast as it takes it" would be thousands of fixes a second, more than any serial line
  // carries (a receiver at 57600 baud sends some twenty seconds of this log a second).
  const std::vector<std::string> receiver{NMEA_REPLAY_TOOL, "--port", "COM3:", "--speed", "120", "--loop",
                                          day_file.string()};
  std::optional<ChildProcess> replay;
  const auto plug_in = [&] {
    replay.emplace(ChildProcess::must_start(receiver));
    ASSERT_TRUE(replay->read_line(20000)) << "nmea-replay never reported its port";
  };
  // The line hangs up; the program notices.
  const auto unplug = [&] {
    const std::uintmax_t before = shown.log_octets();
    ASSERT_EQ(::kill(replay->pid(), SIGTERM), 0);
    replay->wait();
    replay.reset();
    ASSERT_TRUE(within(60s, [&] { return shown.log_after(before).find(L"WaitCommEvent returned false") != std::wstring::npos; }))
        << "the program never saw the line hang up";
  };
  const auto receiver_seconds_after = [&](std::uintmax_t octets) { return count_of(shown.log_after(octets), L"{$GPGGA"); };
  ASSERT_NO_FATAL_FAILURE(plug_in());

  // The receiver form as the headless copy shows it; Scan finds the receiver, ok keeps it.
  std::vector<std::uint32_t> expected;
  EXPECT_EQ(copies.same_screen_within(60s, expected), 0)
      << "the X screen never equalled the headless snapshot of the receiver form";
  ASSERT_EQ(::kill(copies.headless->program->pid(), SIGTERM), 0);
  EXPECT_EQ(copies.headless->program->wait(), 0);
  x.click(172, 95);  // "Scan", right of the sky view
  ASSERT_TRUE(within(60s, [&] { return shown.log().find(L"DriverNMEA::add_symbols") != std::wstring::npos; }))
      << "the scan never read the receiver";
  x.click(220, 12);  // "ok" at the top right
  ASSERT_TRUE(within(60s, [&] { return file_text(shown.registry_file()).find("\"port\"=\"COM3:\"") != std::string::npos; }));
  ASSERT_TRUE(within(60s, [&] { return x.titled("Montaro"); })) << "no main form";

  // A new trip, its name typed over the one offered; the left soft key is the form's OK.
  x.choose("F2", menu_new_trip);
  ASSERT_TRUE(within(60s, [&] { return x.titled("Trip"); })) << "no trip form";
  x.type("Ride");
  x.keys({"F1"});
  const fs::path trips = shown.folder / "documents" / "My Montaro";
  ASSERT_TRUE(within(60s, [&] { return fs::exists(trips / "Ride.stat") && x.titled("Montaro"); })) << "no trip Ride";

  // Recording (a new trip starts paused) while every page is shown, for the whole day.
  x.choose("F2", menu_pause_or_resume);
  const std::uintmax_t resumed = shown.log_octets();
  for (const Page& page : pages) {
    x.choose("F1", page.entry);
    const std::uintmax_t at = shown.log_octets();
    EXPECT_TRUE(within(60s, [&] { return receiver_seconds_after(at) >= 60; }))
        << "the receiver stopped while the page " << page.name << " was shown";
  }
  ASSERT_TRUE(within(120s, [&] { return receiver_seconds_after(resumed) >= day_seconds; }));

  // Paused, the receiver unplugged: nothing moves any more. A label at the map's point.
  x.choose("F2", menu_pause_or_resume);
  ASSERT_NO_FATAL_FAILURE(unplug());
  x.choose("F1", view_map);
  x.choose("F2", map_menu_new_pushpin);
  ASSERT_TRUE(within(60s, [&] { return x.titled("Label"); })) << "no label form";
  x.type("Lunch");
  x.keys({"F1"});
  ASSERT_TRUE(within(60s, [&] {
    return file_text(shown.folder / "labels.lbl").find("Lunch") != std::string::npos && x.titled("Montaro");
  })) << "the label was not saved";
  x.choose("F1", view_speedometer);
  Screens first;
  ASSERT_NO_FATAL_FAILURE(show_every_page(x, frame, first, false));
  // Exit, the last entry of the menu.
  x.choose_last("F2");
  EXPECT_EQ(shown.program->wait(), 0);
  EXPECT_NE(shown.log().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);

  // The program headless in this process, over copies of the stored files and without a
  // receiver. The first page's speedometer and three values show the receiver's last fix, which
  // a lost receiver leaves standing: those rows are not compared.
  Screens headless;
  Rows live;
  {
    AppDriver app;
    fs::copy(trips, app.folder() / "documents" / "My Montaro", fs::copy_options::recursive);
    for (const char* file : {"labels.lbl", "settings.ini"})
      fs::copy_file(shown.folder / file, app.folder() / file, fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
    const auto screen = [&] {
      return app.ui([&] {
        app.driver().run_until_idle();
        return pixels_of(app.driver().screen());
      });
    };
    for (const Page& page : pages) {
      app.command(page.command);
      headless.pages.push_back(screen());
      if (std::string(page.name) != "map") continue;
      app.command(L"menuPushpins");
      ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
      headless.labels = screen();
      app.click(L"btnOk");
      ASSERT_TRUE(app.wait_form(L"Main"));
    }
    app.ui([&] {
      const auto top_on_screen = [&](const wchar_t* name) {
        skinner::Control* c = AppDriver::find_control(L"Main", name);
        if (!c) return 0;
        skinner::Point at = c->position() + c->owner().position();
        return pw::client_to_screen(AppDriver::form_named(L"Main")->window(), platform::gfx::Point{at.x, at.y}).y;
      };
      live = Rows{top_on_screen(L"Speedometer"), top_on_screen(L"lstStats")};
    });
    EXPECT_LT(live.top, live.bottom);
    const auto trip = [] { return Document::instance()->statistics().at(0).get(); };
    EXPECT_GE(app.ui([&] { return trip()->record_count(); }), 60) << "the recorded day is in the trip";
    EXPECT_GT(app.ui([&] { return trip()->get(L"ValueTotalDistance").number(); }), 1000.0);
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }
  // The first run's map and profiles are not compared: their scale and the part of the trip
  // they show were set while the trip grew (the map kept the scale of the first minutes), where a
  // start fits them to the whole trip.
  ASSERT_EQ(first.pages.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string name = pages[i].name;
    if (name != "values" && name != "first-page") continue;
    EXPECT_TRUE(same_screens(first.pages[i], headless.pages[i], "first-" + name, name == "first-page" ? live : Rows{}));
  }
  EXPECT_TRUE(same_screens(first.labels, headless.labels, "first-labels"));

  // The receiver plugged back; a second start opens the saved port, reads it on the receiver
  // form and, after OK, on the main form.
  ASSERT_NO_FATAL_FAILURE(plug_in());
  shown.start();
  ASSERT_TRUE(within(60s, [&] {
    return x.titled("GPS") && shown.log().find(L"DriverNMEA::add_symbols") != std::wstring::npos;
  })) << "the second start never read the receiver";
  x.keys({"F1"});
  ASSERT_TRUE(within(60s, [&] { return x.titled("Montaro"); })) << "no main form at the second start";
  const std::uintmax_t on_main = shown.log_octets();
  EXPECT_TRUE(within(60s, [&] { return receiver_seconds_after(on_main) >= 10; }))
      << "the main form does not read the receiver";
  ASSERT_NO_FATAL_FAILURE(unplug());
  Screens second;
  ASSERT_NO_FATAL_FAILURE(show_every_page(x, frame, second, true));
  ASSERT_EQ(second.pages.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_TRUE(same_screens(second.pages[i], headless.pages[i], std::string("second-") + pages[i].name,
                             std::string(pages[i].name) == "first-page" ? live : Rows{}));
  EXPECT_TRUE(same_screens(second.labels, headless.labels, "second-labels"));
  x.choose_last("F2");
  EXPECT_EQ(shown.program->wait(), 0);
}

}  // namespace
}  // namespace montaro::testing
