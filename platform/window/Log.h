// Where the window system reports what it skips (outside input it cannot use, tools that are
// missing) and where a broken invariant ends the process. The program's log and fatal report live
// above this layer, so they install themselves here; until they do, lines go to standard error.
#pragma once

#include <functional>
#include <string_view>

namespace platform::window {

using LogSink = std::function<void(std::wstring_view line)>;
using FatalSink = std::function<void(std::wstring_view context, std::wstring_view message)>;

// Installs the program's log (nullptr restores standard error). Lines end with "\n".
void set_log_sink(LogSink sink);
// Installs the program's fatal report. It must not return; if it does, the process is ended.
void set_fatal_sink(FatalSink sink);

void log_line(std::wstring_view line);
[[noreturn]] void fatal(std::wstring_view context, std::wstring_view message);

}  // namespace platform::window
