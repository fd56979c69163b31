// The open-file budget of the process. Every loaded trip keeps its twenty track files open for its
// whole life, so the program's entry raises the soft limit on open files to the hard limit before
// it loads any trip; with the usual soft limit of 1024 only about fifty trips could be recorded.
#pragma once

#include <cstdint>

namespace platform::process {

// The soft and hard limits on open file descriptors; 0 where the system cannot tell.
struct OpenFileLimits {
  std::uint64_t soft = 0;
  std::uint64_t hard = 0;
};

OpenFileLimits open_file_limits();

// Raises the soft limit to the hard limit (an unlimited hard limit leaves the soft one at the
// kernel's ceiling, nr_open). Returns the soft limit in force afterwards.
std::uint64_t raise_open_file_limit();

}  // namespace platform::process
