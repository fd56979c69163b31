/*
 * Closes owned descriptors and moves whole buffers through raw ones, carrying on after short
 * transfers and EINTR. write_all reports only success or failure; read_full returns the count and
 * leaves the cause of a short one in errno.
 */
#include "platform/posix/UniqueFd.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

void UniqueFd::reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);  // no retry on EINTR: on Linux the descriptor is gone either way
  m_fd = fd;
}

bool write_all(int fd, std::string_view octets) {
  struct stat st {};
  // On a socket whose peer is gone, MSG_NOSIGNAL gives an EPIPE error instead of SIGPIPE. send
  // works on sockets only, so other descriptors use write.
  const bool socket = ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  std::size_t done = 0;
  while (done < octets.size()) {
    const ssize_t n = socket ? ::send(fd, octets.data() + done, octets.size() - done, MSG_NOSIGNAL)
                             : ::write(fd, octets.data() + done, octets.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t read_full(int fd, void* buffer, std::size_t n) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (got == 0) {
      // Marks end of file, so that callers such as Folder::read can tell it from a read error.
      errno = 0;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace platform::posix
