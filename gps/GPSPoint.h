// One position fix, the unit of exchange of the whole program: the NMEA decoders fill it, the
// receiver driver queues it, the fix filter smooths it, the track stores it, the statistics
// measure between fixes, and every label carries one. Here are its fields and units, its geometry,
// its two stored forms (the 32-octet record of track level 0 and the XML element "GPSPoint"), the
// integer angle form of track files, and the coordinate text of the label dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/DateTime.h"

namespace liba {
class ComHolder;
class StreamReader;
class StreamWriter;
}

class GPSPoint {
 public:
  double latitude = 0;   // degrees, north positive, -90..90
  double longitude = 0;  // degrees, east positive, -180..180
  double height = 0;     // metres above mean sea level
  liba::DateTime date;   // unset until a receiver or a file gives one
  double speed = 0;      // over ground, m/s
  std::int32_t satellites = 0;  // used for the fix
  double course = 0;     // over ground, radians clockwise from true north
  double pdop = 0;       // dilution of precision as the receiver reports it (GGA's horizontal one)

  // Earth-centred coordinates in metres (see earth_radius).
  double x() const;
  double y() const;
  double z() const;

  // Straight-line distance in metres through the earth, the height difference included: the chord,
  // not the arc. Every distance threshold of the program is measured this way.
  static double distance(const GPSPoint& a, const GPSPoint& b);

  // Latitude, longitude and height exactly equal; date, speed, course, satellites and dilution
  // do not count.
  static bool same_position(const GPSPoint& a, const GPSPoint& b);

  // The 32-octet record of track level 0, integers little-endian without padding:
  //   0 longitude, 4 latitude (integer angle form, signed 32 bits)
  //   8 height in centimetres, truncated (signed 32)
  //  12 speed in cm/s, truncated (unsigned 24)     15 satellites (unsigned 16)
  //  17 course: radians times the angle factor of degrees (signed 32; stored files rely on it)
  //  21 dilution times 100, truncated (unsigned 24)
  //  24 date: the high half of its file-time count, then the low half (32 bits each)
  // Values that do not fit a field are brought into it instead of wrapping: angles wrap as angles
  // (a longitude of +180 is stored as -180), the other numbers are held at the field's limits,
  // and a value that is not a number is stored as 0.
  static constexpr std::size_t record_size = 32;
  void to_record(unsigned char (&out)[record_size]) const;
  // A date count beyond the calendar leaves the date unset.
  void from_record(const unsigned char (&in)[record_size]);
  // Only latitude, longitude and height, as from_record reads them; the other fields are left.
  void position_from_record(const unsigned char (&in)[record_size]);
  // The record on an octet stream, in one transfer, so that a record is whole or absent. True when
  // the stream holds no error afterwards; a record that cannot be written or read whole adds one,
  // and reading then leaves the point unchanged.
  bool write_record(liba::StreamWriter& stream) const;
  bool read_record(liba::StreamReader& stream);

  // Appends a child element "GPSPoint" to `element` with the attributes "longitude", "altitude"
  // (which holds the latitude: stored label files rely on the name), "height", "speed",
  // "n_satellites", "course", "PDOP" and "date", in this order.
  void save(const liba::ComHolder& element) const;
  // Reads the first child element "GPSPoint" of `element`; false, and nothing changed, when there is
  // none. A present attribute sets its field, an absent one leaves it (but an absent "n_satellites"
  // means 0). Label files come from other devices, so a number that is not finite is passed over,
  // the latitude is held within -90..90 and the longitude brought into -180..180.
  bool load(const liba::ComHolder& element);
};

// The local earth radius in metres at a latitude in degrees: R = 6378245 - 21382 sin^2(latitude),
// from the equatorial radius of the Krassovsky 1940 ellipsoid down to its polar radius.
namespace gps {
double earth_radius(double latitude_degrees);

// x(), y() and z() of a point at once, each by the same operations in the same order (so to the
// last digit the same), with the radius and the sines and cosines worked out once. Code that
// measures from one point many times keeps its Cartesian and measures with chord.
struct Cartesian {
  double x = 0, y = 0, z = 0;
};
Cartesian cartesian(const GPSPoint& p);
// GPSPoint::distance between the points of a and b, to the last digit.
double chord(const Cartesian& a, const Cartesian& b);
}  // namespace gps

// The coordinate texts of the label dialogs: "N 55 45.0000'", "W 0 30.0000'". Latitude 0 is north;
// longitude 0 is west. Decimals of minutes are cut, not rounded (10.999999 gives 59.9999), but
// a value that is a round number of minutes shows as that number despite the binary fraction
// (12.1 gives 06.0000, not 05.9999).
std::wstring format_latitude(double value);
std::wstring format_longitude(double value);

namespace gps {

// The integer angle form of track files: 2^32 units make a full turn, so 180 degrees is 2^31.
inline constexpr double angle_units_per_degree = 11930464.711111112;
inline constexpr double degrees_per_angle_unit = 8.381903171539307e-08;

// Degrees times the factor, truncated toward zero, as an angle modulo a full turn (so +180 is
// stored as -180); a value that is not a finite number gives 0.
std::int32_t to_angle_units(double degrees);
double from_angle_units(std::int32_t units);

}  // namespace gps
