/*
 * Builds and frames sentences in memory, and gets decoded rows by running the decoding tool on a
 * log through the shell. A tool that cannot start or exits badly is recorded as a non-fatal test
 * failure, so callers still receive the rows read so far.
 */
#include "tests/gps/nmea_test_support.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "gps/FixCsv.h"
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
    // Compared after the newline is stripped, since the header constant must match the whole row.
    if (row != gps::fix_csv_header) rows.push_back(row);
  }
  EXPECT_EQ(::pclose(out), 0) << command;
  return rows;
}

std::vector<std::string> live_rows(const std::filesystem::path& log) {
  std::vector<std::string> rows = decoded_rows(log);
  // Calling pop_back on an empty vector is undefined, hence the check.
  if (!rows.empty()) rows.pop_back();
  return rows;
}

std::vector<std::wstring> log_lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t at = 0;
  for (std::size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', at)) {
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Text after the last newline still counts as a line: "a\n\nb" gives "a", "" and "b", while
  // "a\n" gives just "a".
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

}  // namespace montaro::testing
