// File and folder operations of the file system, in the program's text ('/' separated paths).
// Failures come back as std::error_code values holding the system's errno, which the callers keep
// as the "last error" of an operation.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/fs/File.h"

namespace platform::fs {

enum class EntryKind {
  file,    // a regular file
  folder,  // a directory
  other,   // a device, pipe, socket, or a symbolic link that leads nowhere (or round in a loop)
};

struct EntryInfo {
  EntryKind kind = EntryKind::other;
  bool is_link = false;  // the entry itself is a symbolic link; kind is what it leads to
  std::uint64_t size = 0;
  LocalTime created;     // birth time where the file system keeps one, else last change of the data
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Looks `path` up, following symbolic links for `kind`.
[[nodiscard]] std::error_code entry_info(const std::wstring& path, EntryInfo& out);

struct FolderEntry {
  std::wstring name;
  EntryInfo info;
};

// The entries of a folder, without "." and "..", sorted by name (code point order) so that every
// listing of the same folder comes in the same order. Names that are not valid UTF-8 are left out:
// the program could not name them back to the system.
[[nodiscard]] std::error_code list_folder(const std::wstring& path, std::vector<FolderEntry>& out);
// The same, leaving out without looking them up the regular files (as the listing itself tells,
// without following anything) whose name `keep_file` refuses: a folder of many files that a search
// passes over costs no look-up per file.
[[nodiscard]] std::error_code list_folder(const std::wstring& path, std::vector<FolderEntry>& out,
                                          const std::function<bool(std::wstring_view name)>& keep_file);

[[nodiscard]] std::error_code remove_file(const std::wstring& path);
// Removes an empty folder.
[[nodiscard]] std::error_code remove_folder(const std::wstring& path);

// Renames or moves a file or folder. An existing target is never replaced (the result is then
// EEXIST). Between file systems a regular file is copied (data, permissions, times), written through
// to the medium, and only then is the source deleted; a failed copy leaves the source as it was and
// no partial target. Folders do not move between file systems (EXDEV).
[[nodiscard]] std::error_code move_entry(const std::wstring& from, const std::wstring& to);

// Creates every missing folder of `path`, parents first (permissions 0777 before the umask).
// Success when the whole path exists as folders afterwards.
[[nodiscard]] std::error_code make_folders(const std::wstring& path);

// Octets that the caller may still write on the volume that holds `path` (which must exist).
std::optional<std::uint64_t> free_space(const std::wstring& path);

// The same with the volume's block size, the unit in which files take that room.
struct VolumeSpace {
  std::uint64_t free = 0;
  std::uint64_t block = 1;
};
std::optional<VolumeSpace> volume_space(const std::wstring& path);

// Replaces the file's content as one step: the data go to a temporary file in the same folder,
// which is written through to the medium and then renamed over `path`, so a crash or a full disk
// leaves either the old or the new content, never half a file. An existing file keeps its
// permissions; a new one gets `permissions` (before the umask). On failure the old file is untouched
// and the temporary file removed. A symbolic link at `path` is refused (ELOOP), never written
// through, and so is anything that is not a regular file.
[[nodiscard]] std::error_code replace_file(const std::wstring& path, std::string_view data,
                                           unsigned permissions = default_file_permissions);

}  // namespace platform::fs
