// The skin core's way into the program's fatal report, for broken invariants: a form, control or
// kind that the program asks for and the skin lacks ends the process. Kept as one call site so
// that it can be switched over to the program-wide report when that lands.
#pragma once

#include <string_view>

namespace skinner {

// Writes "Gluck: " + message + " @ " + context to standard error and ends the process with a
// non-zero status (a crash must not look like success). Never returns.
[[noreturn]] void fatal_report(std::wstring_view context, std::wstring_view message);

}  // namespace skinner
