// skin-view: shows one form of a compiled skin the way the program would, for skin authors: in a
// window of the SDL2 backend until it is closed, or in the headless backend written to a PNG
// snapshot. Later tests use the snapshots to see what forms look like.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace skinview {

struct Options {
  std::wstring skin;
  std::wstring form;
  bool smartphone = false;
  std::optional<platform::gfx::Size> screen;
  std::optional<std::wstring> png;
};

// The options of the command line (without the program name), or nothing with `error` set.
std::optional<Options> parse_arguments(const std::vector<std::string>& args, std::string& error);

// Runs the tool; answers the exit status. Messages go to standard error.
int run(const Options& options);

inline constexpr const char* usage =
    "usage: skin-view SKIN FORM [--device pocketpc|smartphone] [--screen WxH] [--png OUT]\n";

}  // namespace skinview
