/*
 * Writes the fatal line to standard error as UTF-8, then ends the process with status 1.
 */
#include "base/PendingFatalReport.h"

#include <cstdio>
#include <unistd.h>

#include "platform/text/Text.h"

void pending_gluck(const std::wstring& context, const std::wstring& message) {
  const std::string line =
      "Gluck: " + platform::text::to_utf8(message) + " @ " + platform::text::to_utf8(context) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // _exit flushes no stdio buffers, so the line must be out before it.
  std::fflush(stderr);
  ::_exit(1);
}
