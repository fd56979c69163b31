/*
 * Carries out the stream and path operations by expanding each path and handing the work to
 * platform::fs. An opened File keeps one handle; the constructor records a failed open as a stream
 * error, and the operations test that error first, answering 0 or false without touching the
 * handle. The path functions hold nothing open: FileInfo looks its path up once, and its later
 * operations start again from the stored path.
 */
#include "base/File.h"

#include <limits>

#include "base/Path.h"
#include "platform/fs/FileSystem.h"

namespace os {
namespace {

// The mode is compared as a whole number, not as bit flags, so 3 or 5 matches no case and opens
// for reading and writing.
platform::fs::OpenMode open_mode(int mode) {
  switch (mode) {
    case File::mode_read: return platform::fs::OpenMode::read;
    case File::mode_create: return platform::fs::OpenMode::create;
    case File::mode_append: return platform::fs::OpenMode::append;
    case File::mode_read_no_link: return platform::fs::OpenMode::read_no_link;
    default: return platform::fs::OpenMode::read_write;
  }
}

}  // namespace

File::File(std::wstring_view path, int mode, unsigned permissions) {
  if (m_handle.open(liba::expand_path(path), open_mode(mode), permissions)) add_error(L"can't open file");
}

// A count below n is passed on as it is and adds no stream error here, so callers compare the
// result with n.
std::size_t File::read(void* buffer, std::size_t n) {
  if (has_error() || n == 0) return 0;
  return m_handle.read(buffer, n);
}

std::size_t File::read_at(void* buffer, std::size_t n, std::uint64_t position) {
  if (has_error() || n == 0) return 0;
  return m_handle.read_at(buffer, n, position);
}

std::size_t File::write(const void* buffer, std::size_t n) {
  if (has_error() || n == 0) return 0;
  return m_handle.write(buffer, n);
}

// Measures the move as the position after minus the position before: from 100, a distance of -30
// lands at 70 and gives -30.
std::int64_t File::skip(std::int64_t distance) {
  if (has_error() || distance == 0) return 0;
  const auto from = m_handle.seek(0, platform::fs::SeekFrom::current);
  if (!from) return 0;
  const auto to = m_handle.seek(distance, platform::fs::SeekFrom::current);
  if (!to) return 0;
  return static_cast<std::int64_t>(*to - *from);
}

std::uint64_t File::size() {
  if (has_error()) return 0;
  return m_handle.size().value_or(0);
}

bool File::seek(std::uint64_t position) {
  // A position above the signed maximum would turn negative in the cast below, so it is refused
  // first.
  if (has_error() || position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  return m_handle.seek(static_cast<std::int64_t>(position), platform::fs::SeekFrom::start).has_value();
}

std::uint64_t File::tell() {
  if (has_error()) return 0;
  return m_handle.seek(0, platform::fs::SeekFrom::current).value_or(0);
}

// A dead stream or a refused position stops at seek, before anything is cut. When only the cut
// fails, the position has already moved.
bool File::truncate(std::uint64_t position) { return seek(position) && m_handle.truncate(position); }

bool File::flush() { return !has_error() && m_handle.flush(); }

bool File::try_lock() { return !has_error() && m_handle.try_lock(); }

FileInfo::FileInfo(std::wstring_view path_) : path(path_) {
  platform::fs::EntryInfo info;
  const std::error_code error = platform::fs::entry_info(liba::expand_path(path), info);
  // Stored before the early return, so a failed lookup keeps its code while attributes stays
  // not_found and size 0.
  last_error = static_cast<std::uint32_t>(error.value());
  if (error) return;
  attributes = info.kind == platform::fs::EntryKind::folder ? attribute_directory : attribute_normal;
  size = info.size;
  // day_of_week keeps its default here because set_systemtime derives it.
  liba::SystemTime fields;
  fields.year = static_cast<std::uint16_t>(info.created.year);
  fields.month = static_cast<std::uint16_t>(info.created.month);
  fields.day = static_cast<std::uint16_t>(info.created.day);
  fields.hour = static_cast<std::uint16_t>(info.created.hour);
  fields.minute = static_cast<std::uint16_t>(info.created.minute);
  fields.second = static_cast<std::uint16_t>(info.created.second);
  fields.milliseconds = static_cast<std::uint16_t>(info.created.millisecond);
  creation_time.set_systemtime(fields);  // a time before 1601 stays unset
  m_is_link = info.is_link;
}

bool FileInfo::remove() {
  const std::wstring target = liba::expand_path(path);
  // The lookup follows links, so a link to a folder counts as a directory; m_is_link sends it to
  // remove_file instead. A path that was not found goes there too, and the resulting error is
  // stored.
  const std::error_code error =
      is_directory() && !m_is_link ? platform::fs::remove_folder(target) : platform::fs::remove_file(target);
  last_error = static_cast<std::uint32_t>(error.value());
  return !error;
}

bool FileInfo::move_to(std::wstring_view new_path) {
  const std::error_code error = platform::fs::move_entry(liba::expand_path(path), liba::expand_path(new_path));
  last_error = static_cast<std::uint32_t>(error.value());
  return !error;
}

double free_disk_space(std::wstring_view path) {
  // A double holds whole numbers exactly up to 2^53; larger counts are rounded.
  return static_cast<double>(platform::fs::free_space(liba::expand_path(path)).value_or(0));
}

bool volume_space(std::wstring_view path, std::uint64_t& free, std::uint64_t& block) {
  const std::optional<platform::fs::VolumeSpace> space = platform::fs::volume_space(liba::expand_path(path));
  free = space ? space->free : 0;
  // Both outputs are set on failure too, and a block of 1 keeps a caller's division by it defined.
  block = space ? space->block : 1;
  return space.has_value();
}

void make_directories(std::wstring_view path) { (void)platform::fs::make_folders(liba::expand_path(path)); }

void delete_file(std::wstring_view path) { (void)platform::fs::remove_file(liba::expand_path(path)); }

bool replace_file(std::wstring_view path, std::string_view data, unsigned permissions) {
  return !platform::fs::replace_file(liba::expand_path(path), data, permissions);
}

}  // namespace os
