// Helpers for the track tests: made-up walks, their NMEA form, the stored form of a point, and an
// independent check of the pyramid's invariants straight from the level files' records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gps/GPSPoint.h"
#include "gps/Track.h"

namespace montaro::testing {

// A point at the given place, dated 2025-03-28 10:00:00 plus `second` seconds.
GPSPoint make_point(double latitude, double longitude, double height = 0, std::int64_t second = 0);

// `p` moved by the given metres to the north and to the east (small steps on a local plane).
GPSPoint moved(const GPSPoint& p, double north, double east);

// A seeded walk of n points, one a second, steps between min_step and max_step metres with a
// heading that wanders; heights drift by whole centimetres.
std::vector<GPSPoint> random_walk(std::uint32_t seed, std::size_t n, double min_step, double max_step,
                                  GPSPoint start = make_point(46.45, 9.81, 1900));

// The point as level 0 stores and returns it.
GPSPoint stored(const GPSPoint& p);

// An RMC and a GGA sentence per point (CR LF line ends, valid checksums), with a position.
std::string nmea_for(const std::vector<GPSPoint>& points);

// The base path of a track inside a folder, as the program's text.
std::wstring track_base(const std::filesystem::path& folder, const std::string& name);
std::filesystem::path level_file(const std::wstring& base, int level);

std::string file_bytes(const std::filesystem::path& path);

// Checks, from the records alone, that the levels are what appending the level-0 points in order
// makes: every point climbs exactly as far as its distances to the last point of each level allow,
// index records carry the level-0 point's coordinates, and every parent link names the same point
// one level down.
void expect_pyramid(gps::Track& track);

}  // namespace montaro::testing
