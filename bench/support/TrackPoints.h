// The points the benchmarks build their tracks of: laps of a ski-area loop, one point every
// 0.1 s, so that tracks of the same kind and different lengths compare.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/DateTime.h"
#include "gps/GPSPoint.h"

namespace montaro::bench {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double metres_per_degree = 111320.0;

// A point `north` and `east` metres from the loop's centre, at `second` tenths of a second.
inline GPSPoint at(double north, double east, double height, std::uint64_t second) {
  GPSPoint p;
  p.latitude = 46.45 + north / metres_per_degree;
  p.longitude = 9.81 + east / (metres_per_degree * std::cos(46.45 * pi / 180));
  p.height = height;
  p.satellites = 9;
  p.pdop = 1.1;
  p.speed = 12;
  liba::SystemTime start;
  start.year = 2025;
  start.month = 1;
  start.day = 20;
  p.date = liba::DateTime(start);
  p.date.set_filetime(p.date.get_count() + second * liba::DateTime::ticks_per_second / 10);
  return p;
}

// Cheap deterministic noise in [-1, 1].
inline double noise(std::uint64_t k) {
  k = (k ^ (k >> 31)) * 0x7fb5d329728ea185ull;
  k = (k ^ (k >> 27)) * 0x81dadef4bc2dd44dull;
  return static_cast<double>(k >> 11) / static_cast<double>(1ull << 52) - 1;
}

// Laps of a loop of 8,640 points 1.2 m apart (about 10 km, a radius of 1.65 km), each lap a few
// metres beside the last.
inline GPSPoint loop_point(std::uint64_t k) {
  const double lap_points = 8640;
  const double radius = lap_points * 1.2 / (2 * pi) + static_cast<double>((k / 8640) % 7) * 3;
  const double a = 2 * pi * static_cast<double>(k) / lap_points;
  return at(radius * std::sin(a) + 0.05 * noise(k), radius * std::cos(a) + 0.05 * noise(k + 1),
            2000 + 400 * std::sin(a * 3), k);
}

}  // namespace montaro::bench
