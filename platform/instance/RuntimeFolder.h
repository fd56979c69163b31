// Where the single-instance lock file and the hand-off socket live: the user's runtime folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::instance {

// $XDG_RUNTIME_DIR when it is set to an absolute path (the session manager made it private to the
// user). Otherwise a folder "montaro-<uid>" in the temporary folder, created with mode 0700; an
// existing one is used only when it is a real folder (not a link) owned by this user with no
// access for others, because anyone can create names in the temporary folder first. nullopt when
// neither is usable, with what is wrong in `problem` when it is given.
std::optional<std::filesystem::path> runtime_folder(std::string* problem = nullptr);

// The file `name` + `suffix` in the runtime folder, for a name that is one plain path component
// (see posix/PlainName.h); nullopt for any other name or without a runtime folder.
std::optional<std::filesystem::path> runtime_file(std::wstring_view name, std::string_view suffix);

}  // namespace platform::instance
