// skin-view's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/ToolInput.h"
#include "tools/skin-view/SkinView.h"

// Turns the arguments into options and hands them to run, whose result becomes the exit status; a
// help request is answered first, so it needs neither SKIN nor FORM.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (tools::asks_for_help(args)) {
    std::printf("%s%s", skinview::usage, skinview::help_text);
    return tools::exit_done;
  }
  std::string error;
  const auto options = skinview::parse_arguments(args, error);
  if (!options) {
    std::fprintf(stderr, "skin-view: %s\n%s", error.c_str(), skinview::usage);
    return tools::exit_usage;
  }
  return skinview::run(*options);
}
