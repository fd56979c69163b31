#include "ui/FatalReport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/Text.h"

namespace skinner {

void fatal_report(std::wstring_view context, std::wstring_view message) {
  // NOTE: switch over to the program-wide fatal report (log line, message box) once it is on main.
  std::wstring line = L"Gluck: ";
  line += message;
  line += L" @ ";
  line += context;
  line += L"\n";
  const std::string octets = platform::text::to_utf8(line);
  std::fwrite(octets.data(), 1, octets.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace skinner
