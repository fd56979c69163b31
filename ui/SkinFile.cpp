#include "ui/SkinFile.h"

#include "base/File.h"
#include "base/Path.h"
#include "base/ZipFile.h"
#include "ui/CompiledSkin.h"
#include "ui/Log.h"
#include "ui/PictureFiles.h"

namespace skinner {
namespace {

// Moves the archive to its first entry whose extension is "skin" (in any case); false when the
// walk ends before one (the file is no archive, or holds none).
bool find_skin_entry(liba::ZipFile& archive) {
  for (std::wstring name = archive.next_entry(); !name.empty(); name = archive.next_entry())
    if (liba::is_same_path(liba::get_extension(name), L"skin")) return true;
  return false;
}

// The first octets of the stream, up to `count`.
std::vector<std::uint8_t> read_prefix(liba::StreamReader& stream, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  bytes.resize(stream.read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_skin_file(const std::wstring& path) {
  // Sizes, whether from the file system or an archive's header, are checked before allocating.
  std::string why;
  liba::ZipFile archive(path);
  if (find_skin_entry(archive)) {
    auto bytes = read_stream_bytes(archive, static_cast<std::uintmax_t>(max_skin_size), why);
    if (!bytes) write_log(L"Error: skin [" + path + L"] failed to load from archive\n");
    return bytes;
  }
  os::File file(path, os::File::mode_read);
  auto bytes = file.has_error() ? std::nullopt : read_stream_bytes(file, static_cast<std::uintmax_t>(max_skin_size), why);
  if (!bytes) write_log(L"Error: skin [" + path + L"] failed to load\n");
  return bytes;
}

bool skin_file_matches(const std::wstring& path, std::wstring_view expected, platform::gfx::Size screen,
                       ExactFit* fit) {
  std::vector<std::uint8_t> header;
  liba::ZipFile archive(path);
  if (find_skin_entry(archive)) {
    header = read_prefix(archive, sizeof(format::Header));
  } else {
    os::File file(path, os::File::mode_read);
    header = read_prefix(file, sizeof(format::Header));
  }
  return header_matches(header.data(), header.size(), expected, screen, fit);
}

}  // namespace skinner
