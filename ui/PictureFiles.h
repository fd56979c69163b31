// Where the bytes of a skin's picture files come from: the entries of the skin file when it is a
// stored zip archive, otherwise the files of its folder. Folder names are matched without regard
// to case (the device's file system ignored case), and a name from a skin can never reach a file
// outside the skin's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Stream.h"

namespace skinner {

using Bytes = std::vector<std::uint8_t>;

// Largest picture file read.
inline constexpr std::uintmax_t max_picture_file_bytes = std::uintmax_t(256) << 20;

// The entry `name` of the skin file when that file is a stored zip archive; nothing when it is not
// an archive or has no such entry.
std::optional<Bytes> read_archive_entry(const std::wstring& skin_path, const std::wstring& name);

// The folder that holds a skin file's pictures.
std::filesystem::path picture_folder(const std::wstring& skin_path);

// The file `name` ('/' or '\' between folders) inside `folder`, each part matched without regard to
// case. Nothing when it does not exist, is not a regular file, or would lie outside the folder
// (a ".." part, an absolute name, or a link that leads out); `why` says which.
std::optional<std::filesystem::path> find_in_folder(const std::filesystem::path& folder, const std::wstring& name,
                                                    std::string& why);

// The bytes of a file, or nothing when it cannot be read or is larger than the limit.
std::optional<Bytes> read_file_bytes(const std::filesystem::path& path, std::uintmax_t limit, std::string& why);
// The same for the rest of a stream (a file or an archive entry) from where it stands.
std::optional<Bytes> read_stream_bytes(liba::StreamReader& stream, std::uintmax_t limit, std::string& why);

}  // namespace skinner
