// The real montaro executable on the SDL2 backend under an X server of its own (Xvfb), beside a
// second copy run headless with MONTARO_SNAPSHOT: once both wait in the receiver form, the X
// screen equals the headless screen pixel for pixel, and SIGTERM ends both with exit 0.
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
    program.emplace(ChildProcess::must_start({MONTARO_PROGRAM}));
  }
  fs::path registry_file() const { return folder / "config" / "montaro" / "registry.reg"; }
  std::wstring log() const {
    const std::vector<std::uint8_t> b = read_bytes(folder / "montaro.txt");
    const std::string octets(b.begin(), b.end());
    return platform::text::from_utf16le(octets.size() >= 2 ? octets.substr(2) : std::string());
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

  const auto wait_for = [](const std::function<bool()>& done, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  // The first screen, the receiver form, is the same on both.
  std::vector<std::uint32_t> expected;
  EXPECT_EQ(copies.same_screen_within(60s, expected), 0)
      << "the X screen never equalled the headless snapshot of the receiver form";
  ASSERT_EQ(::kill(headless.program->pid(), SIGTERM), 0);
  EXPECT_EQ(headless.program->wait(), 0);

  const auto click = [&](int x, int y) {
    ScopedEnv display("DISPLAY", server.display());
    ChildProcess xdotool =
        ChildProcess::must_start({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_EQ(xdotool.wait(), 0);
  };
  const auto read_text = [](const fs::path& path) {
    const std::vector<std::uint8_t> b = read_bytes(path);
    return std::string(b.begin(), b.end());
  };
  // "Scan", in the receiver form's right column below the baud rate.
  click(172, 95);
  EXPECT_TRUE(wait_for([&] { return shown.log().find(L"DriverNMEA::add_symbols") != std::wstring::npos; }, 60s))
      << "the scan never read the receiver";
  // "ok" at the top right takes the receiver; the program keeps it in the registry.
  click(220, 12);
  EXPECT_TRUE(wait_for([&] { return read_text(shown.registry_file()).find("\"port\"=\"COM3:\"") != std::string::npos; },
                       60s))
      << read_text(shown.registry_file());
  ASSERT_EQ(::kill(shown.program->pid(), SIGTERM), 0);
  EXPECT_EQ(shown.program->wait(), 0);
  EXPECT_NE(shown.log().find(L" WinMain: 15 (before destructors)\n"), std::wstring::npos);

  ASSERT_EQ(::kill(replay.pid(), SIGTERM), 0);
  replay.wait();
}

}  // namespace
}  // namespace montaro::testing
