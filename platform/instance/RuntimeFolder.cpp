/*
 * Picks the folder for per-user run-time files and builds file paths inside it. An absolute
 * XDG_RUNTIME_DIR is taken as it stands; otherwise a folder in the temporary directory is made if
 * needed and inspected before use. runtime_file checks the name first, then asks runtime_folder,
 * and passes on no reason when that fails.
 */
#include "platform/instance/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/PlainName.h"
#include "platform/text/Text.h"

namespace platform::instance {

std::optional<std::filesystem::path> runtime_folder(std::string* problem) {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg);
  }
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  const std::filesystem::path folder = tmp / ("montaro-" + std::to_string(::geteuid()));
  auto refuse = [&](const std::string& why) -> std::optional<std::filesystem::path> {
    if (problem) *problem = "the runtime folder " + folder.string() + " " + why;
    return std::nullopt;
  };
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refuse(std::string("cannot be made: ") + std::strerror(errno));
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a link, and the link test below could never
  // match.
  if (::lstat(folder.c_str(), &st) != 0) return refuse(std::string("cannot be read: ") + std::strerror(errno));
  // Anyone can create names in the temporary folder first.
  if (S_ISLNK(st.st_mode)) return refuse("is a link, perhaps planted by another user");
  if (!S_ISDIR(st.st_mode)) return refuse("is no folder, perhaps planted by another user");
  if (st.st_uid != ::geteuid()) return refuse("belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  // One bit for group or others is enough to refuse: 0755 & 077 leaves 055, while 0700 leaves 0.
  if ((st.st_mode & 077) != 0) return refuse("is open to other users");
  return folder;
}

std::optional<std::filesystem::path> runtime_file(std::wstring_view name, std::string_view suffix) {
  const std::string file = text::to_utf8(name) + std::string(suffix);
  // The suffix counts towards the length limit: a 252-octet name passes alone, but with ".lock" it
  // has 257 octets and is refused.
  if (!posix::is_plain_name(text::to_utf8(name)) || !posix::is_plain_name(file)) return std::nullopt;
  std::optional<std::filesystem::path> folder = runtime_folder();
  if (!folder) return std::nullopt;
  return *folder / file;
}

}  // namespace platform::instance
