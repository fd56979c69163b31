// skinc: the skin compiler. See Commands.h for the commands and README.md for the source format.
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/ToolInput.h"
#include "tools/skinc/Commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = skinc::run_command_line(args, std::cout, std::cerr);
  std::cout.flush();
  return tools::finish_output("skinc", status);
}
