// Where the receiver code writes its log lines (received sentences, port events).
//
// NOTE: the program log is not part of the build yet. Until it is, lines go to a sink that the
// owner of the process installs (a test that checks the lines, a tool that shows them); with no
// sink they are dropped, as they are when the program log is switched off. Once the program log
// exists, log_line writes to it and the sink stays for tests.
#pragma once

#include <string_view>

namespace gps {

using LogSink = void (*)(std::wstring_view line);

// Installs the sink (nullptr: none). Call before threads that log start.
void set_log_sink(LogSink sink);

// Whether lines are wanted at all, so that callers can skip composing them.
bool log_enabled();

// Writes one piece of a log line; callers end lines with "\n" themselves.
void log_line(std::wstring_view text);

}  // namespace gps
