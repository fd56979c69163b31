// The montaro executable: the program's entry with the command line as one wide text.
#include <string>

#include "app/Program.h"
#include "platform/text/Text.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  app::ProgramOptions options;
  options.handle_signals = true;
  return app::run_program(platform::text::from_utf8(line), options);
}
