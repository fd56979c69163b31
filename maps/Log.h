// Where the map and document code writes its log lines.
//
// NOTE: the program log (get_log, seconds_since_startup) is being built in base on another branch.
// Until it is in, lines go to a sink that the owner of the process installs (a test that checks
// them); with no sink they are dropped, as they are when the program log is switched off. Switching
// over changes only Log.cpp.
#pragma once

#include <functional>
#include <string_view>

namespace atlas {

using LogSink = std::function<void(std::wstring_view line)>;

// Installs `sink` (empty: lines are dropped) and returns the previous one.
LogSink set_log_sink(LogSink sink);

// Writes one piece of log text as given; callers end lines with "\n" themselves.
void log_text(std::wstring_view text);

// A progress line of start-up: the seconds since start-up ("%f"), then `text`, then "\n".
void log_progress(std::wstring_view text);

// Seconds since the program's static data was set up.
double seconds_since_startup();

}  // namespace atlas
