// One start of a program that uses the application object, for the second-start tests:
//   app_instance_peer NAME COMMAND_LINE
// prints "forwarded" and ends when a running copy took COMMAND_LINE; otherwise prints "first",
// waits for a line on standard input, ends its start-up ("serving") and prints every command line
// handed to it as "got:<text>" until standard input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "base/Application.h"
#include "platform/text/Text.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  os::Application app(platform::text::from_utf8(argv[1]));
  if (app.forward_to_running_instance(platform::text::from_utf8(argv[2]))) {
    std::printf("forwarded\n");
    return 0;
  }
  std::printf("first\n");
  std::fflush(stdout);
  app.set_hand_off_handler([](platform::instance::HandOff m) {
    std::printf("got:%s\n", platform::text::to_utf8(platform::text::from_utf16le(m.data)).c_str());
    std::fflush(stdout);
  });
  std::string line;
  std::getline(std::cin, line);
  app.end_startup();
  std::printf("serving\n");
  std::fflush(stdout);
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
