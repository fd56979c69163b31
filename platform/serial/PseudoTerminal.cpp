/*
 * Holds both ends of a pseudo-terminal: octets written to the receiver side come out at the port
 * side, which a reader opens by the path in device(). open() gives either a complete object or
 * null, closing both ends if the path cannot be found. A receiver descriptor of -1 marks the line
 * as hung up, and write() and hang_up() test for it.
 */
#include "platform/serial/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/serial/BaudTable.h"

namespace platform::serial {

PseudoTerminal::PseudoTerminal(int receiver_fd, int port_fd, std::filesystem::path device)
    : m_receiver_fd(receiver_fd), m_port_fd(port_fd), m_device(std::move(device)) {}

std::unique_ptr<PseudoTerminal> PseudoTerminal::open() {
  int receiver = -1;
  int port = -1;
  // openpty applies these settings before it returns, so no octet meets the default echo and line
  // editing. Until a port sets another rate, port_baud() gives 4800.
  termios raw {};
  ::cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&raw, B4800);
  ::cfsetospeed(&raw, B4800);
  if (::openpty(&receiver, &port, nullptr, &raw, nullptr) != 0) return nullptr;
  ::fcntl(receiver, F_SETFD, FD_CLOEXEC);
  ::fcntl(receiver, F_SETFL, ::fcntl(receiver, F_GETFL) | O_NONBLOCK);
  ::fcntl(port, F_SETFD, FD_CLOEXEC);
  char name[PATH_MAX];
  if (::ttyname_r(port, name, sizeof name) != 0) {
    ::close(receiver);
    ::close(port);
    return nullptr;
  }
  return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(receiver, port, name));
}

PseudoTerminal::~PseudoTerminal() {
  hang_up();
  ::close(m_port_fd);
}

bool PseudoTerminal::write(std::string_view octets, const std::function<bool()>& cancelled) {
  // The receiver side's descriptor does not block: a full line waits here, where it can be cancelled.
  while (!octets.empty()) {
    if (m_receiver_fd < 0) return false;
    const ssize_t n = ::write(m_receiver_fd, octets.data(), octets.size());
    if (n >= 0) {
      // A short write is normal; the rest goes out in the next round.
      octets.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno != EINTR && errno != EAGAIN) return false;
    if (cancelled && cancelled()) return false;
    if (errno == EAGAIN) {
      pollfd out{m_receiver_fd, POLLOUT, 0};
      ::poll(&out, 1, cancelled ? 100 : -1);
      if (cancelled && cancelled()) return false;
    }
  }
  return true;
}

void PseudoTerminal::hang_up() {
  if (m_receiver_fd >= 0) ::close(m_receiver_fd);
  // Lets the destructor call this again after an explicit hang-up without closing a descriptor
  // number reused since.
  m_receiver_fd = -1;
}

std::optional<int> PseudoTerminal::port_baud() const {
  termios tio {};
  if (::tcgetattr(m_port_fd, &tio) != 0) return std::nullopt;
  // A rate outside the shared table gives nothing, just as a failed tcgetattr does.
  return detail::baud_of(::cfgetispeed(&tio));
}

}  // namespace platform::serial
