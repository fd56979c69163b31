// skin-view's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/skin-view/SkinView.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = skinview::parse_arguments(args, error);
  if (!options) {
    std::fprintf(stderr, "skin-view: %s\n%s", error.c_str(), skinview::usage);
    return 2;
  }
  return skinview::run(*options);
}
