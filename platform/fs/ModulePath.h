// Where the program file is. On the device the program's folder held its settings, skins, language
// files and log, so every "%app_...%" path macro starts here.
//
// Test hook (the only one): the environment variable MONTARO_MODULE_PATH, when set and not empty,
// is taken as the full path of the program file, so "%app_path%" becomes its folder. Tests and
// process tests point it at a file name inside a temporary folder; child processes inherit it.
// `set_module_path` sets the same variable from inside the process (call it before threads start,
// like any change of the environment).
#pragma once

#include <string>

namespace platform::fs {

inline constexpr const char* module_path_variable = "MONTARO_MODULE_PATH";

// The program file's full path, file name and extension included, with '/' separators. Read at
// each call from MONTARO_MODULE_PATH, else from the kernel's link to the running executable
// (looked up once). Empty only when neither can be had.
std::wstring module_path();

// Sets MONTARO_MODULE_PATH to `path`; an empty path removes the variable, so the real executable
// counts again.
void set_module_path(const std::wstring& path);

}  // namespace platform::fs
