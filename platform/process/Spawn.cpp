// Starting helper programs by argument vector, reading their output and collecting their exit.
#include "platform/process/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace platform::process {

std::optional<Child> spawn(const std::string& program, const std::vector<std::string>& arguments, Stdio stdio) {
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must therefore be complete before this loop
  // and outlive the spawn call; adding a string later could move them.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_t* file_actions = nullptr;
  if (stdio == Stdio::capture) {
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; the duplicate
    // made on descriptor 1 does not carry the flag, so the child keeps its output.
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    file_actions = &actions;
  }
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), file_actions, nullptr, argv.data(), environ);
  // The parent must give up its write end, or read_to_end would never see the end of the pipe.
  if (file_actions) {
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
  }
  // posix_spawnp returns its error number. No child exists then, so the read end is closed here
  // instead of passing to the caller.
  if (rc != 0) {
    if (out[0] >= 0) ::close(out[0]);
    return std::nullopt;
  }
  return Child{pid, out[0]};
}

std::string read_to_end(int fd, std::size_t limit) {
  std::string output;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      // Output past the limit is read and dropped, so the child does not block on a full pipe.
      // With a limit of 5000, reads of 4096 and 4096 add 4096 and 904; later ones add 0.
      output.append(buf, std::min(static_cast<std::size_t>(n), limit - output.size()));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  return output;
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void reap_in_background(pid_t pid) {
  std::thread([pid] { (void)wait_for_exit(pid); }).detach();
}

bool find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    // "/bin::/opt" gives "/bin", an empty entry that is skipped, and "/opt"; without a colon the
    // rest becomes empty and ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string full = dir + "/" + program;
    if (::access(full.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace platform::process
