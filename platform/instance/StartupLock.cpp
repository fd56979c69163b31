/*
 * Uses flock on a per-name file to let one holder at a time through. open only gets the
 * descriptor; acquire, acquire_for and try_acquire then compete for the lock and record success in
 * m_held, which release clears. Since m_held answers repeated calls at once, acquisitions do not
 * nest: a single release gives up the lock however often it was taken.
 */
#include "platform/instance/StartupLock.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/time.h>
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

namespace {
void on_alarm(int) {}  // only interrupts the flock
}  // namespace

StartupLock::Wait StartupLock::acquire_for(std::chrono::milliseconds limit) {
  if (m_held || try_acquire()) return Wait::acquired;
  // Relies on errno still being what the flock in try_acquire left: EWOULDBLOCK means another
  // holder, which is worth waiting for.
  if (errno != EWOULDBLOCK) return Wait::failed;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  struct sigaction alarm{};
  alarm.sa_handler = on_alarm;  // no SA_RESTART: the flock returns EINTR
  sigemptyset(&alarm.sa_mask);
  struct sigaction previous{};
  ::sigaction(SIGALRM, &alarm, &previous);
  Wait result = Wait::timed_out;
  for (;;) {
    // Computed anew on each pass, because other signals can end flock with EINTR too and must not
    // restart the full limit.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // At least one microsecond is left here, so the timer is not set to zero, which would disarm
    // it. 2500000 microseconds become 2 s and 500000 us.
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    const int rc = ::flock(m_fd.get(), LOCK_EX);
    // Saved before setitimer, which may overwrite errno.
    const int error = errno;
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    if (rc == 0) {
      m_held = true;
      result = Wait::acquired;
      break;
    }
    if (error != EINTR) {
      result = Wait::failed;
      break;
    }
  }
  ::sigaction(SIGALRM, &previous, nullptr);
  return result;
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
