/*
 * Turns paths that may begin with a macro and may use either separator into paths of this system,
 * and takes paths apart, joins and compares them. Expansion looks the macro up in a constant table
 * and asks platform::fs for its value at each call. The splitting functions work on the text alone
 * and rest on two searches, last_separator and find_extension_dot. Comparisons bring both sides to
 * one form with canonical_path first, so callers may pass unexpanded paths to them.
 */
#include "base/Path.h"

#include <array>

#include "base/Text.h"
#include "platform/fs/ModulePath.h"
#include "platform/fs/SpecialFolders.h"

namespace liba {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Looks for both separators because the splitting functions also receive paths that were never
// expanded.
std::size_t last_separator(std::wstring_view path) { return path.find_last_of(L"\\/"); }

using platform::fs::SpecialFolder;

// Holds a function rather than a text, so a value is worked out when its macro is met and not
// while the table is initialised.
struct Macro {
  std::wstring_view name;
  std::wstring (*value)();
};

// In the order they are tried; none is the beginning of another.
const std::array<Macro, 9> macros = {{
    {L"%app_full_name%", [] { return platform::fs::module_path(); }},
    {L"%app_path%", [] { return strip_separator(get_folder(platform::fs::module_path())); }},
    {L"%app_name%", [] { return get_file_name(platform::fs::module_path()); }},
    {L"%my_documents%", [] { return platform::fs::special_folder(SpecialFolder::my_documents); }},
    {L"%windows%", [] { return platform::fs::special_folder(SpecialFolder::windows); }},
    {L"%startup%", [] { return platform::fs::special_folder(SpecialFolder::startup); }},
    {L"%programs%", [] { return platform::fs::special_folder(SpecialFolder::programs); }},
    {L"%start_menu%", [] { return platform::fs::special_folder(SpecialFolder::start_menu); }},
    {L"%program_files%", [] { return platform::fs::special_folder(SpecialFolder::program_files); }},
}};

}  // namespace

// At most one macro is replaced, and its value is not searched for further macros. With the
// program at "/opt/k/prog", "%app_path%\skins\a.bmp" takes "/opt/k" from the table and
// "/skins/a.bmp" from the rest.
std::wstring expand_path_macros(std::wstring_view path) {
  std::wstring out;
  for (const Macro& macro : macros) {
    if (path.starts_with(macro.name)) {
      out = macro.value();
      path.remove_prefix(macro.name.size());
      break;
    }
  }
  out.reserve(out.size() + path.size());
  // Only the text after the macro is converted; the macro's value was put into `out` as it came.
  for (wchar_t c : path) out += c == L'\\' ? L'/' : c;
  return out;
}

std::wstring expand_path(std::wstring_view path) { return expand_path_macros(path); }

std::wstring get_module_path() { return platform::fs::module_path(); }

std::wstring get_special_folder(int csidl) {
  switch (csidl) {
    case csidl_personal: return platform::fs::special_folder(SpecialFolder::my_documents);
    case csidl_windows: return platform::fs::special_folder(SpecialFolder::windows);
    case csidl_startup: return platform::fs::special_folder(SpecialFolder::startup);
    case csidl_programs: return platform::fs::special_folder(SpecialFolder::programs);
    case csidl_start_menu: return platform::fs::special_folder(SpecialFolder::start_menu);
    case csidl_program_files: return platform::fs::special_folder(SpecialFolder::program_files);
    default: return {};
  }
}

// Takes off one separator at most, so "/a//" becomes "/a/" and the root "/" becomes empty.
std::wstring strip_separator(std::wstring_view path) {
  if (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  return std::wstring(path);
}

std::wstring append_char(std::wstring_view text, wchar_t c) {
  std::wstring out(text);
  out += c;
  return out;
}

// The root works too: "/" strips to nothing and the added '/' restores it, giving "/x" for "x".
// `name` is not examined, so one that begins with a separator leaves two in a row.
std::wstring join_path(std::wstring_view folder, std::wstring_view name) {
  if (folder.empty()) return std::wstring(name);
  std::wstring out = strip_separator(folder);
  out += L'/';
  out += name;
  return out;
}

std::wstring get_folder(std::wstring_view path) {
  const auto slash = last_separator(path);
  return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash + 1));
}

// A path that ends in a separator gives an empty name.
std::wstring get_file_name(std::wstring_view path) {
  const auto slash = last_separator(path);
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring get_parent_folder(std::wstring_view path) { return get_folder(strip_separator(path)); }

std::ptrdiff_t find_extension_dot(std::wstring_view path) {
  const auto dot = path.find_last_of(L'.');
  if (dot == std::wstring_view::npos) return -1;
  const auto slash = last_separator(path);
  // A dot in a folder's name is no extension: in "/a.b/c" the dot is at 2 and the last separator
  // at 4, so the result is -1. A name's leading dot does count, so "/a/.cfg" has the extension
  // "cfg" and an empty base name.
  if (slash != std::wstring_view::npos && slash > dot) return -1;
  return static_cast<std::ptrdiff_t>(dot);
}

std::wstring get_extension(std::wstring_view path) {
  const std::ptrdiff_t dot = find_extension_dot(path);
  return dot < 0 ? std::wstring() : std::wstring(path.substr(static_cast<std::size_t>(dot) + 1));
}

std::wstring remove_extension(std::wstring_view path) {
  const std::ptrdiff_t dot = find_extension_dot(path);
  return std::wstring(dot < 0 ? path : path.substr(0, static_cast<std::size_t>(dot)));
}

std::wstring replace_extension(std::wstring_view path, std::wstring_view extension) {
  std::wstring out = remove_extension(path);
  out += L'.';
  out += extension;
  return out;
}

std::wstring get_base_name(std::wstring_view path) { return remove_extension(get_file_name(path)); }

// Expansion comes first because macros match only in their exact spelling, and because the value
// itself must lose its trailing separator and its case as well.
std::wstring canonical_path(std::wstring_view path) { return to_lower(strip_separator(expand_path_macros(path))); }

// Compares text only: ".." parts and links are not resolved, so "/a/../b" and "/b" count as
// different.
bool is_same_path(std::wstring_view a, std::wstring_view b) { return canonical_path(a) == canonical_path(b); }

bool is_inside_folder(std::wstring_view path, std::wstring_view folder) {
  const std::wstring inner = canonical_path(path);
  const std::wstring outer = canonical_path(folder);
  // Also turns away the folder itself, and guarantees that inner[outer.size()] below is a valid
  // index.
  if (outer.size() >= inner.size() || !inner.starts_with(outer)) return false;
  // The folder's name must end where the path's next part begins.
  return (!outer.empty() && outer.back() == L'/') || inner[outer.size()] == L'/';
}

}  // namespace liba
