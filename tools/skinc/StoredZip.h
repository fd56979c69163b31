// Stored (uncompressed) zip archives, as the program reads skins and their pictures from them:
// writing one with fixed time stamps, so that the same entries always give the same bytes, and
// reading the stored entries back by walking the local headers from the start of the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skinc {

struct ZipEntry {
  std::string name;  // 8-bit (Windows-1252) text, '/' between folders
  std::vector<std::uint8_t> data;
};

// The archive of the entries in the given order, with a central directory so that other tools
// read it too.
std::vector<std::uint8_t> write_stored_zip(const std::vector<ZipEntry>& entries);

// True when the bytes start with a zip local header.
bool looks_like_zip(const std::vector<std::uint8_t>& bytes);

// The stored entries before the first one that is not stored (its two sizes differ) or does not
// fit in the archive; the walk ends there, as the program's reader does.
std::vector<ZipEntry> read_stored_zip(const std::vector<std::uint8_t>& archive);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

}  // namespace skinc
