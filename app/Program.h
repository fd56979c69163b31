// The program's entry: builds the long-lived objects in their fixed order (logging each step as
// " WinMain: N"), hands the command line to a copy that runs already, runs the receiver form and
// then the main form, and tears everything down in reverse order when the main form closes.
//
// The window session is the one that exists (tests make a headless one with a test driver), else
// the one the environment asks for (MONTARO_DISPLAY, MONTARO_DEVICE...): SDL2 on a display, or
// headless, said on standard error, when no display can be opened.
#pragma once

#include <string>

namespace app {

struct ProgramOptions {
  // SIGTERM and SIGINT end the program as "menuExit" does (the executable; not in-process tests).
  bool handle_signals = false;
};

// Answers the exit status: 0 after a normal run and after a hand-off to a running copy.
int run_program(const std::wstring& command_line, const ProgramOptions& options = {});

}  // namespace app
