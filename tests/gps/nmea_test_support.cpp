#include "tests/gps/nmea_test_support.h"

#include <cstdio>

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

}  // namespace montaro::testing
