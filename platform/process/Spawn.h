// Starting helper programs (the desktop's opener, the file dialog): always by an argument vector
// through posix_spawnp, never through a shell, so no text that reaches an argument can change the
// command. Every started process must be waited for once, or it stays behind as a zombie.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

// What the child's standard input and output are.
enum class Stdio {
  inherit,  // both the parent's
  capture,  // input from /dev/null, output into a pipe that the parent reads
};

struct Child {
  pid_t pid = -1;
  int output = -1;  // the pipe's read end with Stdio::capture (the caller closes it), else -1
};

// Starts `program`, found through PATH, with `arguments` after its name. Nothing when it could not
// be started.
std::optional<Child> spawn(const std::string& program, const std::vector<std::string>& arguments, Stdio stdio);

// Reads `fd` to its end and closes it; keeps the first `limit` octets.
std::string read_to_end(int fd, std::size_t limit);

// Waits for the process to end (through interrupted waits) and answers its wait status.
int wait_for_exit(pid_t pid);

// Collects the process's exit on a thread of its own, for a process nobody waits for.
void reap_in_background(pid_t pid);

// Whether an executable `program` lies in one of the folders of PATH.
bool find_in_path(const std::string& program);

}  // namespace platform::process
