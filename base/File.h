// Files of the program: the octet stream over a file, and the small file and folder operations.
// Every path goes through the path macros and the separator conversion (base/Path.h) first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/Nocopy.h"
#include "base/Stream.h"
#include "platform/fs/File.h"
#include "platform/fs/StorageCards.h"

namespace os {

// A file opened in one of four modes; a file that does not open is a dead stream with the error
// "can't open file". Sizes and positions are 64-bit (the device's were the low 32 bits).
class File final : public liba::ResourceReaderWriterBase, private liba::Nocopy {
 public:
  enum : int {
    mode_read = 0,    // read; fails when the file is missing
    mode_create = 1,  // write; created, or truncated to zero
    mode_append = 2,  // write; created when missing, the position at its end
    mode_read_no_link = 4,  // read; fails when the file is missing or is a symbolic link
    // any other value: read and write, created when missing
  };
  // The writing modes never open a symbolic link (platform::fs::OpenMode).

  // `permissions` apply to a file that this opening creates (and, in mode 1, they take away bits
  // from an existing one); private files such as the log pass platform::fs::private_file_permissions.
  File(std::wstring_view path, int mode, unsigned permissions = platform::fs::default_file_permissions);
  ~File() override = default;

  std::size_t read(void* buffer, std::size_t n) override;
  std::size_t write(const void* buffer, std::size_t n) override;
  // Reads from `position` on; the position does not move.
  std::size_t read_at(void* buffer, std::size_t n, std::uint64_t position);
  // The distance actually moved; 0 for a distance of 0 or on failure.
  std::int64_t skip(std::int64_t distance) override;
  // 0 on failure.
  std::uint64_t size() override;
  // The size when the file opened; 0 for a file that did not open.
  std::uint64_t size_at_open() const { return has_error() ? 0 : m_handle.size_at_open(); }
  bool seek(std::uint64_t position) override;
  // 0 on failure.
  std::uint64_t tell() override;
  // Moves to `position` and ends the file there.
  bool truncate(std::uint64_t position);
  // Writes the file's data through to the medium.
  bool flush();
  // An exclusive lock on the open file, held until it closes; false when another opening holds it.
  bool try_lock();

 private:
  platform::fs::FileHandle m_handle;
};

// One path looked up: whether and what it is, its size and creation time. Symbolic links are
// followed; a link that leads nowhere is found, as a file.
class FileInfo {
 public:
  static constexpr std::uint32_t not_found = 0xFFFFFFFF;
  static constexpr std::uint32_t attribute_directory = 16;
  static constexpr std::uint32_t attribute_normal = 128;

  explicit FileInfo(std::wstring_view path);

  bool is_directory() const { return attributes != not_found && (attributes & attribute_directory) != 0; }
  // Removes the folder (an empty one) or deletes the file; a symbolic link itself is removed, not
  // what it leads to. Stores the error code; true on success.
  bool remove();
  // Renames or moves the entry; an existing target is never replaced. Stores the error code; true on
  // success. `path` keeps the old name.
  bool move_to(std::wstring_view new_path);

  std::wstring path;                      // as given
  std::uint32_t attributes = not_found;
  std::uint32_t last_error = 0;           // errno of the last operation, 0 after a success
  std::uint64_t size = 0;
  liba::DateTime creation_time;           // local time; the unset value when not found

 private:
  bool m_is_link = false;
};

// Octets free for the caller on the volume that holds `path`; 0 when that cannot be told (a folder
// that does not exist yet).
double free_disk_space(std::wstring_view path);
// The same in octets with the volume's block size (the unit files take room in); false, and 0 free
// octets, when that cannot be told.
bool volume_space(std::wstring_view path, std::uint64_t& free, std::uint64_t& block);
// Creates every missing folder of the path, parents first; errors are ignored.
void make_directories(std::wstring_view path);
// Deletes the file; errors are ignored.
void delete_file(std::wstring_view path);
// Replaces the file's whole content so that a crash leaves the old or the new content, never a
// mix (platform::fs::replace_file); a symbolic link at `path` is refused. True on success.
[[nodiscard]] bool replace_file(std::wstring_view path, std::string_view data,
                                unsigned permissions = platform::fs::default_file_permissions);

// The card's root folder for a name that enumerate_storage_cards reported (base/Finder.h); the
// device wrote "\" + name.
using platform::fs::storage_card_root;

}  // namespace os
