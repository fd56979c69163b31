// The receiver code's log call site: see GpsLog.h.
#include "gps/GpsLog.h"

#include <atomic>

namespace gps {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void set_log_sink(LogSink sink) { g_sink.store(sink); }

bool log_enabled() { return g_sink.load() != nullptr; }

void log_line(std::wstring_view text) {
  if (LogSink sink = g_sink.load()) sink(text);
}

}  // namespace gps
