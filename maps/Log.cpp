#include "maps/Log.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/Text.h"
#include "platform/clock/Clock.h"

namespace atlas {

using liba::operator<<;

namespace {

// Read once while the static data is set up, as the program's start-up stopwatch is.
const std::uint64_t g_start_ms = platform::monotonic_ms();

LogSink& sink() {
  static LogSink s;
  return s;
}

}  // namespace

LogSink set_log_sink(LogSink s) { return std::exchange(sink(), std::move(s)); }

void log_text(std::wstring_view text) {
  if (sink()) sink()(text);
}

void log_progress(std::wstring_view text) {
  if (!sink()) return;
  std::wstring line;
  line << seconds_since_startup() << text << L"\n";
  sink()(line);
}

double seconds_since_startup() {
  return static_cast<std::uint32_t>(platform::monotonic_ms() - g_start_ms) * 0.001;
}

}  // namespace atlas
