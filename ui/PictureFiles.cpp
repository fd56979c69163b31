/*
 * Turns a skin's picture names into bytes, either from an entry of the skin file opened as an
 * archive or from a file in the skin's folder. On the folder route, picture_folder() gives the
 * root, find_in_folder() resolves the name to a path below it, and read_file_bytes() opens that
 * path. Both routes end in read_stream_bytes(), which applies the size limit. Failures come back
 * as an empty optional; the folder route also gives the reason in `why`, while
 * read_archive_entry() discards it.
 */
#include "ui/PictureFiles.h"

#include <algorithm>
#include <cwctype>
#include <system_error>

#include "base/File.h"
#include "base/Path.h"
#include "base/ZipFile.h"
#include "platform/text/Text.h"

namespace skinner {
namespace fs = std::filesystem;

std::optional<Bytes> read_archive_entry(const std::wstring& skin_path, const std::wstring& name) {
  liba::ZipFile archive(skin_path);
  if (!archive.find(name)) return std::nullopt;
  std::string why;
  return read_stream_bytes(archive, max_picture_file_bytes, why);
}

fs::path picture_folder(const std::wstring& skin_path) {
  fs::path folder = fs::path(platform::text::to_utf8(liba::expand_path(skin_path))).parent_path();
  // A bare file name has no parent path, so its pictures are looked up in the current folder.
  return folder.empty() ? fs::path(".") : folder;
}

namespace {

bool same_ignoring_case(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

// The entry of `dir` named `part`, exactly or else without regard to case.
std::optional<fs::path> entry_named(const fs::path& dir, const std::wstring& part) {
  std::error_code ec;
  const fs::path exact = dir / platform::text::to_utf8(part);
  // The exact spelling wins where a folder holds names that differ only in case. Otherwise the
  // first match in directory order is taken, and that order is unspecified.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (same_ignoring_case(platform::text::from_utf8(it->path().filename().string()), part)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_in_folder(const fs::path& folder, const std::wstring& name, std::string& why) {
  std::vector<std::wstring> parts;
  std::wstring current;
  if (!name.empty() && (name[0] == L'/' || name[0] == L'\\')) {
    why = "absolute picture name";
    return std::nullopt;
  }
  for (wchar_t c : name) {
    if (c == 0) {
      why = "picture name holds a NUL";
      return std::nullopt;
    }
    if (c == L'/' || c == L'\\') {
      // Empty parts are dropped, so "a//b.png" and "a/b.png" name the same file.
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  if (parts.empty()) {
    why = "empty picture name";
    return std::nullopt;
  }
  for (const std::wstring& p : parts) {
    // All parts are checked before the disk is touched. The colon test catches drive prefixes such
    // as "C:".
    if (p == L".." || (p.size() >= 2 && p[1] == L':')) {
      why = "picture name leaves the skin folder";
      return std::nullopt;
    }
  }
  fs::path at = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == L".") continue;
    auto next = entry_named(at, parts[i]);
    if (!next) {
      why = "no such file";
      return std::nullopt;
    }
    std::error_code ec;
    // Folder searches do not follow links into folders.
    if (i + 1 < parts.size() && !fs::is_directory(fs::symlink_status(*next, ec))) {
      why = "no such folder";
      return std::nullopt;
    }
    at = *next;
  }
  std::error_code ec;
  if (!fs::is_regular_file(at, ec)) {
    why = "not a file";
    return std::nullopt;
  }
  // A link may still lead out of the folder.
  const fs::path real = fs::canonical(at, ec);
  const fs::path root = fs::canonical(folder, ec);
  if (ec) {
    why = "cannot resolve the skin folder";
    return std::nullopt;
  }
  // Compares whole path components, because a plain text prefix would accept "/skins/ab" as lying
  // inside "/skins/a".
  auto r = real.begin();
  for (auto f = root.begin(); f != root.end(); ++f, ++r) {
    if (r == real.end() || *r != *f) {
      why = "picture file lies outside the skin folder";
      return std::nullopt;
    }
  }
  return at;
}

std::optional<Bytes> read_file_bytes(const fs::path& path, std::uintmax_t limit, std::string& why) {
  os::File file(platform::text::from_utf8(path.string()), os::File::mode_read);
  if (file.has_error()) {
    why = "cannot open the file";
    return std::nullopt;
  }
  return read_stream_bytes(file, limit, why);
}

std::optional<Bytes> read_stream_bytes(liba::StreamReader& stream, std::uintmax_t limit, std::string& why) {
  // The minimum keeps the unsigned subtraction from wrapping: a stream of 100 bytes standing at 30
  // leaves 70, and one standing past its end leaves 0.
  const std::uint64_t size = stream.size() - std::min(stream.size(), stream.tell());
  if (size > limit) {
    why = "file too large";
    return std::nullopt;
  }
  Bytes bytes(static_cast<std::size_t>(size));
  // A short read is a failure, so callers never get a partly filled buffer.
  if (stream.read(bytes.data(), bytes.size()) != bytes.size() || stream.has_error()) {
    why = "cannot read the file";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace skinner
