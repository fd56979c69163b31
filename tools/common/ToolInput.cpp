// The tools' shared command-line pieces: see ToolInput.h.
#include "tools/common/ToolInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace tools {

namespace {

// Set by the signal handler and read by the decode loop, hence the type that a handler may write.
// Nothing here clears it, so after one signal each later decode stops before its first read.
volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

int usage_error(const char* tool, const std::string& problem, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", tool, problem.c_str(), usage);
  return exit_usage;
}

int finish_output(const char* tool, int status) {
  // An earlier print may have failed and left only the stream's error flag, while this flush
  // succeeds. With errno cleared first, the message then leaves the reason out and names no stale
  // one.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int error = errno;
  std::fprintf(stderr, "%s: cannot write standard output%s%s\n", tool, error ? ": " : "",
               error ? std::strerror(error) : "");
  return status == exit_done ? exit_failed : status;
}

bool asks_for_help(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "-h" || a == "--help") return true;
  return false;
}

bool asks_for_help(int argc, char** argv) {
  // With argc 0 the range starts and ends at argv and is empty; skipping a program name there
  // would start it past its end.
  return asks_for_help(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

void stop_on_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

NmeaInput::~NmeaInput() {
  // Standard input belongs to the process and stays open; only a descriptor this object opened is
  // closed.
  if (m_owned && m_fd >= 0) ::close(m_fd);
}

bool NmeaInput::open(const char* name, std::string& error) {
  const bool from_stdin = name == nullptr || std::string_view(name) == "-";
  m_name = from_stdin ? "standard input" : name;
  if (from_stdin) {
    m_fd = STDIN_FILENO;
  } else {
    m_fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
      error = "cannot open " + m_name + ": " + std::strerror(errno);
      return false;
    }
    // Set before the checks below, so that when one of them fails the destructor still closes the
    // file.
    m_owned = true;
  }
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) {
    error = "cannot read " + m_name + ": " + std::strerror(errno);
    return false;
  }
  // Opening a folder for reading succeeds, so without this test the failure would show only at the
  // first read.
  if (S_ISDIR(st.st_mode)) {
    error = m_name + " is a folder, not an NMEA log";
    return false;
  }
  m_regular = S_ISREG(st.st_mode);
  return true;
}

NmeaInput::End NmeaInput::decode(gps::DriverNMEA& driver, const std::function<bool(const gps::QueuedFix&)>& on_fix) {
  auto drain = [&] {
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix())
      if (!on_fix(*fix)) return false;
    return true;
  };
  // Read in large blocks (a file then costs a few system calls, not one per chunk), handed to the
  // driver in the port reader's chunks; a terminal's read still returns what has arrived.
  static constexpr std::size_t block_size = 64 * 1024;
  const std::unique_ptr<char[]> block(new char[block_size]);
  for (;;) {
    if (interrupted()) return End::stopped;
    const ssize_t n = ::read(m_fd, block.get(), block_size);
    // Back to the top, where the flag decides: SIGINT or SIGTERM ends the decode, another signal
    // just repeats the read.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      m_error = "read error on " + m_name + ": " + std::strerror(errno);
      return End::read_error;
    }
    if (n == 0) break;
    m_octets += static_cast<std::uint64_t>(n);
    for (std::size_t at = 0; at < static_cast<std::size_t>(n); at += gps::receive_chunk_size) {
      // The first chunk of a block skips this test, so octets that came in just before a signal
      // still reach the driver. With chunks of 1000, a block of 2500 goes out as 1000, 1000 and
      // 500, tested before the second and third.
      if (at > 0 && interrupted()) return End::stopped;
      driver.receive(block.get() + at, std::min(gps::receive_chunk_size, static_cast<std::size_t>(n) - at));
      if (!drain()) return End::stopped;
    }
  }
  // Must come before the last drain, which hands on the fix it completes.
  driver.end_of_input();
  return drain() ? End::done : End::stopped;
}

}  // namespace tools
