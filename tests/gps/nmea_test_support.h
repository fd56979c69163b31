// Helpers for tests that build NMEA input by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace montaro::testing {

// "$" + body + "*hh" with the correct checksum of body.
std::string nmea_sentence(std::string_view body_without_dollar);

// Every sentence the lexer frames from the bytes, in order.
std::vector<std::string> frame_all(std::string_view bytes);

}  // namespace montaro::testing
