// The open-file budget: see OpenFiles.h.
#include "platform/process/OpenFiles.h"

#include <cstdio>
#include <sys/resource.h>

namespace platform::process {

namespace {

// The kernel's ceiling on descriptors per process, which an unlimited hard limit stands for.
rlim_t kernel_ceiling() {
  unsigned long long value = 0;
  if (std::FILE* f = std::fopen("/proc/sys/fs/nr_open", "r")) {
    if (std::fscanf(f, "%llu", &value) != 1) value = 0;
    std::fclose(f);
  }
  // Zero stands both for a file that would not open and for one without a number.
  return value > 0 ? static_cast<rlim_t>(value) : 1048576;
}

}  // namespace

OpenFileLimits open_file_limits() {
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
  return {static_cast<std::uint64_t>(limit.rlim_cur), static_cast<std::uint64_t>(limit.rlim_max)};
}

std::uint64_t raise_open_file_limit() {
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // The kernel refuses a descriptor limit above nr_open, so RLIM_INFINITY itself cannot be the
  // target.
  const rlim_t target = limit.rlim_max == RLIM_INFINITY ? kernel_ceiling() : limit.rlim_max;
  // The soft limit is never lowered: 1024 under a hard limit of 4096 goes on to 4096, while 4096
  // returns here.
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= target) return static_cast<std::uint64_t>(limit.rlim_cur);
  // The copy keeps rlim_max as it was, since an unprivileged process cannot raise a lowered hard
  // limit again.
  struct rlimit raised = limit;
  raised.rlim_cur = target;
  if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return static_cast<std::uint64_t>(limit.rlim_cur);
  return static_cast<std::uint64_t>(target);
}

}  // namespace platform::process
