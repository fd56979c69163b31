/*
 * Makes GPS input for the track tests and checks what a track made of it. Walks are built point by
 * point from a seed and printed as NMEA text, so one list of points can be fed straight to a track
 * or through a decoder. The results are checked either octet by octet on the level files or by
 * reading the records back and working out afresh which points each level should hold. Two guard
 * classes tie a scratch folder and a lowered file size limit to a scope.
 */
#include "tests/gps/track_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

#include "platform/text/Text.h"
#include "gps/NmeaLexer.h"

namespace montaro::testing {

namespace {
constexpr double metres_per_degree = 111320.0;
constexpr double pi = 3.14159265358979323846;
}  // namespace

// The offset is added to the tick count, not to the second field, so it may pass a minute, an hour
// or midnight: 3600 gives 11:00:00.
GPSPoint make_point(double latitude, double longitude, double height, std::int64_t second) {
  GPSPoint p;
  p.latitude = latitude;
  p.longitude = longitude;
  p.height = height;
  p.satellites = 8;
  p.pdop = 1.2;
  liba::SystemTime start;
  start.year = 2025;
  start.month = 3;
  start.day = 28;
  start.hour = 10;
  p.date = liba::DateTime(start);
  p.date.set_filetime(p.date.get_count() + static_cast<std::uint64_t>(second) * liba::DateTime::ticks_per_second);
  return p;
}

GPSPoint moved(const GPSPoint& p, double north, double east) {
  GPSPoint q = p;
  q.latitude += north / metres_per_degree;
  // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees the same metres
  // east take twice the degrees they take at the equator.
  q.longitude += east / (metres_per_degree * std::cos(p.latitude * pi / 180));
  // Keeps the longitude in [-180, 180) across the date line: 180.0001 becomes -179.9999. One turn
  // is enough for small steps.
  if (q.longitude >= 180) q.longitude -= 360;
  if (q.longitude < -180) q.longitude += 360;
  return q;
}

std::vector<GPSPoint> random_walk(std::uint32_t seed, std::size_t n, double min_step, double max_step, GPSPoint start) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> step(min_step, max_step);
  std::normal_distribution<double> turn(0, 0.3);
  std::uniform_int_distribution<int> climb(-30, 30);
  std::vector<GPSPoint> out;
  out.reserve(n);
  GPSPoint p = start;
  double heading = 0.7;
  for (std::size_t i = 0; i < n; ++i) {
    p.date.set_filetime(start.date.get_count() + i * liba::DateTime::ticks_per_second);
    // Stored before the move, so the first point is `start` itself, and a later point's speed and
    // course describe the step that led to it.
    out.push_back(p);
    // The order of the draws (turn, step, climb) is part of what a seed means; swapping them
    // changes every walk.
    heading += turn(rng);
    const double s = step(rng);
    p = moved(p, s * std::cos(heading), s * std::sin(heading));
    p.height = std::round(p.height * 100 + climb(rng)) / 100;
    p.speed = s;
    // fmod keeps the sign of its argument, so four full turns are added first: a heading of -0.5
    // gives 5.783 instead of a negative course.
    p.course = std::fmod(heading + 8 * pi, 2 * pi);
  }
  return out;
}

GPSPoint stored(const GPSPoint& p) {
  unsigned char record[GPSPoint::record_size];
  p.to_record(record);
  // Starts from a fresh point, so nothing of `p` gets across except through the record.
  GPSPoint q;
  q.from_record(record);
  return q;
}

namespace {

// ddmm.mmmmm with `degree_digits` digits of degrees.
std::string angle(double value, int degree_digits) {
  // The sign is dropped here and the caller adds the hemisphere letter: -9.25 with three digits
  // gives 00915.00000.
  value = std::fabs(value);
  const int degrees = static_cast<int>(value);
  const double minutes = (value - degrees) * 60;
  char text[40];
  std::snprintf(text, sizeof text, "%0*d%08.5f", degree_digits, degrees, minutes);
  return text;
}

// "$" + body + "*hh" with the body's checksum.
std::string sentence(const char* body) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", gps::nmea_checksum(body));
  return "$" + std::string(body) + "*" + hex;
}

}  // namespace

std::string nmea_for(const std::vector<GPSPoint>& points) {
  std::string out;
  for (const GPSPoint& p : points) {
    char time[48], date[48], body[256];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", p.date.get_hour(), p.date.get_minute(), p.date.get_second());
    std::snprintf(date, sizeof date, "%02d%02d%02d", p.date.get_day(), p.date.get_month(), p.date.get_year() % 100);
    const std::string lat = angle(p.latitude, 2) + (p.latitude >= 0 ? ",N" : ",S");
    const std::string lon = angle(p.longitude, 3) + (p.longitude >= 0 ? ",E" : ",W");
    // RMC wants knots and degrees where the point has metres per second and radians: 2.5 becomes
    // 4.86, and 1.5 becomes 85.94.
    std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,%s,%.2f,%.2f,%s,,", time, lat.c_str(), lon.c_str(),
                  p.speed / 0.5144444444444445, p.course * 180 / pi, date);
    out += sentence(body) + "\r\n";
    // Satellites and dilution are fixed at 08 and 1.0, so a point's own values do not survive the
    // trip through NMEA.
    std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,1,08,1.0,%.2f,M,0.0,M,,", time, lat.c_str(), lon.c_str(), p.height);
    out += sentence(body) + "\r\n";
  }
  return out;
}

std::wstring track_base(const std::filesystem::path& folder, const std::string& name) {
  return platform::text::from_utf8((folder / name).string());
}

std::filesystem::path level_file(const std::wstring& base, int level) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%02d", level);
  return std::filesystem::path(platform::text::to_utf8(base) + suffix);
}

std::string file_bytes(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
  // file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::testing::AssertionResult same_files(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " files instead of " << want.size();
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    std::size_t at = 0;
    while (at < got[i].size() && at < want[i].size() && got[i][at] == want[i][at]) ++at;
    return ::testing::AssertionFailure() << "level " << i << ": " << got[i].size() << " octets instead of "
                                         << want[i].size() << ", first difference at octet " << at;
  }
  return ::testing::AssertionSuccess();
}

// The ASSERT macros only leave this function: after a mismatch the calling test runs on, marked as
// failed.
void expect_pyramid(gps::Track& track) {
  const std::int32_t n = track.level_count(0);
  std::vector<GPSPoint> points(static_cast<std::size_t>(n));
  std::vector<std::int32_t> longitudes(points.size()), latitudes(points.size());
  for (std::int32_t k = 0; k < n; ++k) {
    ASSERT_TRUE(track.read_point(k, points[static_cast<std::size_t>(k)])) << "point " << k;
    const gps::Track::LinePoint lp(points[static_cast<std::size_t>(k)], k);
    longitudes[static_cast<std::size_t>(k)] = lp.longitude;
    latitudes[static_cast<std::size_t>(k)] = lp.latitude;
  }
  // Where each level-0 point should be: member[k] is the highest level it reaches.
  std::vector<int> highest(points.size(), 0);
  if (n > 0) {
    // The first point has nothing before it to be too close to, so it is in every level, and
    // `last` starts at 0 throughout.
    highest[0] = gps::Track::levels - 1;
    std::vector<std::int32_t> last(gps::Track::levels, 0);
    for (std::int32_t k = 1; k < n; ++k) {
      const GPSPoint& p = points[static_cast<std::size_t>(k)];
      int level = 0;
      // The climb stops at the first level whose last point is too near. With points 11 m apart
      // and 8 m asked at level 3, the second point stops there; the third, 22 m from the first,
      // goes on to level 4.
      while (level + 1 < gps::Track::levels &&
             GPSPoint::distance(p, points[static_cast<std::size_t>(last[level + 1])]) >= gps::Track::threshold(level + 1)) {
        ++level;
        last[level] = k;
      }
      highest[static_cast<std::size_t>(k)] = level;
    }
  }
  std::vector<std::int32_t> below(points.size());  // level-0 index of each record of the level below
  for (std::int32_t k = 0; k < n; ++k) below[static_cast<std::size_t>(k)] = k;
  for (int level = 1; level < gps::Track::levels; ++level) {
    std::vector<std::int32_t> expected;
    for (std::int32_t k = 0; k < n; ++k)
      if (highest[static_cast<std::size_t>(k)] >= level) expected.push_back(k);
    ASSERT_EQ(track.level_count(level), static_cast<std::int32_t>(expected.size())) << "level " << level;
    std::vector<std::int32_t> here;
    for (std::int32_t r = 0; r < track.level_count(level); ++r) {
      gps::Track::IndexRecord record;
      ASSERT_TRUE(track.read_index(level, r, record)) << "level " << level << " record " << r;
      const auto k = static_cast<std::size_t>(expected[static_cast<std::size_t>(r)]);
      ASSERT_EQ(record.index, expected[static_cast<std::size_t>(r)]) << "level " << level << " record " << r;
      ASSERT_EQ(record.longitude, longitudes[k]) << "level " << level << " record " << r;
      ASSERT_EQ(record.latitude, latitudes[k]) << "level " << level << " record " << r;
      ASSERT_GE(record.parent, 0);
      ASSERT_LT(static_cast<std::size_t>(record.parent), below.size()) << "level " << level << " record " << r;
      // `parent` is a position in the level below while `index` counts level-0 points, so the link
      // is followed through `below`.
      ASSERT_EQ(below[static_cast<std::size_t>(record.parent)], record.index) << "level " << level << " record " << r;
      if (r > 0) {
        ASSERT_GE(GPSPoint::distance(points[k], points[static_cast<std::size_t>(here.back())]), gps::Track::threshold(level))
            << "level " << level << " record " << r;
      }
      here.push_back(record.index);
    }
    // The next level's parents point into this one.
    below = here;
  }
}

MemoryDir::MemoryDir() {
  std::error_code ec;
  std::filesystem::path root = "/dev/shm";
  if (!std::filesystem::is_directory(root, ec) || ::access(root.c_str(), W_OK) != 0) root = std::filesystem::temp_directory_path();
  // mkdtemp overwrites the six X in place, so it needs a writable string. If it fails, m_path
  // stays empty and the destructor removes nothing.
  std::string pattern = (root / "montaro-test-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) m_path = made;
  else ADD_FAILURE() << "cannot create a folder under " << root;
}

MemoryDir::~MemoryDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

void append_all(gps::Track& track, const std::vector<GPSPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) ASSERT_TRUE(track.append_fix(POSITION, points[i])) << "point " << i;
}

FileSizeLimit::FileSizeLimit(rlim_t octets) {
  // Ignored before the limit drops, since the default action of SIGXFSZ ends the process.
  m_signal = std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &m_old);
  // The hard limit is kept, so the soft one can be raised again without privileges.
  struct rlimit lowered = m_old;
  lowered.rlim_cur = octets;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &m_old);
  // Put back last, once the old limit holds again. Both settings belong to the whole process, so
  // nested guards must end in reverse order.
  std::signal(SIGXFSZ, m_signal);
}

}  // namespace montaro::testing
