// The skin compiler's commands, callable from its command line and from tests:
//   compile SOURCE -o OUT [--zip]   source to binary skin, plain or in a stored zip with its pictures
//   dump SKIN                       a binary skin (plain or zipped) back to source on standard output
//   lint SKIN --names LIST          the skin against the forms, controls and kinds a program asks for
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/skinc/SkinModel.h"

namespace skinc {

// The largest source or skin file the tool reads.
inline constexpr std::uintmax_t max_input_size = 256u * 1024 * 1024;

// The whole file, or nothing (with a message in `error`) when it cannot be read or is too large.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::string& error);

// Compiles the source text of `source` (whose folder holds its pictures). With `zip`, the result
// is a stored zip archive: the skin entry (named after the source, extension "skin") first, then
// every picture the skin names (name.bmp, and name_1.bmp and name_8.bmp when present) in name order.
// Errors and warnings go to `diagnostics`; nothing is answered when there were errors. The base
// names of the pictures the skin names go to `picture_names`, when given, once each.
std::optional<std::vector<std::uint8_t>> compile_source(const std::string& xml, const std::filesystem::path& source,
                                                        bool zip, Diagnostics& diagnostics,
                                                        std::vector<std::wstring>* picture_names = nullptr);

// Whether a file starts like XML text (a skin source), not like a compiled skin or an archive.
bool looks_like_source(const std::vector<std::uint8_t>& file);

// The binary skin image inside a skin file: the file itself, or the first entry of a stored zip
// archive whose extension is "skin" (any case). Nothing, with `error` set, when an archive has none.
std::optional<std::vector<std::uint8_t>> skin_image_of(const std::vector<std::uint8_t>& file, std::string& error);

// The source text of a skin file, or nothing with `error` set.
std::optional<std::string> dump_skin(const std::vector<std::uint8_t>& file, const std::string& name, std::string& error);

// The command line; answers the exit status.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace skinc
