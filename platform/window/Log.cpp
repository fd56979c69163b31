/*
 * Holds the installed log and fatal sinks as process-wide state under one mutex, and routes each
 * report to its sink or to standard error. Both reporting calls copy the sink under the lock and
 * run it after releasing it, so a sink can itself log or install another sink without deadlocking.
 */
#include "platform/window/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/text/Text.h"

namespace platform::window {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
LogSink& log_sink() {
  static LogSink s;
  return s;
}
FatalSink& fatal_sink() {
  static FatalSink s;
  return s;
}

}  // namespace

void set_log_sink(LogSink sink) {
  std::lock_guard lock(sink_mutex());
  log_sink() = std::move(sink);
}

void set_fatal_sink(FatalSink sink) {
  std::lock_guard lock(sink_mutex());
  fatal_sink() = std::move(sink);
}

void log_line(std::wstring_view line) {
  LogSink sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = log_sink();
  }
  if (sink) {
    sink(line);
    return;
  }
  std::string utf8 = text::to_utf8(line);
  std::fprintf(stderr, "montaro window: %s", utf8.c_str());
  if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', stderr);
}

void fatal(std::wstring_view context, std::wstring_view message) {
  FatalSink sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = fatal_sink();
  }
  if (sink) sink(context, message);
  std::fprintf(stderr, "Gluck: %s @ %s\n", text::to_utf8(message).c_str(), text::to_utf8(context).c_str());
  // _Exit flushes no streams and runs no destructors, so the report is pushed out first.
  std::fflush(stderr);
  std::_Exit(70);
}

}  // namespace platform::window
