// One satellite in view, as the receiver's GSV sentences describe it.
#pragma once

#include <cstdint>

struct Satellite {
  std::int32_t prn = 0;        // satellite number, as the talker numbers it
  std::int32_t elevation = 0;  // degrees above the horizon, 0..90
  std::int32_t azimuth = 0;    // degrees clockwise from true north, 0..359
  std::int32_t snr = 0;        // signal-to-noise ratio in dB, 0..99 (0: not tracked)
  friend bool operator==(const Satellite&, const Satellite&) = default;
};
