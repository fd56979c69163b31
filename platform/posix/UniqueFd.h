// An owned file descriptor, closed when the owner goes, and the loops that every descriptor user
// needs: whole writes and reads over short transfers and EINTR.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace platform::posix {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  explicit operator bool() const { return valid(); }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1);

 private:
  int m_fd = -1;
};

// Writes every octet (send() with MSG_NOSIGNAL on sockets, so a closed peer is an error and not a
// signal). False on any error, errno set.
bool write_all(int fd, std::string_view octets);
// Reads exactly n octets into buffer. Returns the count read before end of file or an error (errno
// set on error, 0 at end of file), so a result below n means the data did not all arrive.
std::size_t read_full(int fd, void* buffer, std::size_t n);

}  // namespace platform::posix
