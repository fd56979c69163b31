// The named start-up mutex of the single-instance check: an exclusive flock on
// "<runtime folder>/<name>.lock". The kernel drops the lock when its holder ends, however it ends,
// so a crashed first copy never blocks later starts (the device's abandoned mutex did the same).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/posix/UniqueFd.h"

namespace platform::instance {

class StartupLock {
 public:
  // Opens (or creates, mode 0600) the lock file of `name` without taking the lock. nullopt when the
  // name is not a plain file name or the file cannot be opened.
  [[nodiscard]] static std::optional<StartupLock> open(std::wstring_view name);

  StartupLock(StartupLock&& other) noexcept
      : m_fd(std::move(other.m_fd)), m_held(std::exchange(other.m_held, false)) {}
  StartupLock& operator=(StartupLock&& other) noexcept {
    m_fd = std::move(other.m_fd);
    m_held = std::exchange(other.m_held, false);
    return *this;
  }
  ~StartupLock() = default;  // closing the file releases the lock

  // Waits without time limit until this process holds the lock. False on an error.
  bool acquire();
  enum class Wait { acquired, timed_out, failed };
  // Waits at most `limit` of real time (the holder is another process, so no fake clock applies).
  // The wait blocks in flock, interrupted by a one-shot SIGALRM; the caller must not use SIGALRM.
  Wait acquire_for(std::chrono::milliseconds limit);
  // Takes the lock only when it is free at once.
  bool try_acquire();
  void release();
  bool held() const { return m_held; }

 private:
  explicit StartupLock(posix::UniqueFd fd) : m_fd(std::move(fd)) {}
  posix::UniqueFd m_fd;
  bool m_held = false;
};

}  // namespace platform::instance
