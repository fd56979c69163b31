// The real montaro executable, headless, in a temporary program folder with the log on: the
// start-up lines " WinMain: 1" to " WinMain: 14" in order while the receiver form waits, SIGTERM and
// SIGINT end it as "menuExit" does (exit 0, " WinMain: 15", the settings saved), a second start
// hands its command line to the running copy and ends with 0, and a program folder without any
// main skin ends in the fatal report naming the skin file. Without a display it says so and runs
// headless.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Text.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest()
      : m_config("XDG_CONFIG_HOME", (folder / "config").string()),
        m_runtime("XDG_RUNTIME_DIR", (folder / "run").string()),
        m_documents("XDG_DOCUMENTS_DIR", (folder / "documents").string()),
        m_display("MONTARO_DISPLAY", "headless") {
    fs::create_directories(folder / "config" / "montaro");
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(folder / "config" / "montaro" / "registry.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n";
  }

  ChildProcess start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), MONTARO_PROGRAM);
    return ChildProcess::must_start(args);
  }
  std::wstring log() const {
    std::ifstream in(folder / "montaro.txt", std::ios::binary);
    const std::string octets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::text::from_utf16le(octets.size() >= 2 ? octets.substr(2) : std::string());
  }
  bool log_has(const std::wstring& text, std::chrono::milliseconds limit = 20s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (log().find(text) != std::wstring::npos) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Each of `lines` found after the one before.
  static bool in_order(const std::wstring& log, const std::vector<std::wstring>& lines) {
    std::size_t from = 0;
    for (const std::wstring& line : lines) {
      const std::size_t at = log.find(line, from);
      if (at == std::wstring::npos) {
        ADD_FAILURE() << "missing, or out of order: " << platform::text::to_utf8(line);
        return false;
      }
      from = at + line.size();
    }
    return true;
  }

  ProgramFolder folder;

 private:
  ScopedEnv m_config;
  ScopedEnv m_runtime;
  ScopedEnv m_documents;
  ScopedEnv m_display;
};

const std::vector<std::wstring> startup = {
    L" WinMain: 1\n",  L" WinMain: 2 sizeof(os::Application)=", L" WinMain: 2.5\n", L" WinMain: 2.55\n",
    L" WinMain: 3\n",  L" WinMain: 4 sizeof(IconsCollection)=",  L" WinMain: 5\n",   L" WinMain: 8\n",
    L" WinMain: 9 sizeof(Document)=", L" WinMain: 10 sizeof(skinner::Properties)=", L" WinMain: 11\n",
    L" WinMain: 12 sizeof(MainForm)=", L" WinMain: 13\n", L" WinMain: 13.5\n", L" WinMain: 14\n"};

TEST_F(ProcessTest, StartsToTheReceiverFormAndSigtermEndsItWithEverythingSaved) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove(folder / "settings.ini");
    fs::remove(folder / "montaro.txt");
    ChildProcess program = start();
    ASSERT_TRUE(log_has(L" WinMain: 14\n"));
    EXPECT_TRUE(in_order(log(), startup));
    EXPECT_EQ(log().find(L" WinMain: 15"), std::wstring::npos) << "the receiver form waits";
    ASSERT_EQ(::kill(program.pid(), signal), 0);
    EXPECT_EQ(program.wait(), 0);
    std::vector<std::wstring> all = startup;
    all.push_back(L" WinMain: 15 (before destructors)\n");
    EXPECT_TRUE(in_order(log(), all));
    EXPECT_TRUE(fs::exists(folder / "settings.ini"));
  }
}

TEST_F(ProcessTest, ASecondStartHandsItsCommandLineToTheRunningCopyAndEnds) {
  ChildProcess first = start();
  ASSERT_TRUE(log_has(L" WinMain: 14\n"));
  ChildProcess second = start({"--from-second", "start"});
  EXPECT_EQ(second.wait(), 0);
  // The start that handed over left the running copy's log alone (it used to create it anew).
  EXPECT_TRUE(in_order(log(), startup));
  // The first copy still runs and still ends cleanly, its log whole from its first line to its last.
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(), 0);
  std::vector<std::wstring> all = startup;
  all.push_back(L" WinMain: 15 (before destructors)\n");
  const std::wstring text = log();
  EXPECT_TRUE(in_order(text, all));
  EXPECT_EQ(text.rfind(L" WinMain: 1\n"), text.find(L" WinMain: 1\n")) << "one start's lines only";
}

// Started where nothing names a display (a terminal without one), it says so at once and runs on
// headless; SIGTERM still ends it cleanly.
TEST_F(ProcessTest, WithoutADisplayItSaysSoAndRunsHeadless) {
  ChildProcess program = ChildProcess::must_start(
      {"/bin/sh", "-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY -u MONTARO_DISPLAY \"$0\" 2>&1", MONTARO_PROGRAM});
  const std::optional<std::string> said = program.read_line();
  ASSERT_TRUE(said.has_value());
  EXPECT_EQ(*said, "montaro: no display (DISPLAY and WAYLAND_DISPLAY are unset); running without one");
  ASSERT_TRUE(log_has(L" WinMain: 14\n"));
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  EXPECT_EQ(program.wait(), 0);
  // Asked for by name, headless is no news.
  fs::remove(folder / "montaro.txt");
  ChildProcess asked = ChildProcess::must_start({"/bin/sh", "-c", "exec \"$0\" 2>&1", MONTARO_PROGRAM});
  ASSERT_TRUE(log_has(L" WinMain: 14\n"));
  ASSERT_EQ(::kill(asked.pid(), SIGTERM), 0);
  EXPECT_EQ(asked.wait(), 0);
  EXPECT_EQ(asked.read_all(), "");
}

TEST_F(ProcessTest, WithoutAnyMainSkinTheFatalReportNamesTheSkinFile) {
  fs::remove(folder / "skins" / "main" / "main.skin");
  ChildProcess program = start();
  EXPECT_EQ(program.wait(), 70);
  const std::wstring text = log();
  EXPECT_NE(text.find(L"Gluck: "), std::wstring::npos) << platform::text::to_utf8(text);
  EXPECT_NE(text.find(L"skins/main/main.skin"), std::wstring::npos);
}

}  // namespace
}  // namespace montaro::testing
