/*
 * Checks which targets open() accepts and how it starts xdg-open. A recording opener takes the
 * targets in the first test; the second puts a script named xdg-open first in PATH, which reports
 * its arguments through a FIFO that read_fifo() drains. children_gone() then confirms that the
 * started process has been reaped.
 */
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/desktop/Opener.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

using namespace platform::desktop;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// Everything written to the FIFO at `path` by one writer, or nullopt when none came in time.
std::optional<std::string> read_fifo(const std::filesystem::path& path) {
  // O_NONBLOCK lets the open return before there is a writer; a blocking one would hang if the
  // script never started.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string got;
  // read() also gives 0 before a writer has connected, so 0 means the end only once data has come.
  bool writer_seen = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      writer_seen = true;
      got.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 && writer_seen) {
      ::close(fd);
      return got;
    } else if (n < 0 && errno != EAGAIN) {
      break;
    }
  }
  ::close(fd);
  return std::nullopt;
}

// True once this process has no child processes left, zombies included.
bool children_gone() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    bool any = false;
    // Each task's children file lists only the children of that thread, so every thread is looked
    // at.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream children(task.path() / "children");
      std::string pid;
      if (children >> pid) any = true;
    }
    if (!any) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace

TEST(Opener, TargetsAProgramCouldMisreadAreRefused) {
  RecordingOpener recorder;
  struct Case {
    std::wstring target;
    bool opened;
  } cases[] = {
      {L"https://example.org/a b;$(reboot)&x=`id`", true},
      {L"/home/u/help/index.html", true},
      {L"file:///\u00e4\u00f6.html", true},
      {L"", false},
      {L"--help", false},
      {L"-e", false},
      {L"https://a\n--x", false},
      {L"https://a\tb", false},
      {L"https://a\u0085b", false},
      {L"https://a\x7f", false},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.target), c.opened);
    if (c.opened) expected.push_back(platform::text::to_utf8(c.target));
  }
  EXPECT_EQ(recorder.targets(), expected);
}

TEST(Opener, XdgOpenGetsTheTargetAsOneArgumentAndIsReaped) {
  TempDir bin;
  const std::filesystem::path fifo = bin / "argv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream script(bin / "xdg-open");
    // The argument count comes first and printf repeats its format for each argument, so a single
    // argument gives "1|target|"; a target split at the blank would give a larger count.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << fifo.string() << "'\n";
  }
  // The stream is closed by now: executing a file still open for writing can fail with ETXTBSY.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", bin.str() + ":/usr/bin:/bin");

  ASSERT_TRUE(open(L"https://example.org/a b;$(touch pwned)&x='1'"));
  EXPECT_EQ(read_fifo(fifo), "1|https://example.org/a b;$(touch pwned)&x='1'|");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_TRUE(children_gone());
}

TEST(Opener, WithoutXdgOpenNothingStarts) {
  TempDir empty;
  ScopedEnv path("PATH", empty.str());
  EXPECT_FALSE(open(L"https://example.org"));
}
