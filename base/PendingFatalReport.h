// FIXME: the program's fatal report (gluck) is being built on another branch. Until it is in, the
// broken invariants of the settings store, the application object and the singletons end the
// process here, writing the same "Gluck: <message> @ <context>" line to standard error and
// ending with a non-zero status. Switch the callers over to gluck and delete this file then.
#pragma once

#include <string>

[[noreturn]] void pending_gluck(const std::wstring& context, const std::wstring& message);
