#include "platform/instance/StartupLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/instance/RuntimeFolder.h"

namespace platform::instance {

std::optional<StartupLock> StartupLock::open(std::wstring_view name) {
  const std::optional<std::filesystem::path> path = runtime_file(name, ".lock");
  if (!path) return std::nullopt;
  // O_CLOEXEC: a program started by us (a browser) must not inherit, and so keep, the lock.
  posix::UniqueFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::nullopt;
  return StartupLock(std::move(fd));
}

bool StartupLock::acquire() {
  if (m_held) return true;
  while (::flock(m_fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  m_held = true;
  return true;
}

bool StartupLock::try_acquire() {
  if (m_held) return true;
  while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  m_held = true;
  return true;
}

void StartupLock::release() {
  if (!m_held) return;
  ::flock(m_fd.get(), LOCK_UN);
  m_held = false;
}

}  // namespace platform::instance
