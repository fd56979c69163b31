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

inline constexpr const char* help_text =
    "\n"
    "Shows the form FORM of the compiled skin SKIN as the program lays it out: in a window until it\n"
    "is closed (this needs a display), or with --png written as a snapshot of the emulated screen.\n"
    "\n"
    "  --device KIND   pocketpc (default, a touch screen with soft keys) or smartphone (keys only)\n"
    "  --screen WxH    the screen, each side 64 to 4096 pixels (default 240x320 for a Pocket PC,\n"
    "                  176x220 for a Smartphone)\n"
    "  --png OUT       write the snapshot to OUT instead of opening a window\n"
    "  -h, --help      this text\n"
    "\n"
    "Warnings and errors go to standard error; a picture the skin names that is not beside it is\n"
    "reported once and drawn as nothing. Exit status: 0 done, 1 failed on the input (a skin that\n"
    "cannot be used, no display, a snapshot that cannot be written), 2 wrong usage; a form the skin\n"
    "lacks ends the tool through the fatal report.\n";

}  // namespace skinview
