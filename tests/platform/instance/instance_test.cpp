/*
 * Checks the runtime folder, the start-up lock and the hand-off of a message between processes
 * over a Unix socket. The fixture points XDG_RUNTIME_DIR at a temporary folder, and a name picks
 * the lock and socket files inside it. peer() starts the second process; tests read its lines one
 * by one, so a printed step is known to have happened before the next action. Messages go from a
 * receiver's own thread through Inbox::callback() into a locked queue, from which next() takes
 * them. An Inbox must outlive its receiver, so tests declare it first.
 */
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/instance/HandOff.h"
#include "platform/instance/RuntimeFolder.h"
#include "platform/instance/StartupLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace platform::instance;
using montaro::testing::blocked_on_flock;
using montaro::testing::ChildProcess;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// The peers are given the same name as a narrow literal, and the expected file names repeat it
// too, so all of them have to change together.
const std::wstring name = L"SkinnerClass_Test";

ChildProcess peer(const std::vector<std::string>& args) {
  std::vector<std::string> argv{INSTANCE_PEER};
  argv.insert(argv.end(), args.begin(), args.end());
  return ChildProcess::must_start(argv);
}

// Collects what a receiver hands on, from its thread.
class Inbox {
 public:
  // The returned function keeps a bare pointer to this Inbox and runs on the receiver's thread, so
  // the receiver has to be destroyed before the Inbox.
  HandOffReceiver::Callback callback() {
    return [this](HandOff m) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_messages.push_back(std::move(m));
      m_changed.notify_all();
    };
  }
  std::optional<HandOff> next() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before waiting, so a message that came before this call is returned
    // at once. After 20 seconds without one the result is nullopt, which fails the test instead of
    // hanging it.
    if (!m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_messages.empty(); })) {
      return std::nullopt;
    }
    HandOff m = std::move(m_messages.front());
    m_messages.pop_front();
    return m;
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<HandOff> m_messages;
};

// A socket file with nothing listening on it, as a crashed copy leaves it.
void plant_stale_socket(const std::filesystem::path& path) {
  // bind() alone creates the file; without listen() a connection is turned down, and closing the
  // descriptor leaves the file in place.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy() writes no terminating zero; the zero-initialised address supplies it.
  path.native().copy(address.sun_path, path.native().size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

class InstanceTest : public ::testing::Test {
 protected:
  TempDir runtime;
  ScopedEnv env{"XDG_RUNTIME_DIR", runtime.str()};
};

}  // namespace

TEST_F(InstanceTest, FilesLiveInTheRuntimeFolder) {
  EXPECT_EQ(runtime_folder(), runtime.path());
  EXPECT_EQ(runtime_file(name, ".lock"), runtime / "SkinnerClass_Test.lock");
}

TEST(RuntimeFolder, FallsBackToAPrivateFolderInTheTemporaryFolder) {
  TempDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.str());
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", "");  // not an absolute path: not used
  const std::filesystem::path expected = tmp / ("montaro-" + std::to_string(::geteuid()));
  ASSERT_EQ(runtime_folder(), expected);
  struct stat st {};
  // lstat() does not follow a link, so the mode checked is that of the folder itself.
  ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(runtime_folder(), expected);  // the folder it made itself is accepted again
}

TEST(RuntimeFolder, RefusesAFallbackFolderSomeoneElseCouldHavePlanted) {
  struct Case {
    const char* what;
    void (*plant)(const std::filesystem::path& at, const std::filesystem::path& elsewhere);
    const char* says;
  } cases[] = {
      {"open to others", [](const auto& at, const auto&) {
         std::filesystem::create_directory(at);
         std::filesystem::permissions(at, std::filesystem::perms::all);
       }, "is open to other users"},
      {"a link to a folder", [](const auto& at, const auto& elsewhere) {
         std::filesystem::create_directory(elsewhere);
         // The target is private, so the link itself is the one thing left to object to.
         std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
         std::filesystem::create_directory_symlink(elsewhere, at);
       }, "is a link"},
      {"a plain file", [](const auto& at, const auto&) { std::ofstream(at) << "x"; }, "is no folder"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.str());
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", "");
    c.plant(tmp / ("montaro-" + std::to_string(::geteuid())), tmp / "elsewhere");
    std::string problem;
    EXPECT_EQ(runtime_folder(&problem), std::nullopt) << c.what;
    EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
    EXPECT_FALSE(StartupLock::open(name).has_value()) << c.what;
  }
}

TEST_F(InstanceTest, NamesMustBeOnePlainFileName) {
  // The zero character is built with a count, as the literal L"\0" would convert to an empty
  // string and repeat the first case.
  const std::wstring bad_names[] = {L"", L"a/b", L"..", L".", L".hidden", L"a\nb", std::wstring(1, L'\0')};
  for (const std::wstring& bad : bad_names) {
    EXPECT_EQ(runtime_file(bad, ".lock"), std::nullopt);
    EXPECT_FALSE(StartupLock::open(bad).has_value());
    EXPECT_EQ(HandOffReceiver::start(bad, [](HandOff) {}), nullptr);
    EXPECT_EQ(send_hand_off(bad, HandOff{}), SendResult::failed);
  }
  EXPECT_TRUE(StartupLock::open(L"Skinner Class \u00e9").has_value());
}

// A process that holds the start-up lock, checked from this process too.
ChildProcess lock_holder(std::optional<StartupLock>& mine) {
  // Only EXPECT checks are possible here, since ASSERT needs a function returning void; callers
  // therefore assert mine themselves before using it.
  ChildProcess holder = peer({"lock", "SkinnerClass_Test"});
  EXPECT_EQ(holder.read_line(), "waiting");
  EXPECT_EQ(holder.read_line(), "held");
  // Opened after the peer reports "held", so the failed try_acquire() comes from the peer's lock.
  mine = StartupLock::open(name);
  EXPECT_TRUE(mine);
  if (mine) {
    EXPECT_FALSE(mine->try_acquire());
  }
  return holder;
}

TEST_F(InstanceTest, ALaterStartWaitsUntilTheFirstReleasesTheLock) {
  std::optional<StartupLock> mine;
  ChildProcess first = lock_holder(mine);
  ASSERT_TRUE(mine);

  ChildProcess second = peer({"lock", "SkinnerClass_Test"});
  ASSERT_EQ(second.read_line(), "waiting");
  // The peer prints "waiting" before it calls acquire(), so that line does not show it is blocked.
  // Without this check the next one could pass just because the peer was slow.
  ASSERT_TRUE(blocked_on_flock(second.pid()));
  EXPECT_TRUE(second.nothing_written());

  first.write_line("go");
  EXPECT_EQ(first.read_line(), "released");
  EXPECT_EQ(second.read_line(), "held");
  second.write_line("go");
  EXPECT_EQ(second.read_line(), "released");
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  EXPECT_TRUE(mine->try_acquire());
}

TEST_F(InstanceTest, AKilledHolderReleasesTheLock) {
  std::optional<StartupLock> mine;
  ChildProcess first = lock_holder(mine);
  ASSERT_TRUE(mine);
  ::kill(first.pid(), SIGKILL);
  // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137. The peer
  // never reached its own release(), so the lock has to come free with the process.
  EXPECT_EQ(first.wait(), 128 + SIGKILL);
  EXPECT_TRUE(mine->acquire());
  EXPECT_TRUE(mine->held());
  mine->release();
  EXPECT_FALSE(mine->held());
}

TEST_F(InstanceTest, AnotherProcessHandsOffExactlyItsOctets) {
  Inbox inbox;
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, inbox.callback());
  ASSERT_NE(receiver, nullptr);
  struct stat st {};
  ASSERT_EQ(::lstat(receiver->socket_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string data = "open \"a b\";$(x) \xC3\xA9\xF0\x9F\x98\x80";
  ChildProcess sender = peer({"send", "SkinnerClass_Test", data});
  EXPECT_EQ(sender.read_line(), "delivered");
  EXPECT_EQ(sender.wait(), 0);
  std::optional<HandOff> got = inbox.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->tag, 7u);
  EXPECT_EQ(got->data, data);

  // Empty and largest messages, from this process.
  EXPECT_EQ(send_hand_off(name, HandOff{0, ""}), SendResult::delivered);
  got = inbox.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, "");
  std::string big(max_hand_off_octets, '\0');
  // 7 and 256 share no factor, so the pattern runs through all 256 octet values before repeating;
  // i = 37 gives 259, stored as 3. Trouble with zero octets and lost or shifted parts would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  EXPECT_EQ(send_hand_off(name, HandOff{1, big}), SendResult::delivered);
  got = inbox.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, big);
  EXPECT_EQ(send_hand_off(name, HandOff{1, big + "x"}), SendResult::failed);
}

TEST_F(InstanceTest, WithoutAReceiverNothingIsDelivered) {
  EXPECT_EQ(send_hand_off(name, HandOff{0, "x"}), SendResult::no_receiver);
  plant_stale_socket(runtime / "SkinnerClass_Test.sock");
  // A missing file and a file nobody listens on are different connect() errors, yet both count as
  // no_receiver.
  EXPECT_EQ(send_hand_off(name, HandOff{0, "x"}), SendResult::no_receiver);

  // The stale socket is replaced by a new receiver.
  Inbox inbox;
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, inbox.callback());
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(send_hand_off(name, HandOff{0, "x"}), SendResult::delivered);
  // A live receiver is not replaced.
  EXPECT_EQ(HandOffReceiver::start(name, [](HandOff) {}), nullptr);
  EXPECT_EQ(send_hand_off(name, HandOff{0, "y"}), SendResult::delivered);
  ASSERT_TRUE(inbox.next());
  std::optional<HandOff> second = inbox.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->data, "y");

  receiver.reset();
  EXPECT_FALSE(std::filesystem::exists(runtime / "SkinnerClass_Test.sock"));
  EXPECT_EQ(send_hand_off(name, HandOff{0, "x"}), SendResult::no_receiver);
}

TEST_F(InstanceTest, AReceiverLeavesASocketFileThatIsNoLongerItsOwn) {
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, [](HandOff) {});
  ASSERT_NE(receiver, nullptr);
  const std::filesystem::path path = receiver->socket_path();
  // The new file has the same path, so the receiver cannot go by the name alone when it decides
  // whether to remove it.
  std::filesystem::remove(path);
  plant_stale_socket(path);
  receiver.reset();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}

TEST_F(InstanceTest, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a peer under another user id";
  // Let the other user reach the socket, so that only the peer check can stop it.
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::all);
  Inbox inbox;
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, inbox.callback());
  ASSERT_NE(receiver, nullptr);
  std::filesystem::permissions(receiver->socket_path(), std::filesystem::perms::all);

  ChildProcess stranger = peer({"send", "SkinnerClass_Test", "from a stranger", "65534"});
  EXPECT_EQ(stranger.read_line(), "refused");
  EXPECT_EQ(stranger.wait(), 0);

  ChildProcess friendly = peer({"send", "SkinnerClass_Test", "from me"});
  EXPECT_EQ(friendly.read_line(), "delivered");
  std::optional<HandOff> got = inbox.next();
  ASSERT_TRUE(got);
  // The stranger had finished before the friendly peer started, so a message let through from it
  // would have been first in the queue.
  EXPECT_EQ(got->data, "from me");
  EXPECT_EQ(inbox.size(), 0u);
}

TEST_F(InstanceTest, AnOversizedRequestIsRefusedUnread) {
  Inbox inbox;
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, inbox.callback());
  ASSERT_NE(receiver, nullptr);
  // The peer sends a header of eight octets, four zeros and then the length with its low octet
  // first, and no data. It prints "refused" when its read finds the connection closed.
  ChildProcess big = peer({"oversize", "SkinnerClass_Test"});
  EXPECT_EQ(big.read_line(), "refused");
  EXPECT_EQ(big.wait(), 0);
  EXPECT_EQ(send_hand_off(name, HandOff{0, "after"}), SendResult::delivered);
  std::optional<HandOff> got = inbox.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, "after");  // nothing of the oversized request came through
}

TEST_F(InstanceTest, AStalledPeerIsDroppedAndTheNextOneServed) {
  Inbox inbox;
  // The last argument limits, in milliseconds, how long a silent peer is waited for.
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, inbox.callback(), 100);
  ASSERT_NE(receiver, nullptr);
  ChildProcess staller = peer({"stall", "SkinnerClass_Test"});
  ASSERT_EQ(staller.read_line(), "connected");
  // The staller stays connected until its standard input is closed below, so the delivery has to
  // succeed while it is still there.
  ChildProcess sender = peer({"send", "SkinnerClass_Test", "next"});
  EXPECT_EQ(sender.read_line(), "delivered");
  std::optional<HandOff> got = inbox.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, "next");
  staller.close_stdin();
  EXPECT_EQ(staller.wait(), 0);
}

TEST_F(InstanceTest, StoppingDoesNotWaitForAStalledPeer) {
  // With a limit this long the time-out cannot be what ends the wait.
  std::unique_ptr<HandOffReceiver> receiver = HandOffReceiver::start(name, [](HandOff) {}, 600000);
  ASSERT_NE(receiver, nullptr);
  ChildProcess staller = peer({"stall", "SkinnerClass_Test"});
  ASSERT_EQ(staller.read_line(), "connected");
  receiver.reset();  // would hang for ten minutes if the stop request did not end the peer's wait
  staller.close_stdin();
  EXPECT_EQ(staller.wait(), 0);
}
