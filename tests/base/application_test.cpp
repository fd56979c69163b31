/*
 * Checks that one copy of a program runs at a time: a later start waits on a lock while the first
 * copy starts, then hands over its command line and ends. Several tests run the peer program as
 * child processes, and the lines it prints both report its progress and keep the copies in step.
 * Others build the application object in this process, to look at the octets handed over, the
 * socket file, the fallback without a lock, the scheduler's hidden window and the constructor's
 * fatal checks.
 */
#include "base/Application.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/Log.h"

#include "platform/instance/HandOff.h"
#include "platform/window/Headless.h"
#include "platform/window/Session.h"
#include "platform/window/Window.h"
#include "platform/text/Text.h"
#include "tests/base/LogCapture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using montaro::testing::blocked_on_flock;
using montaro::testing::ChildProcess;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// Returns without waiting for the child to get anywhere. Callers read its first line or ask
// blocked_on_flock() before they rely on its state.
ChildProcess start(const std::string& command_line, const std::string& mode = "plain") {
  return ChildProcess::must_start({APP_INSTANCE_PEER, "Montaro", command_line, mode});
}

class ApplicationTest : public ::testing::Test {
 protected:
  // Declared before env, which takes its path: members are built in this order and destroyed in
  // reverse. The children inherit the variable, so the copies of one test meet in this folder and
  // in no other.
  TempDir runtime;
  ScopedEnv env{"XDG_RUNTIME_DIR", runtime.str()};
};

}  // namespace

TEST_F(ApplicationTest, ASecondStartWaitsThenHandsItsCommandLineToTheFirstAndEnds) {
  ChildProcess first = start("first copy");
  ASSERT_EQ(first.read_line(), "first");

  // Quotes, an accented letter and an emoji go from UTF-8 to UTF-16 and back. The emoji lies
  // beyond the 16-bit range and needs two units.
  const std::string command_line = "open \"Tr\xC3\xA4il 1.stat\" \xF0\x9F\x98\x80";
  ChildProcess second = start(command_line);
  ASSERT_TRUE(blocked_on_flock(second.pid()));  // waits while the first copy starts
  EXPECT_TRUE(second.nothing_written());

  first.write_line("end start-up");
  EXPECT_EQ(first.read_line(), "serving");
  EXPECT_EQ(second.read_line(), "forwarded");
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(first.read_line(), "got:" + command_line);

  // A third start, after the first finished starting, does not wait.
  ChildProcess third = start("");
  EXPECT_EQ(third.read_line(), "forwarded");
  EXPECT_EQ(first.read_line(), "got:");
  first.close_stdin();
  EXPECT_EQ(first.wait(), 0);
}

TEST_F(ApplicationTest, ASecondStartGivesUpWhenTheFirstIsStillStartingAfterTheBound) {
  ChildProcess first = start("first copy");
  ASSERT_EQ(first.read_line(), "first");
  ChildProcess second = start("late");
  ASSERT_TRUE(blocked_on_flock(second.pid()));
  // The first copy has not been told to end its start-up, so this read blocks until the second
  // copy's own time limit runs out.
  EXPECT_EQ(second.read_line(), "gave up");
  EXPECT_EQ(second.wait(), 1);
  // The first copy is untouched and still serves the next start once it has started.
  first.write_line("end start-up");
  EXPECT_EQ(first.read_line(), "serving");
  ChildProcess third = start("after");
  EXPECT_EQ(third.read_line(), "forwarded");
  EXPECT_EQ(first.read_line(), "got:after");
  first.close_stdin();
  EXPECT_EQ(first.wait(), 0);
}

TEST_F(ApplicationTest, TheHandOffReachesTheFirstCopysWindowAsCopyData) {
  ChildProcess first = start("", "window");
  ASSERT_EQ(first.read_line(), "first");
  first.write_line("end start-up");
  ASSERT_EQ(first.read_line(), "serving");
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows: "\x9Fe" would be one escape.
  ChildProcess second = start("Gr\xC3\xBC\xC3\x9F" "e \"x y\"");
  EXPECT_EQ(second.read_line(), "forwarded");
  // The 0 is the record's tag. The peer sets no hand-off handler in window mode, so the command
  // line arrives at its window procedure instead.
  EXPECT_EQ(first.read_line(), "copydata:0:Gr\xC3\xBC\xC3\x9F" "e \"x y\"");
  EXPECT_EQ(second.wait(), 0);
  first.close_stdin();
  EXPECT_EQ(first.wait(), 0);
}

TEST_F(ApplicationTest, AFirstCopyThatCrashesLetsTheNextStartRun) {
  ChildProcess crashing = start("a");
  ASSERT_EQ(crashing.read_line(), "first");
  ChildProcess next = start("b");
  ASSERT_TRUE(blocked_on_flock(next.pid()));
  ::kill(crashing.pid(), SIGKILL);  // still starting: holds the lock, serves nothing
  // A child ended by a signal is reported as 128 plus the signal's number, as shells do: 137 for
  // SIGKILL.
  EXPECT_EQ(crashing.wait(), 128 + SIGKILL);
  // The system drops the lock when its holder dies. The waiting copy then gets it and becomes the
  // first instead of forwarding.
  EXPECT_EQ(next.read_line(), "first");

  // Crashing after its start-up leaves a socket file nobody serves; the next copy takes over.
  next.write_line("end");
  ASSERT_EQ(next.read_line(), "serving");
  ::kill(next.pid(), SIGKILL);
  // Makes sure the killed copy is gone before the next start, which might otherwise still reach it
  // through the socket.
  next.wait();
  ChildProcess last = start("c");
  EXPECT_EQ(last.read_line(), "first");
  last.write_line("end");
  EXPECT_EQ(last.read_line(), "serving");
  ChildProcess after = start("d");
  EXPECT_EQ(after.read_line(), "forwarded");
  EXPECT_EQ(last.read_line(), "got:d");
}

TEST_F(ApplicationTest, TheCommandLineTravelsAsUtf16WithoutATerminator) {
  // These three are declared before the receiver and so outlive it, as its callback uses them from
  // another thread.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<platform::instance::HandOff> got;
  // Plays the running copy: this is the class name that an application named "Montaro" derives, so
  // forwarding finds this receiver.
  auto receiver = platform::instance::HandOffReceiver::start(L"SkinnerClass_Montaro", [&](platform::instance::HandOff m) {
    std::lock_guard<std::mutex> lock(mutex);
    got.push_back(std::move(m));
    arrived.notify_all();
  });
  ASSERT_NE(receiver, nullptr);
  for (const wchar_t* command_line : {L"abc", L"", L"\U0001F600"}) {
    // Built anew on each pass and destroyed at its end, because a second application object alive
    // at the same time is fatal.
    os::Application app(L"Montaro");
    EXPECT_TRUE(app.forward_to_running_instance(command_line));
  }
  std::unique_lock<std::mutex> lock(mutex);
  // The hand-offs may arrive after forwarding has returned. The predicate also counts those
  // already in, and the bound keeps a lost one from hanging the test.
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(20), [&] { return got.size() == 3; }));
  EXPECT_EQ(got[0].tag, 0u);
  // Three units of two octets each make 6. The explicit length keeps the zeros, where a plain
  // literal would end at the first.
  EXPECT_EQ(got[0].data, std::string("a\0b\0c\0", 6));
  EXPECT_EQ(got[1].data, "");
  // U+1F600 is the surrogate pair D83D DE00, each unit with its low octet first.
  EXPECT_EQ(got[2].data, std::string("\x3D\xD8\x00\xDE", 4));
}

TEST_F(ApplicationTest, TheOnlyCopyRunsOnAndServesAfterItsStartUp) {
  os::Application app(L"Montaro");
  EXPECT_EQ(os::Application::instance(), &app);
  EXPECT_EQ(app.window_class_name(), L"SkinnerClass_Montaro");
  EXPECT_FALSE(app.forward_to_running_instance(L"x"));
  // While it starts, a copy holds the lock but serves nothing. The socket appears only with
  // end_startup(), so later starts wait rather than hand off too early.
  EXPECT_FALSE(std::filesystem::exists(runtime / "SkinnerClass_Montaro.sock"));
  app.end_startup();
  EXPECT_TRUE(std::filesystem::exists(runtime / "SkinnerClass_Montaro.sock"));
  app.end_startup();  // a second call changes nothing
  EXPECT_TRUE(std::filesystem::exists(runtime / "SkinnerClass_Montaro.sock"));
}

using ApplicationLog = montaro::testing::LogCapture;

TEST_F(ApplicationLog, WithoutAStartUpLockThereIsNoCheckAndItSaysSo) {
  set_switch(montaro::testing::log_on);
  TempDir tmp;
  // With this variable empty, the runtime folder falls back to "montaro-" and the user's number
  // under TMPDIR, which is the folder planted below.
  ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  ScopedEnv tmpdir("TMPDIR", tmp.str());
  const auto planted = tmp / ("montaro-" + std::to_string(::geteuid()));
  std::filesystem::create_directory(planted);
  // Set in a step of its own, because the process's umask would narrow the mode that
  // create_directory() gives.
  std::filesystem::permissions(planted, std::filesystem::perms::all);  // as someone else could leave it
  os::Application app(L"Montaro");
  ::testing::internal::CaptureStderr();
  // Without a lock the start is not refused: false tells the program to run on, and end_startup()
  // must then cope with having no lock.
  EXPECT_FALSE(app.forward_to_running_instance(L"x"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  app.end_startup();
  EXPECT_EQ(os::Application::instance(), &app);
  const std::string said = "single instance is off: the runtime folder " + planted.string() + " is open to other users\n";
  EXPECT_EQ(err, said);
  EXPECT_NE(log_text().find(platform::text::from_utf8(said)), std::wstring::npos) << platform::text::to_utf8(log_text());
}

TEST(Application, ActiveObjectsRunThroughTheUIThreadsQueue) {
  namespace pw = platform::window;
  struct Work : CActive {
    int runs = 0;
    void run() override { ++runs; }
  };
  // Comes before the application objects and outlives both, since each one's scheduler has its
  // hidden window in this session.
  pw::Session session(pw::Config{}, std::make_unique<pw::HeadlessBackend>());
  for (int round = 0; round < 2; ++round) {  // a second application object in the same session too
    os::Application app(L"Montaro");
    Work work;
    app.get_scheduler().add(work);
    EXPECT_TRUE(work.is_active());
    const pw::Hwnd hidden = pw::find_window(L"CActiveSchedulerClass", std::wstring(L"CActiveScheduler"));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(pw::is_visible(hidden));
    EXPECT_EQ(work.runs, 0);  // not before the loop takes its message
    pw::Message msg;
    while (pw::peek_message(msg, pw::Hwnd{}, 0, 0, true)) pw::dispatch_message(msg);
    EXPECT_EQ(work.runs, 1);
    EXPECT_FALSE(work.is_active());
  }
  // The hidden window goes with its application object. One left behind would be found here.
  EXPECT_FALSE(pw::find_window(L"CActiveSchedulerClass"));
}

TEST(ApplicationDeathTest, BrokenInvariants) {
  // This style starts the test program afresh for each child, which runs this body again up to its
  // own statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(os::Application(std::wstring(26, L'x')), ::testing::ExitedWithCode(gluck_exit_status),
              "Gluck: Application name is too long. Sorry. @ Application::Application");
  EXPECT_EXIT(os::Application(L"\U0001F600" + std::wstring(24, L'x')), ::testing::ExitedWithCode(gluck_exit_status),
              "too long");  // counted in UTF-16 units: the emoji takes two
  EXPECT_EXIT(
      {
        os::Application first(L"Montaro");
        os::Application second(L"Montaro");
      },
      ::testing::ExitedWithCode(gluck_exit_status), "Gluck: instance != 0 @ Application::Application");
  // Built after the fatal cases: an application object alive during them would end the child with
  // "instance != 0" instead of the expected message.
  os::Application longest(std::wstring(25, L'x'));
  // The 13 characters of "SkinnerClass_" and the longest permitted name of 25 make 38.
  EXPECT_EQ(longest.window_class_name().size(), 38u);
}
