// A process that loads a compiled skin for a screen and asks for one form's controls, so that a
// test can read the fatal report a form without a chosen variant ends it with.
//   skin_report_peer SKIN FORM WIDTH HEIGHT pocketpc|smartphone
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/text/Text.h"
#include "tests/support/SkinFakes.h"
#include "ui/Properties.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  ::dup2(STDOUT_FILENO, STDERR_FILENO);  // the report goes to standard error; the test reads one pipe
  montaro::testing::FakeSkinHost host;
  host.screen = {std::atoi(argv[3]), std::atoi(argv[4])};
  host.work_area = host.screen;
  host.smartphone = std::string(argv[5]) == "smartphone";
  const auto skin = skinner::Properties::create(host, platform::text::from_utf8(argv[1]), host.screen);
  if (!skin || !skin->has_skin()) return 3;
  (void)skin->child_count(platform::text::from_utf8(argv[2]));
  return 0;
}
