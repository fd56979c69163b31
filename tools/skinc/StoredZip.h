// Stored (uncompressed) zip archives, as the program reads skins and their pictures from them:
// writing one with fixed time stamps, so that the same entries always give the same bytes, and
// reading one held in memory through the program's own zip reader.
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

// The entries the program's zip reader finds, in archive order (its walk ends at the first entry
// it cannot read).
std::vector<ZipEntry> read_stored_zip(const std::vector<std::uint8_t>& archive);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

}  // namespace skinc
