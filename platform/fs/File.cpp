/*
 * All operations work on the single descriptor in m_fd, where -1 means no file: open() sets it,
 * close() and the destructor give it back. On a closed handle the transfers return 0 and the other
 * operations report failure without asking the system. read(), write() and read_at() share one
 * loop, which turns interruptions and partial transfers into one total. read(), write() and seek()
 * depend on the descriptor's current position, which read_at() leaves alone.
 */
#include "platform/fs/File.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/Text.h"

namespace platform::fs {

FileHandle::~FileHandle() { close(); }

// The source is set to -1 so that its destructor does not close the descriptor that this handle
// now owns.
FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(other.m_fd), m_size_at_open(other.m_size_at_open) {
  other.m_fd = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a handle assigned to itself would close its own file.
  if (this != &other) {
    close();
    m_fd = other.m_fd;
    m_size_at_open = other.m_size_at_open;
    other.m_fd = -1;
  }
  return *this;
}

std::error_code FileHandle::open(const std::wstring& path, OpenMode mode, unsigned permissions) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::read_no_link: flags |= O_RDONLY | O_NOFOLLOW; break;
    case OpenMode::create: flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    // O_APPEND is not set: the position goes to the end once, by the seek below, and a later
    // seek() can move writes elsewhere.
    case OpenMode::append: flags |= O_WRONLY | O_CREAT | O_NOFOLLOW; break;
    case OpenMode::read_write: flags |= O_RDWR | O_CREAT | O_NOFOLLOW; break;
  }
  // Not blocking on open, so that a named pipe or a device among the program's files cannot hang it;
  // anything but a regular file is refused right after.
  const std::string name = text::to_utf8(path);
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NONBLOCK, permissions & 07777);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {errno, std::generic_category()};
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A failed fstat leaves `st` zeroed, so it is reported as EINVAL too.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return {error, std::generic_category()};
  }
  // O_NONBLOCK stays set: it changes nothing for a regular file, and clearing it would cost two
  // system calls for every file opened.
  if (mode == OpenMode::create && (st.st_mode & 07777 & ~permissions) != 0) {
    ::fchmod(fd, st.st_mode & 07777 & permissions);
  }
  m_fd = fd;
  m_size_at_open = static_cast<std::uint64_t>(st.st_size);
  // seek() works on m_fd, so the descriptor must be stored first; errno is saved before close()
  // can change it.
  if (mode == OpenMode::append && !seek(0, SeekFrom::end)) {
    const int error = errno;
    close();
    return {error, std::generic_category()};
  }
  return {};
}

void FileHandle::close() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
    m_size_at_open = 0;
  }
}

namespace {

// Repeats `step(done)` (one read or write call for the octets from `done` on) until all `n` octets
// moved, the call reports the end or an error; interruptions are retried.
template <typename Step>
std::size_t transfer(std::size_t n, Step step) {
  // For n = 10 and calls that return 4, an interruption and 6, `done` goes 0, 4, 4, 10.
  std::size_t done = 0;
  while (done < n) {
    const ssize_t moved = step(done);
    if (moved < 0 && errno == EINTR) continue;
    // Zero is the end of the file for a read; an error after some progress shows only as a count
    // below `n`.
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

}  // namespace

std::size_t FileHandle::read(void* buffer, std::size_t n) {
  if (m_fd < 0) return 0;
  auto* out = static_cast<char*>(buffer);
  return transfer(n, [&](std::size_t done) { return ::read(m_fd, out + done, n - done); });
}

std::size_t FileHandle::read_at(void* buffer, std::size_t n, std::uint64_t offset) {
  // off_t is signed, so a larger offset would turn negative in the cast.
  if (m_fd < 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  auto* out = static_cast<char*>(buffer);
  return transfer(n, [&](std::size_t done) {
    return ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
  });
}

std::size_t FileHandle::write(const void* buffer, std::size_t n) {
  if (m_fd < 0) return 0;
  const auto* in = static_cast<const char*>(buffer);
  return transfer(n, [&](std::size_t done) { return ::write(m_fd, in + done, n - done); });
}

std::optional<std::uint64_t> FileHandle::seek(std::int64_t offset, SeekFrom from) {
  if (m_fd < 0) return std::nullopt;
  const int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  // A position past the end is accepted; a later write there leaves a gap that reads as zeros.
  const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> FileHandle::size() const {
  struct stat st{};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// A length beyond the present end extends the file with zeros.
bool FileHandle::truncate(std::uint64_t length) {
  if (m_fd < 0 || length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  int result;
  do {
    result = ::ftruncate(m_fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileHandle::flush() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

bool FileHandle::try_lock() {
  if (m_fd < 0) return false;
  int result;
  do {
    // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK, which ends the loop.
    result = ::flock(m_fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace platform::fs
