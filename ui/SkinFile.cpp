#include "ui/SkinFile.h"

#include "base/File.h"
#include "ui/CompiledSkin.h"
#include "ui/Log.h"

namespace skinner {
namespace {

// Up to `limit` octets of the stream from where it stands; nothing when it holds more than the
// loader takes or fewer come than it says it holds.
std::optional<std::vector<std::uint8_t>> read_stream(liba::StreamReader& in, std::uint64_t limit) {
  const std::uint64_t size = in.size();
  if (size > static_cast<std::uint64_t>(max_skin_size)) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, limit)));
  if (in.read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  return bytes;
}

// The plain file's first `limit` octets (all of them by default), or nothing.
std::optional<std::vector<std::uint8_t>> read_plain(const std::wstring& path, std::uint64_t limit) {
  os::File file(path, os::File::mode_read);
  if (file.has_error()) return std::nullopt;
  return read_stream(file, limit);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_skin_file(const std::wstring& path) {
  auto bytes = read_plain(path, UINT64_MAX);
  if (!bytes) write_log(L"Error: skin [" + path + L"] failed to load\n");
  return bytes;
}

bool skin_file_matches(const std::wstring& path, std::wstring_view expected, platform::gfx::Size screen,
                       ExactFit* fit) {
  const auto header = read_plain(path, sizeof(format::Header));
  return header && header_matches(header->data(), header->size(), expected, screen, fit);
}

}  // namespace skinner
