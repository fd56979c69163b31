// One process as the kernel shows it: its id and the time it started. An id alone is reused by a
// later process once its owner has ended; together with the start time it names one process only,
// so an entry left behind by a process that was killed can be told from one whose maker still runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::process {

struct ProcessIdentity {
  pid_t pid = 0;
  std::uint64_t start_time = 0;  // clock ticks after boot, field 22 of /proc/<pid>/stat
  bool operator==(const ProcessIdentity&) const = default;
};

// The start time of the process `pid`; nothing when there is no such process (or no /proc).
std::optional<std::uint64_t> process_start_time(pid_t pid);

// The start time in the text of a /proc/<pid>/stat file; nothing when the text is not one. The
// command name in brackets may hold blanks and brackets itself, so the fields are counted after its
// last ')'.
std::optional<std::uint64_t> start_time_of_stat(std::string_view stat);

// This process.
std::optional<ProcessIdentity> this_process();

// Whether the process still runs (a zombie that has ended counts as ended).
bool is_running(const ProcessIdentity& process);

}  // namespace platform::process
