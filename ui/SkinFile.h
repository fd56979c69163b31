// Reading compiled skin files. A skin file is either the image itself or a stored zip archive whose
// first entry with the extension "skin" (any case) is the image, its pictures beside it in the
// archive. Sizes are checked before anything is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "ui/SkinHost.h"
#include "ui/SkinScale.h"

namespace skinner {

// The whole image of the skin at `path` (path macros allowed), or nothing after logging why
// ("Error: skin [path] failed to load\n", or "... failed to load from archive\n").
std::optional<std::vector<std::uint8_t>> read_skin_file(const std::wstring& path);

// The skin finder's check of a file: reads only the first 200 bytes of its image and answers
// header_matches for them.
bool skin_file_matches(const std::wstring& path, std::wstring_view expected, platform::gfx::Size screen,
                       ExactFit* fit = nullptr);

}  // namespace skinner
