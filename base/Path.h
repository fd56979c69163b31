// Paths and path macros. Every file name in the program may begin with a macro that stands for the
// program's own location or a shell folder, and may separate its parts with '\' (as the device's
// stored files, skins and settings do) or '/'. Expansion replaces the macro and turns every '\' into
// '/', the separator of this system; the small text operations below (folder, file name, extension,
// joining, comparing) take either separator and write '/'.
//
// Macros, recognised only at the very start of a path and only in exactly this spelling:
//   %app_full_name%  the program file's full path (platform::fs::module_path; in tests the
//                    MONTARO_MODULE_PATH variable)
//   %app_path%       the program file's folder, without a trailing separator
//   %app_name%       the program file's name with its extension
//   %my_documents% %windows% %startup% %programs% %start_menu% %program_files%
//                    the special folders of platform/fs/SpecialFolders.h
// A folder that cannot be worked out expands to an empty text, so "%my_documents%/x" becomes "/x".
// Nothing here fails; every operation works on any text, also one that is no valid path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace liba {

// The macro at the start (if any) replaced by its value, then every '\' of the rest turned into '/'.
std::wstring expand_path_macros(std::wstring_view path);
// The same; the name file opening uses.
std::wstring expand_path(std::wstring_view path);

// The program file's full path.
std::wstring get_module_path();

// The special folders by the device's shell folder numbers.
inline constexpr int csidl_programs = 2;
inline constexpr int csidl_personal = 5;
inline constexpr int csidl_startup = 7;
inline constexpr int csidl_start_menu = 11;
inline constexpr int csidl_windows = 36;
inline constexpr int csidl_program_files = 38;
// The folder's path, empty for an unknown number or a folder that cannot be worked out.
std::wstring get_special_folder(int csidl);

// Without its last character when that is '\' or '/' (one character only).
std::wstring strip_separator(std::wstring_view path);
std::wstring append_char(std::wstring_view text, wchar_t c);
// `name` when `folder` is empty; otherwise strip_separator(folder) + '/' + name.
std::wstring join_path(std::wstring_view folder, std::wstring_view name);
// The text up to and including the last '\' or '/'; empty when there is none.
std::wstring get_folder(std::wstring_view path);
// The text after the last '\' or '/'; the whole path when there is none.
std::wstring get_file_name(std::wstring_view path);
// get_folder(strip_separator(path)): "/a/b/" and "/a/b" both give "/a/", a bare name gives "".
std::wstring get_parent_folder(std::wstring_view path);
// The index of the last '.' after the last separator, -1 when there is none.
std::ptrdiff_t find_extension_dot(std::wstring_view path);
// The text after that dot; empty when there is none.
std::wstring get_extension(std::wstring_view path);
// The text before that dot; the whole path when there is none.
std::wstring remove_extension(std::wstring_view path);
// remove_extension(path) + '.' + extension (an empty extension leaves a trailing dot).
std::wstring replace_extension(std::wstring_view path, std::wstring_view extension);
// remove_extension(get_file_name(path)).
std::wstring get_base_name(std::wstring_view path);

// The form in which paths are compared: expanded, without one trailing separator, lower case. Case
// is ignored because the device's file system ignored it and stored paths rely on that.
std::wstring canonical_path(std::wstring_view path);
bool is_same_path(std::wstring_view a, std::wstring_view b);
// True when `path` lies below `folder`: the canonical folder is a proper beginning of the canonical
// path and is followed there by a separator, so "/a/bc" is not inside "/a/b" ("Storage" is not
// inside "Storage Card"). A folder that is the root ("/", canonically empty) holds every absolute path.
bool is_inside_folder(std::wstring_view path, std::wstring_view folder);

}  // namespace liba
