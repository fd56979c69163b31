// Helpers for tests that build NMEA input by hand or watch the receiver log.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace montaro::testing {

// "$" + body + "*hh" with the correct checksum of body.
std::string nmea_sentence(std::string_view body_without_dollar);

// Every sentence the lexer frames from the bytes, in order.
std::vector<std::string> frame_all(std::string_view bytes);

// The rows the decoding tool prints for a log, its header left out.
std::vector<std::string> decoded_rows(const std::filesystem::path& log);

// Records the receiver log's lines while it lives (one at a time in a process).
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<std::wstring> lines() const;
  // Waits until a line containing `text` has been logged; false when `limit` passes first.
  bool wait_for(std::wstring_view text, std::chrono::milliseconds limit) const;
};

}  // namespace montaro::testing
