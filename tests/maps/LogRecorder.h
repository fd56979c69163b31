// Collects the log lines of the map and document code for the length of one test.
#pragma once

#include <string>
#include <vector>

#include "maps/Log.h"

namespace montaro::testing {

class LogRecorder {
 public:
  LogRecorder() {
    m_previous = atlas::set_log_sink([this](std::wstring_view text) { m_text += text; });
  }
  ~LogRecorder() { atlas::set_log_sink(std::move(m_previous)); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  const std::wstring& text() const { return m_text; }
  bool contains(const std::wstring& part) const { return m_text.find(part) != std::wstring::npos; }

 private:
  std::wstring m_text;
  atlas::LogSink m_previous;
};

}  // namespace montaro::testing
