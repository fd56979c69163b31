/*
 * Keeps one process-wide sink, created on first use, and falls back to get_log() while it is
 * empty.
 */
#include "ui/Log.h"

#include <utility>

#include "base/Log.h"

namespace skinner {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

void write_log(std::wstring_view line) {
  if (sink()) sink()(line);
  else get_log() << line;
}

LogSink set_log_sink(LogSink s) { return std::exchange(sink(), std::move(s)); }

}  // namespace skinner
