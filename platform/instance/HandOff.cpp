/*
 * Passes one tagged message between processes of the same user over a Unix stream socket in the
 * runtime folder. The sender connects, writes an 8-byte header (tag, then data size) and the data,
 * and waits for a single reply byte. The receiver's thread accepts one connection at a time, reads
 * the message under a deadline, runs the callback and only then replies; closing without a reply
 * is how it refuses. An eventfd tells that thread to stop, and the destructor signals it, joins
 * the thread and then removes the socket file.
 */
#include "platform/instance/HandOff.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/instance/RuntimeFolder.h"
#include "platform/posix/UniqueFd.h"

namespace platform::instance {
namespace {

using posix::UniqueFd;

constexpr std::uint8_t reply_taken = 0x01;

// Fails when the path and its terminating zero do not fit sun_path; a shortened path would name a
// different socket.
bool make_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Low byte first whatever the machine: 0x01020304 goes out as 04 03 02 01, and get_u32 reverses
// it.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// 1500 ms becomes 1 s and 500000 us. To the kernel a time-out of 0 means waiting without limit.
void set_timeouts(int fd, int timeout_ms) {
  timeval tv{};
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = (timeout_ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Peer time-outs are real time on purpose: the kernel's poll waits on it, not on the program clock.
std::int64_t real_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

enum class Probe { nobody, alive, error };

// Only a refused connection or a missing file proves that nobody listens; other failures stay
// errors so that start() does not remove the file. A live receiver sees the probe as a connection
// that ends before its header and drops it without calling back.
Probe probe(const sockaddr_un& address) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return Probe::error;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return Probe::alive;
  return (errno == ECONNREFUSED || errno == ENOENT) ? Probe::nobody : Probe::error;
}

}  // namespace

SendResult send_hand_off(std::wstring_view name, const HandOff& message, int timeout_ms) {
  if (message.data.size() > max_hand_off_octets) return SendResult::failed;
  const std::optional<std::filesystem::path> path = runtime_file(name, ".sock");
  sockaddr_un address{};
  if (!path || !make_address(*path, address)) return SendResult::failed;

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return SendResult::failed;
  // Set before connect, because on Linux the send time-out also bounds the wait for a place in a
  // full backlog.
  set_timeouts(fd.get(), timeout_ms);
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINTR) continue;
    return (errno == ECONNREFUSED || errno == ENOENT) ? SendResult::no_receiver : SendResult::failed;
  }

  std::string request;
  request.reserve(8 + message.data.size());
  put_u32(request, message.tag);
  put_u32(request, static_cast<std::uint32_t>(message.data.size()));
  request += message.data;
  if (!posix::write_all(fd.get(), request)) {
    return (errno == EPIPE || errno == ECONNRESET) ? SendResult::refused : SendResult::failed;
  }
  unsigned char reply = 0;
  if (posix::read_full(fd.get(), &reply, 1) == 1) {
    return reply == reply_taken ? SendResult::delivered : SendResult::refused;
  }
  // The receiver replies after its callback returns, so a time-out here gives failed even though a
  // slow callback may already have the message.
  return (errno == 0 || errno == ECONNRESET) ? SendResult::refused : SendResult::failed;
}

// Lives on the heap because the thread keeps a plain pointer to it. device and inode identify the
// socket file this receiver created.
struct HandOffReceiver::State {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
  UniqueFd listener;
  UniqueFd wake;
  Callback callback;
  int peer_timeout_ms = 0;
  std::thread thread;

  void run();
  void serve(int connection);
  // Waits for `fd` to become readable before `deadline`; false on time-out or a stop request.
  bool wait_readable(int fd, std::int64_t deadline);
  bool receive(int connection, void* buffer, std::size_t n, std::int64_t deadline);
};

// The remaining time is worked out again on each round, so interrupted polls do not extend the
// deadline. The wake event is never read, so it stays readable and also stops run() afterwards.
bool HandOffReceiver::State::wait_readable(int fd, std::int64_t deadline) {
  for (;;) {
    const std::int64_t left = deadline - real_ms();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake.get(), POLLIN, 0}};
    const int r = ::poll(fds, 2, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (fds[1].revents & POLLIN)) return false;
    return true;
  }
}

// One deadline covers all the pieces, so a peer sending byte by byte gains no time. MSG_DONTWAIT
// keeps recv from blocking if the data is gone after poll; EAGAIN then returns to the timed wait.
// A request for 0 bytes succeeds at once.
bool HandOffReceiver::State::receive(int connection, void* buffer, std::size_t n, std::int64_t deadline) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    if (!wait_readable(connection, deadline)) return false;
    const ssize_t got = ::recv(connection, out + done, n - done, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (got == 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

void HandOffReceiver::State::serve(int connection) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) return;
  // A peer running as another user is dropped before anything it sent is read.
  if (peer.uid != ::geteuid()) return;

  const std::int64_t deadline = real_ms() + peer_timeout_ms;
  unsigned char header[8];
  if (!receive(connection, header, sizeof header, deadline)) return;
  HandOff message;
  message.tag = get_u32(header);
  const std::uint32_t size = get_u32(header + 4);
  // The size comes from the peer, so it is checked before memory is allocated for it.
  if (size > max_hand_off_octets) return;
  message.data.resize(size);
  if (!receive(connection, message.data.data(), size, deadline)) return;

  // Runs on the receiver's thread, and further connections wait in the backlog until it returns.
  callback(std::move(message));
  const char reply = static_cast<char>(reply_taken);
  set_timeouts(connection, peer_timeout_ms);
  posix::write_all(connection, std::string_view(&reply, 1));
}

void HandOffReceiver::State::run() {
  for (;;) {
    pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) return;
    if (!(fds[0].revents & POLLIN)) continue;
    UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) serve(connection.get());
  }
}

std::unique_ptr<HandOffReceiver> HandOffReceiver::start(std::wstring_view name, Callback callback,
                                                        int peer_timeout_ms) {
  const std::optional<std::filesystem::path> path = runtime_file(name, ".sock");
  sockaddr_un address{};
  if (!path || !make_address(*path, address)) return nullptr;

  auto state = std::make_unique<State>();
  state->path = *path;
  state->callback = std::move(callback);
  state->peer_timeout_ms = peer_timeout_ms;
  state->listener = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  state->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC));
  if (!state->listener || !state->wake) return nullptr;

  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  if (::bind(state->listener.get(), raw, sizeof address) != 0) {
    // A socket file that nothing listens on is left by a copy that crashed: take its place. One
    // that answers belongs to a live receiver, which stays.
    if (errno != EADDRINUSE || probe(address) != Probe::nobody) return nullptr;
    struct stat st {};
    // bind also fails with EADDRINUSE on an ordinary file, and connecting to one is refused just
    // like a dead socket, so the type is checked to avoid deleting something else.
    if (::lstat(path->c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || ::unlink(path->c_str()) != 0) return nullptr;
    if (::bind(state->listener.get(), raw, sizeof address) != 0) return nullptr;
  }
  struct stat st {};
  // The mode is set before listen; until then connections are refused, so nobody gets in under the
  // wider permissions.
  if (::chmod(path->c_str(), 0600) != 0 || ::lstat(path->c_str(), &st) != 0 ||
      ::listen(state->listener.get(), 8) != 0) {
    ::unlink(path->c_str());
    return nullptr;
  }
  state->device = st.st_dev;
  state->inode = st.st_ino;
  // Moving the unique_ptr below does not move the State, so this pointer stays valid until the
  // destructor has joined the thread.
  State* s = state.get();
  state->thread = std::thread([s] { s->run(); });
  return std::unique_ptr<HandOffReceiver>(new HandOffReceiver(std::move(state)));
}

HandOffReceiver::HandOffReceiver(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Waits for a callback in progress, so it must not run on the receiver's own thread, which cannot
// join itself.
HandOffReceiver::~HandOffReceiver() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_state->wake.get(), &one, sizeof one);
  if (m_state->thread.joinable()) m_state->thread.join();
  m_state->listener.reset();
  struct stat st {};
  // Once the listener is closed, a new receiver may take over the path; a different device or
  // inode means the file is now its own and stays.
  if (::lstat(m_state->path.c_str(), &st) == 0 && st.st_dev == m_state->device && st.st_ino == m_state->inode) {
    ::unlink(m_state->path.c_str());
  }
}

const std::filesystem::path& HandOffReceiver::socket_path() const { return m_state->path; }

}  // namespace platform::instance
