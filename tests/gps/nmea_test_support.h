// Helpers for tests that build NMEA input by hand or watch the receiver log.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace montaro::testing {

// "$" + body + "*hh" with the correct checksum of body.
std::string nmea_sentence(std::string_view body_without_dollar);

// Every sentence the lexer frames from the bytes, in order.
std::vector<std::string> frame_all(std::string_view bytes);

// The rows the decoding tool prints for a log, its header left out.
std::vector<std::string> decoded_rows(const std::filesystem::path& log);
// The fixes a live receiver sending the log gives: the tool's rows but the last, since on a live
// line only the next second's first sentence completes a second, and after the log none comes.
std::vector<std::string> live_rows(const std::filesystem::path& log);

// Polls `done` (yielding between polls) until it holds or `limit` passes; whether it holds. For
// waiting on another thread's progress, never for time.
template <typename Done>
bool wait_until(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The lines of a log text, without their "\n".
std::vector<std::wstring> log_lines(const std::wstring& text);

}  // namespace montaro::testing
