// The termios speed codes of the receivers' baud rates; shared by the serial sources only.
#pragma once

#include <termios.h>

#include <optional>

namespace platform::serial::detail {

struct BaudCode {
  int baud;
  speed_t code;
};

inline constexpr BaudCode baud_codes[] = {{2400, B2400},   {4800, B4800},   {9600, B9600},
                                          {19200, B19200}, {38400, B38400}, {57600, B57600}};

inline std::optional<speed_t> speed_of(int baud) {
  for (const BaudCode& b : baud_codes) {
    if (b.baud == baud) return b.code;
  }
  return std::nullopt;
}

inline std::optional<int> baud_of(speed_t code) {
  for (const BaudCode& b : baud_codes) {
    if (b.code == code) return b.baud;
  }
  return std::nullopt;
}

}  // namespace platform::serial::detail
