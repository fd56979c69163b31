// A real child process for tests of what happens between processes (single instance, fatal
// report): started from an argument vector, with its standard input and output as pipes, so a
// test can drive it line by line and read what it reports.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace montaro::testing {

class ChildProcess {
 public:
  // Starts argv[0] (a path, or a program name looked up in PATH) with the current environment, in
  // the folder `cwd` when one is given. nullopt when it cannot be started.
  static std::optional<ChildProcess> start(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    // A child that ended early must fail a write, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
      ::close(in[1]);
      ::close(out[0]);
      return std::nullopt;
    }
    return ChildProcess(pid, in[1], out[0]);
  }

  // The same for tests that cannot go on without the child: a start that fails ends the test
  // program with a message.
  static ChildProcess must_start(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    std::optional<ChildProcess> child = start(argv, cwd);
    if (!child) {
      std::fprintf(stderr, "cannot start %s\n", argv.empty() ? "" : argv[0].c_str());
      std::abort();
    }
    return std::move(*child);
  }

  ChildProcess(ChildProcess&& o) noexcept
      : m_pid(std::exchange(o.m_pid, -1)), m_in(std::exchange(o.m_in, -1)), m_out(std::exchange(o.m_out, -1)),
        m_buffer(std::move(o.m_buffer)) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      wait();
    }
    close_stdin();
    if (m_out >= 0) ::close(m_out);
  }

  pid_t pid() const { return m_pid; }

  bool write_line(std::string_view line) { return write(std::string(line) + '\n'); }

  bool write(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(m_in, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void close_stdin() {
    if (m_in >= 0) ::close(m_in);
    m_in = -1;
  }

  // The next line the child writes (without its '\n'); nullopt at end of output or when none comes
  // within `timeout_ms` (a generous bound that only turns a hang into a failure).
  std::optional<std::string> read_line(int timeout_ms = 30000) {
    for (;;) {
      if (const std::size_t end = m_buffer.find('\n'); end != std::string::npos) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
      }
      if (!fill(timeout_ms)) return std::nullopt;
    }
  }

  // Everything the child writes until it closes its output (or nothing comes within `timeout_ms`).
  std::string read_all(int timeout_ms = 30000) {
    while (fill(timeout_ms)) {
    }
    return std::exchange(m_buffer, std::string());
  }

  // True when the child has written nothing that is not yet read (it may still write later).
  bool nothing_written() {
    pollfd p{m_out, POLLIN, 0};
    return m_buffer.empty() && ::poll(&p, 1, 0) == 0;
  }

  // Waits for the end of the child: its exit status, or 128 + the signal that ended it.
  int wait() {
    if (m_pid <= 0) return m_status;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_status;
  }

 private:
  ChildProcess(pid_t pid, int in, int out) : m_pid(pid), m_in(in), m_out(out) {}

  bool fill(int timeout_ms) {
    pollfd p{m_out, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (r <= 0) return false;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(m_out, chunk, sizeof chunk)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return false;
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  int m_status = -1;
  std::string m_buffer;
};

// True once the kernel lists process `pid` as waiting for an flock (a "->" line of /proc/locks),
// false when it does not within a generous bound. Shows that a process blocks rather than merely
// not having got somewhere yet.
inline bool blocked_on_flock(pid_t pid) {
  const std::string wanted = " " + std::to_string(pid) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("-> FLOCK") != std::string::npos && line.find(wanted) != std::string::npos) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

}  // namespace montaro::testing
