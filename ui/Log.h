// The one place where the drawing code writes log lines. The program-wide log of the foundation
// library is not available to this folder yet; until it is, lines go to the sink installed here
// (the program installs the log, tests a recorder), and switching over changes only Log.cpp.
#pragma once

#include <functional>
#include <string_view>

namespace skinner {

using LogSink = std::function<void(std::wstring_view line)>;

// Writes one line as given (the callers compose it, newline included).
void write_log(std::wstring_view line);
// Installs `sink` (empty: lines are dropped) and returns the previous one.
LogSink set_log_sink(LogSink sink);

}  // namespace skinner
