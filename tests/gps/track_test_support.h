// Helpers for the track tests: made-up walks, their NMEA form, the stored form of a point, and an
// independent check of the pyramid's invariants straight from the level files' records.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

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

// The contents of level files compared level by level; a failure names the first level that
// differs, the sizes, and where the octets first differ.
::testing::AssertionResult same_files(const std::vector<std::string>& got, const std::vector<std::string>& want);

// Checks, from the records alone, that the levels are what appending the level-0 points in order
// makes: every point climbs exactly as far as its distances to the last point of each level allow,
// index records carry the level-0 point's coordinates, and every parent link names the same point
// one level down.
void expect_pyramid(gps::Track& track);

// A fresh folder in memory (the tmpfs /dev/shm where the system has one, else the temporary
// folder), removed at the end: for tests that write so much that waiting for the disk to take each
// flushed buffer would dominate their time.
class MemoryDir {
 public:
  MemoryDir();
  ~MemoryDir();
  MemoryDir(const MemoryDir&) = delete;
  MemoryDir& operator=(const MemoryDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Appends every point in POSITION state; a failed append fails the test.
void append_all(gps::Track& track, const std::vector<GPSPoint>& points);

// Lowers the soft limit on file sizes for its lifetime, as a full disk would: writes beyond the
// limit fall short (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t octets);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit m_old{};
  void (*m_signal)(int) = nullptr;
};

}  // namespace montaro::testing
