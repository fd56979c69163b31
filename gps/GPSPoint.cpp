// The GPS point's geometry, stored forms and coordinate text: see GPSPoint.h.
#include "gps/GPSPoint.h"

#include <cmath>
#include <cstdio>

#include "base/Stream.h"
#include "base/Xml.h"

namespace {

constexpr double radians_per_degree = 0.017453292519943295;
constexpr double two_to_32 = 4294967296.0;

// Truncates toward zero and holds the result within [low, high]; not a number gives 0.
std::int64_t held(double value, double low, double high) {
  if (std::isnan(value)) return 0;
  value = std::trunc(value);
  if (value < low) value = low;
  if (value > high) value = high;
  return static_cast<std::int64_t>(value);
}

void put(unsigned char* at, std::uint32_t value, int octets) {
  for (int i = 0; i < octets; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get(const unsigned char* at, int octets) {
  std::uint32_t value = 0;
  for (int i = 0; i < octets; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

// The degrees-and-minutes text of a non-negative value, minutes with two digits and four cut
// decimals.
std::wstring degrees_and_minutes(double v) {
  // Coordinates lie within 180 degrees; the bound only keeps any other input to a short text.
  if (!std::isfinite(v)) v = 0;
  v = std::fmin(v, 1e9);
  double d = std::trunc(v);
  // The guard of a billionth of a minute keeps a round number of minutes from showing as the
  // digits below it because of the binary fraction, and is far below the fourth decimal.
  double m = (v - d) * 60 + 1e-9;
  if (m >= 60) {
    d += 1;
    m -= 60;
  }
  const int t = static_cast<int>(m * 0.1);
  const double r = m - 10 * t;
  const int u = static_cast<int>(r);
  double f = r - u;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.0f %d%d.", d, t, u);
  for (int i = 0; i < 4; ++i) {
    f *= 10;
    const int digit = static_cast<int>(f);
    f -= digit;
    text[n++] = static_cast<char>('0' + digit);
  }
  text[n++] = '\'';
  return std::wstring(text, text + n);
}

}  // namespace

double gps::earth_radius(double latitude_degrees) {
  const double s = std::sin(latitude_degrees * radians_per_degree);
  return 6378245.0 - 21382.0 * s * s;
}

double GPSPoint::x() const {
  return (gps::earth_radius(latitude) + height) * std::cos(latitude * radians_per_degree) *
         std::cos(longitude * radians_per_degree);
}

double GPSPoint::y() const {
  return (gps::earth_radius(latitude) + height) * std::cos(latitude * radians_per_degree) *
         std::sin(longitude * radians_per_degree);
}

double GPSPoint::z() const { return (gps::earth_radius(latitude) + height) * std::sin(latitude * radians_per_degree); }

gps::Cartesian gps::cartesian(const GPSPoint& p) {
  const double r = gps::earth_radius(p.latitude) + p.height;
  const double latitude = p.latitude * radians_per_degree;
  const double longitude = p.longitude * radians_per_degree;
  const double across = r * std::cos(latitude);
  return {across * std::cos(longitude), across * std::sin(longitude), r * std::sin(latitude)};
}

double gps::chord(const Cartesian& pa, const Cartesian& pb) {
  const double dx = pa.x - pb.x;
  const double dy = pa.y - pb.y;
  const double dz = pa.z - pb.z;
  return std::sqrt(dz * dz + dy * dy + dx * dx);
}

double GPSPoint::distance(const GPSPoint& a, const GPSPoint& b) { return gps::chord(gps::cartesian(a), gps::cartesian(b)); }

bool GPSPoint::same_position(const GPSPoint& a, const GPSPoint& b) {
  return a.latitude == b.latitude && a.longitude == b.longitude && a.height == b.height;
}

void GPSPoint::to_record(unsigned char (&out)[record_size]) const {
  constexpr double max_u24 = 16777215.0;
  put(out + 0, static_cast<std::uint32_t>(gps::to_angle_units(longitude)), 4);
  put(out + 4, static_cast<std::uint32_t>(gps::to_angle_units(latitude)), 4);
  put(out + 8, static_cast<std::uint32_t>(held(height * 100, -2147483648.0, 2147483647.0)), 4);
  put(out + 12, static_cast<std::uint32_t>(held(speed * 100, 0, max_u24)), 3);
  put(out + 15, static_cast<std::uint32_t>(held(satellites, 0, 65535)), 2);
  put(out + 17, static_cast<std::uint32_t>(gps::to_angle_units(course)), 4);
  put(out + 21, static_cast<std::uint32_t>(held(pdop * 100, 0, max_u24)), 3);
  // The date as the octet form of date-times: the high half of the count first.
  const std::uint64_t count = date.get_count();
  put(out + 24, static_cast<std::uint32_t>(count >> 32), 4);
  put(out + 28, static_cast<std::uint32_t>(count), 4);
}

void GPSPoint::position_from_record(const unsigned char (&in)[record_size]) {
  longitude = gps::from_angle_units(static_cast<std::int32_t>(get(in + 0, 4)));
  latitude = gps::from_angle_units(static_cast<std::int32_t>(get(in + 4, 4)));
  height = static_cast<std::int32_t>(get(in + 8, 4)) * 0.01;
}

void GPSPoint::from_record(const unsigned char (&in)[record_size]) {
  position_from_record(in);
  speed = get(in + 12, 3) * 0.01;
  satellites = static_cast<std::int32_t>(get(in + 15, 2));
  course = gps::from_angle_units(static_cast<std::int32_t>(get(in + 17, 4)));
  pdop = get(in + 21, 3) * 0.01;
  date = liba::DateTime();
  // A count beyond the calendar leaves the date unset.
  date.set_filetime((static_cast<std::uint64_t>(get(in + 24, 4)) << 32) | get(in + 28, 4));
}

bool GPSPoint::write_record(liba::StreamWriter& stream) const {
  unsigned char record[record_size];
  to_record(record);
  // One write, so that a record reaches the file whole or not at all.
  if (!stream.has_error() && stream.write(record, record_size) != record_size)
    stream.add_error(L"GPSPoint::write_record - can't write some octets");
  return !stream.has_error();
}

bool GPSPoint::read_record(liba::StreamReader& stream) {
  unsigned char record[record_size];
  if (stream.has_error()) return false;
  if (stream.read(record, record_size) != record_size) {
    stream.add_error(L"GPSPoint::read_record - can't read some octets");
    return false;
  }
  from_record(record);
  return true;
}

void GPSPoint::save(const liba::ComHolder& element) const {
  const liba::ComHolder e = liba::xml_append_element(element, L"GPSPoint");
  liba::xml_set_attribute(e, L"longitude", longitude);
  liba::xml_set_attribute(e, L"altitude", latitude);
  liba::xml_set_attribute(e, L"height", height);
  liba::xml_set_attribute(e, L"speed", speed);
  liba::xml_set_attribute(e, L"n_satellites", static_cast<int>(satellites));
  liba::xml_set_attribute(e, L"course", course);
  liba::xml_set_attribute(e, L"PDOP", pdop);
  liba::xml_set_attribute(e, L"date", date);
}

namespace {

// Sets `field` from a finite number in the attribute; anything else leaves it.
void load_number(const liba::ComHolder& e, const wchar_t* name, double& field) {
  double value = 0;
  if (liba::xml_get_attribute(e, name, value) && std::isfinite(value)) field = value;
}

}  // namespace

bool GPSPoint::load(const liba::ComHolder& element) {
  const liba::ComHolder e = liba::xml_find_child(element, L"GPSPoint");
  if (e.empty()) return false;
  load_number(e, L"longitude", longitude);
  load_number(e, L"altitude", latitude);
  load_number(e, L"height", height);
  load_number(e, L"speed", speed);
  load_number(e, L"course", course);
  load_number(e, L"PDOP", pdop);
  int count = 0;
  satellites = liba::xml_get_attribute(e, L"n_satellites", count) ? count : 0;
  liba::xml_get_attribute(e, L"date", date);
  latitude = std::fmax(-90.0, std::fmin(90.0, latitude));
  if (longitude < -180.0 || longitude > 180.0) longitude = std::remainder(longitude, 360.0);
  return true;
}

std::wstring format_latitude(double value) {
  return (value >= 0 ? L"N " : L"S ") + degrees_and_minutes(std::fabs(value));
}

std::wstring format_longitude(double value) {
  return (value > 0 ? L"E " : L"W ") + degrees_and_minutes(std::fabs(value));
}

namespace gps {

std::int32_t to_angle_units(double degrees) {
  const double units = std::trunc(degrees * angle_units_per_degree);
  if (!std::isfinite(units)) return 0;
  // Reduce modulo a full turn into [-2^31, 2^31).
  double turn = std::fmod(units, two_to_32);
  if (turn >= two_to_32 / 2) turn -= two_to_32;
  if (turn < -two_to_32 / 2) turn += two_to_32;
  return static_cast<std::int32_t>(turn);
}

double from_angle_units(std::int32_t units) { return units * degrees_per_angle_unit; }

}  // namespace gps
