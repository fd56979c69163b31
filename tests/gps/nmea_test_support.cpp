#include "tests/gps/nmea_test_support.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <gtest/gtest.h>

#include "gps/FixCsv.h"
#include "gps/GpsLog.h"
#include "gps/NmeaLexer.h"

namespace montaro::testing {

std::string nmea_sentence(std::string_view body) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", gps::nmea_checksum(body));
  return "$" + std::string(body) + "*" + hex;
}

std::vector<std::string> frame_all(std::string_view bytes) {
  gps::NmeaLexer lexer;
  std::vector<std::string> out;
  for (char c : bytes)
    if (lexer.push(c)) out.emplace_back(lexer.sentence());
  return out;
}

std::vector<std::string> decoded_rows(const std::filesystem::path& log) {
  const std::string command = std::string("'") + NMEA_DECODE_TOOL + "' '" + log.string() + "' 2>/dev/null";
  std::vector<std::string> rows;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) {
    ADD_FAILURE() << "cannot run " << command;
    return rows;
  }
  char line[512];
  while (std::fgets(line, sizeof line, out)) {
    std::string row(line);
    if (!row.empty() && row.back() == '\n') row.pop_back();
    if (row != gps::fix_csv_header) rows.push_back(row);
  }
  EXPECT_EQ(::pclose(out), 0) << command;
  return rows;
}

namespace {

std::mutex g_mutex;
std::condition_variable g_logged;
std::vector<std::wstring> g_lines;

void record(std::wstring_view line) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(line);
  }
  g_logged.notify_all();
}

}  // namespace

LogRecorder::LogRecorder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
  }
  gps::set_log_sink(&record);
}

LogRecorder::~LogRecorder() { gps::set_log_sink(nullptr); }

std::vector<std::wstring> LogRecorder::lines() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lines;
}

bool LogRecorder::wait_for(std::wstring_view text, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(g_mutex);
  return g_logged.wait_for(lock, limit, [&] {
    for (const std::wstring& line : g_lines)
      if (line.find(text) != std::wstring::npos) return true;
    return false;
  });
}

}  // namespace montaro::testing
