#include "platform/fs/SpecialFolders.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/fs/ModulePath.h"
#include "platform/text/Text.h"

namespace platform::fs {
namespace {

// An XDG variable: used only when set to an absolute path.
std::string xdg_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  return value;
}

std::string home_utf8() {
  if (std::string home = xdg_variable("HOME"); !home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// Without trailing separators; the root stays "/".
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// `rest` starts with '/'; a root base adds nothing before it.
std::string joined(const std::string& base, const char* rest) {
  const std::string tidy = without_trailing_slashes(base);
  return (tidy == "/" ? std::string() : tidy) + rest;
}

// "<XDG base or fallback under home>/<rest>"; empty when neither is known.
std::string under_xdg_base(const char* variable, const char* fallback, const char* rest) {
  std::string base = xdg_variable(variable);
  if (base.empty()) {
    const std::string home = home_utf8();
    if (home.empty()) return {};
    base = joined(home, fallback);
  }
  return joined(base, rest);
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a shell-style line
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
// whose value is either "$HOME/..." or an absolute path, with backslash escapes inside the quotes.
std::string documents_from_user_dirs(const std::string& home) {
  const std::string file = under_xdg_base("XDG_CONFIG_HOME", "/.config", "/user-dirs.dirs");
  if (file.empty()) return {};
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value += rest[++i];
      } else if (rest[i] == '"') {
        closed = true;
        break;
      } else {
        value += rest[i];
      }
    }
    if (!closed) continue;
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      if (home.empty()) return {};
      value = joined(home, value.substr(5).c_str());
    }
    if (value.empty() || value[0] != '/') continue;
    return without_trailing_slashes(value);
  }
  return {};
}

std::string find_documents_folder() {
  if (std::string dir = xdg_variable("XDG_DOCUMENTS_DIR"); !dir.empty()) return without_trailing_slashes(dir);
  const std::string home = home_utf8();
  if (std::string dir = documents_from_user_dirs(home); !dir.empty()) return dir;
  if (home.empty()) return {};
  return joined(home, "/Documents");
}

// Path macros expand often (every path comparison), so the user-dirs file is read once for each
// set of the variables it depends on, much as the device read its shell folders once.
std::string documents_folder() {
  std::string key;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
    const char* value = std::getenv(name);
    key += value ? '=' : '-';
    if (value) key += value;
    key += '\0';
  }
  struct Cache {
    std::mutex mutex;
    std::string key;
    std::string folder;
    bool filled = false;
  };
  static Cache* cache = new Cache;  // never destroyed: expansions may run during shut-down
  std::lock_guard lock(cache->mutex);
  if (!cache->filled || cache->key != key) {
    cache->folder = find_documents_folder();
    cache->key = std::move(key);
    cache->filled = true;
  }
  return cache->folder;
}

// The folder of a path without its trailing separator: "/a/b/c" gives "/a/b", "/c" gives "".
std::wstring folder_of(const std::wstring& path) {
  const auto slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

std::wstring home_folder() { return text::from_utf8(without_trailing_slashes(home_utf8())); }

std::wstring special_folder(SpecialFolder which) {
  switch (which) {
    case SpecialFolder::my_documents:
      return text::from_utf8(documents_folder());
    case SpecialFolder::windows:
      return text::from_utf8(under_xdg_base("XDG_DATA_HOME", "/.local/share", "/montaro"));
    case SpecialFolder::startup:
      return text::from_utf8(under_xdg_base("XDG_CONFIG_HOME", "/.config", "/autostart"));
    case SpecialFolder::programs:
    case SpecialFolder::start_menu:
      return text::from_utf8(under_xdg_base("XDG_DATA_HOME", "/.local/share", "/applications"));
    case SpecialFolder::program_files: {
      const std::wstring module = module_path();
      if (module.empty()) return {};
      return folder_of(folder_of(module));
    }
  }
  return {};
}

}  // namespace platform::fs
