/*
 * Path operations that turn the program's wide paths into UTF-8, call the system and hand errno
 * back as an error code, or nothing for the space queries. Single look-ups and folder listings
 * both take their details from info_at(). A move starts with the kernel's no-replace rename and
 * falls back to a hard link, a checked rename or a copy, depending on which error comes back.
 * replace_file() writes a temporary file beside the target and renames it into place. The one
 * piece of shared state is the counter that numbers those temporary files.
 */
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/text/Text.h"

namespace platform::fs {
namespace {

// Reads errno as it is now, so it has to run before clean-up calls such as close or unlink, which
// may overwrite it.
std::error_code last_error() { return {errno, std::generic_category()}; }
std::error_code error_of(int code) { return {code, std::generic_category()}; }

// A time that localtime_r cannot convert gives a default LocalTime. The system counts years from
// 1900 and months from 0, so 124 and 0 become 2024 and 1; 987654321 nanoseconds become 987
// milliseconds.
LocalTime to_local_time(std::int64_t seconds, std::uint32_t nanoseconds) {
  struct tm tm{};
  const time_t secs = static_cast<time_t>(seconds);
  LocalTime t;
  if (!localtime_r(&secs, &tm)) return t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  // tm_sec can be 60 in a leap second, which is folded into 59.
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  t.millisecond = static_cast<int>(nanoseconds / 1000000u);
  t.day_of_week = tm.tm_wday;
  return t;
}

EntryKind kind_of(unsigned mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::folder;
  return EntryKind::other;
}

// Fills `out` for the entry `name` relative to the folder descriptor `dir` (AT_FDCWD for a path).
std::error_code info_at(int dir, const char* name, EntryInfo& out) {
  constexpr unsigned wanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_INO | STATX_MTIME | STATX_BTIME;
  struct statx own{};
  if (::statx(dir, name, AT_SYMLINK_NOFOLLOW, wanted, &own) != 0) return last_error();
  // For an entry that is not a link this copy is already the answer, and the second statx is
  // skipped.
  struct statx target = own;
  out = EntryInfo{};
  out.is_link = S_ISLNK(own.stx_mode);
  if (out.is_link && ::statx(dir, name, 0, wanted, &target) != 0) {
    // A link that leads nowhere, or round in a loop: the link itself is what there is.
    target = own;
    out.kind = EntryKind::other;
  } else {
    out.kind = kind_of(target.stx_mode);
  }
  out.size = target.stx_size;
  // Not every file system records a birth time; stx_mask tells whether it was filled in, and the
  // modification time stands in otherwise.
  const statx_timestamp& when = (target.stx_mask & STATX_BTIME) ? target.stx_btime : target.stx_mtime;
  out.created = to_local_time(when.tv_sec, when.tv_nsec);
  // Major number in the upper 32 bits, minor in the lower: 8 and 1 give 0x800000001. With the
  // inode this identifies the file, and a link that resolves has the same pair as its target.
  out.device = (static_cast<std::uint64_t>(target.stx_dev_major) << 32) | target.stx_dev_minor;
  out.inode = target.stx_ino;
  return {};
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
std::string folder_part(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename or a removal in `folder` durable.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the caller's last_error().
      if (put == 0) errno = EIO;
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies the regular file `from` to the new file `to` (which must not exist), written through.
std::error_code copy_new_file(const std::string& from, const std::string& to, const struct stat& source) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_error();
  // O_EXCL makes an existing target fail with EEXIST. The umask may take bits off this mode, hence
  // the fchmod after the copy.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 07777);
  if (out < 0) {
    const std::error_code error = last_error();
    ::close(in);
    return error;
  }
  std::error_code error;
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), 1 << 16);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = last_error();
      break;
    }
    if (got == 0) break;
    if (!write_all(out, buffer.get(), static_cast<std::size_t>(got))) {
      error = last_error();
      break;
    }
  }
  if (!error) {
    ::fchmod(out, source.st_mode & 07777);
    // The times are set after the last write, since each write would renew the modification time.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) error = last_error();
  }
  // close can be the first to report a delayed write error; an earlier error takes precedence.
  if (::close(out) != 0 && !error) error = last_error();
  ::close(in);
  // A partial copy is removed, so a failed copy does not leave a target that looks complete.
  if (error) ::unlink(to.c_str());
  return error;
}

std::error_code move_between_file_systems(const std::string& from, const std::string& to) {
  struct stat source{};
  if (::lstat(from.c_str(), &source) != 0) return last_error();
  // Folders, links and special files are not copied; the caller gets the same EXDEV that the
  // rename gave.
  if (!S_ISREG(source.st_mode)) return error_of(EXDEV);
  if (std::error_code error = copy_new_file(from, to, source)) return error;
  // The copy's folder entry is made durable before the source goes, so that a crash in between
  // leaves at least one complete file.
  sync_folder(folder_part(to));
  if (::unlink(from.c_str()) != 0) {
    // The source cannot go: undo the copy so that the file exists once, where it was.
    const std::error_code error = last_error();
    ::unlink(to.c_str());
    return error;
  }
  sync_folder(folder_part(from));
  return {};
}

// For file systems without an atomic no-replace rename: a hard link never replaces its target.
std::error_code move_without_replace_support(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  if (errno == EEXIST) return last_error();
  if (errno == EXDEV) return move_between_file_systems(from, to);
  struct stat st{};
  // A plain rename would replace the target, so its existence is checked first; lstat also counts
  // a link that leads nowhere. This path serves folders, which cannot be hard linked.
  if (::lstat(to.c_str(), &st) == 0) return error_of(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return errno == EXDEV ? move_between_file_systems(from, to) : last_error();
  return {};
}

// Atomic, so that threads replacing files at the same time draw different numbers; the process id
// in the name separates processes.
std::atomic<unsigned> g_temporary_counter{0};

}  // namespace

std::error_code entry_info(const std::wstring& path, EntryInfo& out) {
  return info_at(AT_FDCWD, text::to_utf8(path).c_str(), out);
}

std::error_code list_folder(const std::wstring& path, std::vector<FolderEntry>& out) {
  return list_folder(path, out, {});
}

// `keep_file` is asked only about entries the folder itself marks as regular files; folders, links
// and entries of unknown type are listed whatever it would say. When reading breaks off with an
// error, the entries found so far stay in `out`.
std::error_code list_folder(const std::wstring& path, std::vector<FolderEntry>& out,
                            const std::function<bool(std::wstring_view name)>& keep_file) {
  out.clear();
  DIR* dir = ::opendir(text::to_utf8(path).c_str());
  if (!dir) return last_error();
  const int dir_fd = ::dirfd(dir);
  // readdir returns null both at the end and on an error, and leaves errno unchanged at the end,
  // so errno has to start at zero.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    FolderEntry item;
    item.name = text::from_utf8(name);
    // A name that does not survive the conversion both ways is left out, because a path built from
    // item.name would not lead back to the entry.
    if (text::to_utf8(item.name) != name) continue;
    // DT_REG is the entry itself (a link is DT_LNK), so a refused name needs no look-up.
    if (keep_file && entry->d_type == DT_REG && !keep_file(item.name)) continue;
    if (info_at(dir_fd, entry->d_name, item.info)) continue;  // gone meanwhile
    out.push_back(std::move(item));
    errno = 0;
  }
  const int read_error = errno;
  ::closedir(dir);
  // readdir gives no useful order; this one compares character codes, so "B" comes before "a".
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return read_error ? error_of(read_error) : std::error_code();
}

// Removes a link itself, not what it points to.
std::error_code remove_file(const std::wstring& path) {
  return ::unlink(text::to_utf8(path).c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code remove_folder(const std::wstring& path) {
  return ::rmdir(text::to_utf8(path).c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code move_entry(const std::wstring& from, const std::wstring& to) {
  const std::string source = text::to_utf8(from);
  const std::string target = text::to_utf8(to);
  // Check and rename are one step in the kernel, so an existing target gives EEXIST and is not
  // replaced.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EXDEV) return move_between_file_systems(source, target);
  if (errno == EINVAL || errno == ENOSYS) {
    // EINVAL also means "into itself": leave that to the plain rename's own answer below.
    return move_without_replace_support(source, target);
  }
  return last_error();
}

std::error_code make_folders(const std::wstring& path) {
  const std::string full = text::to_utf8(path);
  // The search starts at 1 to pass over a leading slash: "/a/b/c" makes "/a" and "/a/b" here and
  // the full path below.
  for (std::size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
    ::mkdir(full.substr(0, slash).c_str(), 0777);  // an existing folder or a read-only medium is fine here
  }
  if (::mkdir(full.c_str(), 0777) == 0) return {};
  // Saved because stat overwrites errno. If the path turns out to be a folder, or a link to one,
  // the call succeeds; only when nothing is found there does the mkdir error count.
  const int error = errno;
  struct stat st{};
  if (::stat(full.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? std::error_code() : error_of(ENOTDIR);
  return error_of(error);
}

std::optional<std::uint64_t> free_space(const std::wstring& path) {
  const std::optional<VolumeSpace> space = volume_space(path);
  if (!space) return std::nullopt;
  return space->free;
}

std::optional<VolumeSpace> volume_space(const std::wstring& path) {
  struct statvfs st{};
  if (::statvfs(text::to_utf8(path).c_str(), &st) != 0) return std::nullopt;
  VolumeSpace space;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000 octets.
  space.free = static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  // Never 0, so a caller can divide by it.
  space.block = st.f_frsize > 0 ? static_cast<std::uint64_t>(st.f_frsize) : 1;
  return space;
}

std::error_code replace_file(const std::wstring& path, std::string_view data, unsigned permissions) {
  const std::string target = text::to_utf8(path);
  struct stat existing{};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  // A link at the target is not written through: in a folder that others or a storage card control
  // it could lead the program's data over any file the user may write.
  if (exists && S_ISLNK(existing.st_mode)) return error_of(ELOOP);
  if (exists && !S_ISREG(existing.st_mode)) return error_of(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);

  // The temporary file goes into the target's own folder because a rename cannot cross file
  // systems.
  const std::string folder = folder_part(target);
  // Without a slash, npos + 1 wraps to 0 and the whole path is the base name.
  const std::string base = target.substr(target.find_last_of('/') + 1);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For "data/a.txt", process 42 and counter 7 this is "data/.a.txt.tmp-42-7".
    temporary = folder + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                std::to_string(g_temporary_counter.fetch_add(1));
    // O_EXCL: a name taken by anything, a planted link included, is passed over, never followed.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                exists ? (existing.st_mode & 07777) : (permissions & 07777));
    if (fd < 0 && errno != EEXIST) return last_error();
  }
  if (fd < 0) return error_of(EEXIST);

  std::error_code error;
  if (exists) ::fchmod(fd, existing.st_mode & 07777);  // exactly the old permissions, whatever the umask
  if (!write_all(fd, data.data(), data.size())) error = last_error();
  // The data must reach the medium before the rename; otherwise a crash could leave the target's
  // name on an empty or partial file.
  if (!error && ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = last_error();
  // Until the rename succeeds the target is untouched, so only the temporary file has to be
  // cleared away.
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  sync_folder(folder);
  return {};
}

}  // namespace platform::fs
