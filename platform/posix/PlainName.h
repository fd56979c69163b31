// Names that come from text (a window class, a message store, a message id) become one file name
// inside a folder of ours. This check keeps such a name from reaching anywhere else.
#pragma once

#include <string_view>

namespace platform::posix {

// True when `name` (UTF-8) is one harmless path component: not empty, at most 255 octets, no '/',
// no NUL or other control character, not "." or "..", and not hidden (no leading '.', which our
// folders keep for their temporary files).
bool is_plain_name(std::string_view name);

}  // namespace platform::posix
