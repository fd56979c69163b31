// Collects the lines the drawing code logs while a test runs.
#pragma once

#include <string>
#include <vector>

#include "ui/Log.h"

namespace montaro::testing {

struct LogRecorder {
  std::vector<std::wstring> lines;
  skinner::LogSink previous;
  LogRecorder() {
    previous = skinner::set_log_sink([this](std::wstring_view l) { lines.emplace_back(l); });
  }
  ~LogRecorder() { skinner::set_log_sink(previous); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;
  // Lines that hold `part`.
  int count(std::wstring_view part) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::wstring::npos;
    return n;
  }
};

}  // namespace montaro::testing
