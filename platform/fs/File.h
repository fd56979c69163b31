// An open file of the file system: the one owner of a file descriptor, with the transfers looped
// over interruptions and short counts. Paths are the program's text ('/' separated) and go to the
// system as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace platform::fs {

// Permissions of a newly created file before the umask; the log and other private files ask for
// `private_file_permissions`.
inline constexpr unsigned default_file_permissions = 0666;
inline constexpr unsigned private_file_permissions = 0600;

// The writing modes never open a symbolic link (ELOOP): a link planted in a folder that others or a
// storage card control must not make the program write into a file elsewhere.
enum class OpenMode {
  read,          // read only; the file must exist; a symbolic link is followed
  read_no_link,  // read only; the file must exist and must not be a symbolic link
  create,        // write only; created, or truncated to zero when it exists
  append,        // write only; created when missing, the position at its end
  read_write,    // read and write; created when missing
};

enum class SeekFrom { start, current, end };

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens `path` (closing what was open). `permissions` apply to a file this call creates; in the
  // create mode they also take away bits from an existing file's permissions, so a private file
  // that is written anew stays private. Only regular files open.
  [[nodiscard]] std::error_code open(const std::wstring& path, OpenMode mode,
                                     unsigned permissions = default_file_permissions);
  bool is_open() const { return m_fd >= 0; }
  void close();

  // The octets moved; fewer than `n` at the end of the file or when the system refuses.
  std::size_t read(void* buffer, std::size_t n);
  std::size_t write(const void* buffer, std::size_t n);
  // Reads from `offset` on without using or moving the position (one system call, not two).
  std::size_t read_at(void* buffer, std::size_t n, std::uint64_t offset);

  // The new position from the start, or nothing when the system refuses (a position before the start).
  std::optional<std::uint64_t> seek(std::int64_t offset, SeekFrom from);
  std::optional<std::uint64_t> size() const;
  // The size the file had when it opened (after a create mode's truncation): what size() said then,
  // without asking the system again.
  std::uint64_t size_at_open() const { return m_size_at_open; }
  // Ends the file at `length` octets; the position does not move.
  bool truncate(std::uint64_t length);
  // Writes the file's data through to the medium.
  bool flush();
  // Takes an exclusive advisory lock (flock) on the open file without waiting; it holds until the
  // file is closed. False when another open file holds it (in this process or another).
  bool try_lock();

 private:
  int m_fd = -1;
  std::uint64_t m_size_at_open = 0;
};

}  // namespace platform::fs
