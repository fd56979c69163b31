#include "base/Log.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/Stopwatch.h"
#include "platform/clock/Clock.h"
#include "platform/text/Text.h"
#include "tests/base/LogCapture.h"

using montaro::testing::log_off;
using montaro::testing::log_on;
using montaro::testing::ScopedEnv;

namespace {

std::string utf16(std::wstring_view text) { return platform::text::to_utf16le(text); }
const std::string bom = "\xFF\xFE";
const auto read_file = montaro::testing::read_octets;

using LogTest = montaro::testing::LogCapture;

}  // namespace

TEST_F(LogTest, WithoutTheSwitchNothingIsWrittenAnywhere) {
  get_log() << L"nothing\n";
  EXPECT_FALSE(std::filesystem::exists(log_file()));
  set_switch(log_off);
  get_log() << L"nothing\n";
  EXPECT_FALSE(std::filesystem::exists(log_file()));
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "app"), std::filesystem::directory_iterator());
}

TEST_F(LogTest, WritesPlainUtf16LinesWhateverTheLocale) {
  // A decimal comma must not reach the log; the test means most where that locale exists.
  const std::string old_locale = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  set_switch(log_on);
  get_log() << 5 << L" " << 1.5 << L" " << true << L"\n";
  get_log() << false << L" " << -3 << L" " << "caf\xE9" << L" " << std::wstring(L"\U0001F600") << L"\n";
  get_log() << 1e20 << static_cast<const wchar_t*>(nullptr) << static_cast<const char*>(nullptr) << L"\n";
  std::setlocale(LC_ALL, old_locale.c_str());
  EXPECT_EQ(read_file(log_file()),
            bom + utf16(L"5 1.500000 true\nfalse -3 caf\u00E9 \U0001F600\n100000000000000000000.000000\n"));
}

TEST_F(LogTest, IsPrivateAndStartsAnewEachTimeItIsSwitchedOn) {
  std::ofstream(log_file()) << "an old log";
  ASSERT_EQ(::chmod(log_file().c_str(), 0666), 0);
  set_switch(log_on);
  get_log() << L"first run\n";
  struct stat st {};
  ASSERT_EQ(::stat(log_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(log_file()), bom + utf16(L"first run\n"));

  set_switch(log_off);
  get_log() << L"not kept\n";
  EXPECT_EQ(read_file(log_file()), bom + utf16(L"first run\n")) << "switching off keeps what was written";
  set_switch(log_on);
  get_log() << L"second run\n";
  EXPECT_EQ(read_file(log_file()), bom + utf16(L"second run\n"));
}

TEST_F(LogTest, AFolderThatCannotHoldTheLogLeavesTheProgramRunning) {
  ScopedEnv nowhere("MONTARO_MODULE_PATH", (dir / "missing" / "montaro").string());
  set_switch(log_on);
  get_log() << L"lost\n";
  get_log().flush();
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(LogTest, IsSwitchedByTheRegistryFileWhileAnotherThreadWrites) {
  std::atomic<int> written{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int n = 0; !stop; ++n) {
      get_log() << L"line " << n << L"\n";
      ++written;
    }
  });
  auto wait_for_writes = [&](int more) {
    const int target = written + more;
    while (written < target) std::this_thread::yield();
  };

  wait_for_writes(50);
  EXPECT_FALSE(std::filesystem::exists(log_file())) << "off while the registry has no switch";
  set_switch(log_on);
  while (read_file(log_file()).size() < 2000) std::this_thread::yield();  // the writer's next call opens it
  set_switch(log_off);
  get_log();  // this thread's call switches off at once
  const std::string kept = read_file(log_file());
  wait_for_writes(200);
  EXPECT_EQ(read_file(log_file()), kept) << "nothing reaches a log switched off";
  set_switch(log_on);
  // The file kept from before stays until the writer's next call makes the new one.
  auto fresh = [&] {
    const std::string now = read_file(log_file());
    return now.size() >= 2000 && now.compare(0, 40, kept, 0, 40) != 0;
  };
  while (!fresh()) std::this_thread::yield();
  stop = true;
  writer.join();
  set_switch(log_off);
  get_log();

  for (const std::string& octets : {kept, read_file(log_file())}) {
    ASSERT_EQ(octets.substr(0, 2), bom);
    // One writer: its chains never interleave, so the file is whole lines of rising numbers (the
    // last may be cut off by the switch, between two operands).
    std::wstringstream lines(platform::text::from_utf16le(octets.substr(2)));
    std::wstring line;
    int last = -1;
    int count = 0;
    while (std::getline(lines, line)) {
      if (lines.eof()) break;  // the unfinished last chain
      ASSERT_EQ(line.rfind(L"line ", 0), 0u) << platform::text::to_utf8(line);
      const int n = std::stoi(line.substr(5));
      EXPECT_GT(n, last);
      last = n;
      ++count;
    }
    EXPECT_GT(count, 10);
  }
  EXPECT_NE(read_file(log_file()), kept) << "switched on again: a new file";
}

TEST_F(LogTest, AReportedRegistryProblemCannotDeadlockLoggingThreads) {
  // Threads log whole lines while the registry file turns broken and mended again: a broken file
  // is reported into the log from inside the switch's registry read, by whichever thread meets it.
  // Were the switch read under the log lock, the registry's report would meet the log lock the
  // other way round on another thread.
  platform::FakeClock clock;  // moved past the time a broken file keeps its values, so it is reported
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      const std::wstring line = L"writer " + std::to_wstring(t) + L" says hello\n";
      while (!stop) get_log() << line;
    });
  }
  for (int round = 0; round < 30; ++round) {
    set_switch(log_on);
    get_log();
    set_switch(round % 2 ? "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:1" : "broken\n");
    get_log();
    clock.advance(5000);
    get_log();
  }
  set_switch(log_on);
  get_log() << L"last\n";
  stop = true;
  for (auto& w : writers) w.join();
  set_switch(log_off);
  get_log();

  const std::wstring text = platform::text::from_utf16le(read_file(log_file()).substr(2));
  std::wstringstream lines(text);
  std::wstring line;
  const std::wregex whole(L"writer [0-3] says hello|last|registry file .*registry.reg: line 1: .*");
  while (std::getline(lines, line)) EXPECT_TRUE(std::regex_match(line, whole)) << platform::text::to_utf8(line);
}

TEST_F(LogTest, ABrokenRegistryFileIsReportedInTheLogItClosed) {
  platform::FakeClock clock;
  set_switch(log_on);
  get_log() << L"before\n";
  set_switch("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\nLog=1\n");
  get_log() << L"kept\n";  // perhaps an editor at work: the switch keeps its last value a while
  clock.advance(3000);
  get_log() << L"after\n";  // reads as off: not written
  const std::wstring text = platform::text::from_utf16le(read_file(log_file()).substr(2));
  EXPECT_EQ(text.rfind(L"before\nkept\nregistry file ", 0), 0u) << platform::text::to_utf8(text);
  EXPECT_NE(text.find(L": line 4: "), std::wstring::npos);
  EXPECT_EQ(text.find(L"after"), std::wstring::npos);
}

TEST_F(LogTest, ARegistryFileUnreadableForAMomentKeepsTheLogGoing) {
  // An editor that writes the file in place leaves it half written for a moment; the switch reading
  // "off" then would close the log, and the next "on" start it anew, wiping what it held.
  platform::FakeClock clock;
  set_switch(log_on);
  get_log() << L"first\n";
  set_switch("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dwo");
  get_log() << L"second\n";
  clock.advance(2900);
  get_log() << L"third\n";
  set_switch(log_on);
  get_log() << L"fourth\n";
  EXPECT_EQ(log_text(), L"first\nsecond\nthird\nfourth\n");
}

TEST_F(LogTest, AnEditFromOutsideShowsWithinTheCheckTime) {
  // The switch is read from the file at most every log_switch_check_ms, so that a log that is off
  // costs no system call per line; an editor's change still shows once that time has passed.
  platform::FakeClock clock;
  get_log() << L"off\n";
  std::ofstream(registry_file(), std::ios::binary | std::ios::trunc) << montaro::testing::log_on;  // no notice
  clock.advance(log_switch_check_ms);
  get_log() << L"on\n";
  EXPECT_TRUE(log_is_on());
  EXPECT_EQ(log_text(), L"on\n");
  std::ofstream(registry_file(), std::ios::binary | std::ios::trunc) << montaro::testing::log_off;
  clock.advance(log_switch_check_ms);
  EXPECT_FALSE(log_is_on());
  get_log() << L"not kept\n";
  EXPECT_EQ(log_text(), L"on\n");
}

using GluckDeathTest = LogTest;

TEST_F(GluckDeathTest, WritesTheLogLineShowsTheMessageAndFails) {
  // "fast": the child is a fork of this process, so it writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  set_switch(log_on);
  get_log() << L"running\n";
  EXPECT_EXIT(gluck(L"Where", L"What"), ::testing::ExitedWithCode(gluck_exit_status), "^Gluck: What @ Where\n$");
  EXPECT_EQ(read_file(log_file()), bom + utf16(L"running\nGluck: What @ Where\n"));
}

TEST_F(GluckDeathTest, EndsTheProcessAlsoWithTheLogOff) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(gluck(L"", L"Some active objects still live while scheduler is terminating"),
              ::testing::ExitedWithCode(gluck_exit_status),
              "^Gluck: Some active objects still live while scheduler is terminating @ \n$");
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST_F(GluckDeathTest, ShowsTheMessageThroughTheDisplayWhenOneIsUp) {
  GTEST_FLAG_SET(death_test_style, "fast");
  static const auto box = [](std::wstring_view message, std::wstring_view caption) {
    std::fprintf(stderr, "box [%s] %s\n", platform::text::to_utf8(caption).c_str(),
                 platform::text::to_utf8(message).c_str());
    return true;
  };
  static const auto no_display = [](std::wstring_view, std::wstring_view) { return false; };
  EXPECT_EXIT(
      {
        liba::set_fatal_message_shower(box);
        gluck(L"Where", L"What");
      },
      ::testing::ExitedWithCode(gluck_exit_status), "^box \\[Where\\] What\n$");
  EXPECT_EXIT(
      {
        liba::set_fatal_message_shower(no_display);
        gluck(L"Where", L"What");
      },
      ::testing::ExitedWithCode(gluck_exit_status), "^Gluck: What @ Where\n$");
}

TEST(Stopwatch, ReadsTheInjectableClockAcrossThe32BitWrap) {
  struct Case {
    std::uint64_t start_ms;
    std::uint64_t later_ms;
    double seconds;
  } cases[] = {
      {0, 1234, 1.234},
      {4294967296ull - 500, 4294967296ull - 500 + 1234, 1.234},  // the tick counter wraps in between
      {10, 10, 0.0},
      {5000, 5000 + 4294967295ull, 4294967.295},  // the longest a 32-bit tick can tell
  };
  for (const Case& c : cases) {
    platform::FakeClock fake(c.start_ms);
    Stopwatch watch;
    EXPECT_EQ(watch.start_tick(), static_cast<std::uint32_t>(c.start_ms));
    fake.set_ms(c.later_ms);
    EXPECT_DOUBLE_EQ(watch.elapsed(), c.seconds) << c.start_ms;
    EXPECT_EQ(watch.restart(), static_cast<std::uint32_t>(c.later_ms));
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.0);
  }
}

TEST(Stopwatch, TheStartUpOneStartedBeforeMain) {
  const std::uint32_t start = liba::startup_stopwatch().start_tick();
  platform::FakeClock fake(start + 1234ull);
  EXPECT_DOUBLE_EQ(seconds_since_startup(), 1.234);
  fake.advance(766);
  EXPECT_DOUBLE_EQ(seconds_since_startup(), 2.0);
  EXPECT_EQ(liba::startup_stopwatch().start_tick(), start) << "never restarted";
}
