// The one place where the UI framework writes log lines: the program-wide log, unless a sink is
// installed here (tests install a recorder).
#pragma once

#include <functional>
#include <string_view>

namespace skinner {

using LogSink = std::function<void(std::wstring_view line)>;

// Writes one line as given (the callers compose it, newline included).
void write_log(std::wstring_view line);
// Installs `sink` (empty: lines go to the program log) and returns the previous one.
LogSink set_log_sink(LogSink sink);

}  // namespace skinner
