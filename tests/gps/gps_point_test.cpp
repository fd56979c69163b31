// The GPS point: geometry, the 32-octet track record, the "GPSPoint" element and coordinate text.
#include "gps/GPSPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/Xml.h"
#include "tests/support/TempDir.h"

namespace {

GPSPoint point(double lat, double lon, double height) {
  GPSPoint p;
  p.latitude = lat;
  p.longitude = lon;
  p.height = height;
  return p;
}

// Reads into a fresh point, so whatever differs from the defaults in the result came through the
// record.
GPSPoint round_trip(const GPSPoint& p) {
  unsigned char record[GPSPoint::record_size];
  p.to_record(record);
  GPSPoint back;
  back.from_record(record);
  return back;
}

// Reads an unsigned integer of up to four octets, lowest octet first: D2 04 00 00 gives 0x04D2,
// which is 1234. Each octet is widened before the shift, so the top one cannot run into the sign
// bit of an int.
std::uint32_t field(const unsigned char* r, int at, int octets) {
  std::uint32_t v = 0;
  for (int i = 0; i < octets; ++i) v |= std::uint32_t(r[at + i]) << (8 * i);
  return v;
}

}  // namespace

TEST(GPSPoint, DefaultIsZeroWithUnsetDate) {
  GPSPoint p;
  EXPECT_EQ(p.latitude, 0);
  EXPECT_EQ(p.satellites, 0);
  EXPECT_TRUE(p.date == liba::DateTime());
}

TEST(GPSPoint, DistanceIsTheChordThroughTheEarth) {
  const GPSPoint a = point(46.5, 7.9, 0);
  EXPECT_EQ(GPSPoint::distance(a, a), 0);
  EXPECT_NEAR(GPSPoint::distance(a, point(46.5, 7.9, 100)), 100, 1e-6);
  // One degree of longitude on the equator: the chord 2 R sin(0.5 degree), not the arc.
  const double chord = 2 * 6378245.0 * std::sin(0.5 * 0.017453292519943295);
  EXPECT_NEAR(GPSPoint::distance(point(0, 10, 0), point(0, 11, 0)), chord, 1e-6);
  // The radius takes the latitude in degrees. It is largest at the equator, smallest at the poles
  // and the same on both hemispheres.
  EXPECT_DOUBLE_EQ(gps::earth_radius(0), 6378245.0);
  EXPECT_DOUBLE_EQ(gps::earth_radius(90), 6356863.0);
  EXPECT_DOUBLE_EQ(gps::earth_radius(-90), 6356863.0);
  EXPECT_LT(gps::earth_radius(60), gps::earth_radius(30));
  EXPECT_NEAR(point(90, 0, 0).z(), 6356863.0, 1e-6);
}

TEST(GPSPoint, SamePositionLooksAtLatitudeLongitudeAndHeightOnly) {
  GPSPoint a = point(48.1, 11.5, 500);
  GPSPoint b = a;
  b.speed = 3;
  b.date.set_date(2020, 1, 1);
  EXPECT_TRUE(GPSPoint::same_position(a, b));
  // Even a millimetre counts as another position, so the comparison has no tolerance.
  b.height += 0.001;
  EXPECT_FALSE(GPSPoint::same_position(a, b));
}

TEST(GPSPoint, RecordKeepsSignsWithinTheTruncationOfItsIntegers) {
  GPSPoint p = point(-33.9, -70.6, -5);
  p.speed = 12.345;
  p.satellites = 9;
  p.course = 4.5;
  p.pdop = 1.27;
  // As in the Windows SYSTEMTIME, the third number is the day of the week and the fourth the day
  // of the month. The weekday is left at 0, and the date is accepted all the same.
  ASSERT_TRUE(p.date.set_systemtime(liba::SystemTime{2024, 3, 0, 9, 14, 5, 6, 789}));
  const GPSPoint back = round_trip(p);
  // An angle unit is 360 / 2^32 degrees, so one degree has about 11930464.7 units, and cutting off
  // the fraction loses less than one of them.
  EXPECT_NEAR(back.latitude, -33.9, 1 / 11930464.7);
  EXPECT_NEAR(back.longitude, -70.6, 1 / 11930464.7);
  EXPECT_NEAR(back.height, -5, 0.01);
  EXPECT_DOUBLE_EQ(back.speed, 12.34) << "12.345 m/s is stored as 1234";
  EXPECT_EQ(back.satellites, 9);
  EXPECT_NEAR(back.course, 4.5, 1e-7);
  EXPECT_NEAR(back.pdop, 1.27, 0.01);
  EXPECT_TRUE(back.date == p.date) << "the record keeps milliseconds";
}

// The fields follow each other without padding: longitude at 0, latitude at 4, height at 8, speed
// at 12 in three octets, satellites at 15 in two, course at 17, dilution at 21 in three, and the
// date in the last eight from 24, 32 in all. Stored tracks depend on these places.
TEST(GPSPoint, RecordLayout) {
  GPSPoint p = point(-0.5, 90, 12.345);
  p.speed = 1.5;
  p.satellites = 0x1234;
  p.course = 1.0;
  p.pdop = 2.5;
  ASSERT_TRUE(p.date.set_date(2000, 1, 1));
  ASSERT_TRUE(p.date.set_time(0, 0, 0));
  unsigned char r[GPSPoint::record_size];
  p.to_record(r);
  EXPECT_EQ(field(r, 0, 4), 0x40000000u) << "90 degrees is 2^30";
  // -0.5 degrees is -5965232.36 units, and the fraction is cut off towards zero; rounding down
  // would give -5965233.
  EXPECT_EQ(static_cast<std::int32_t>(field(r, 4, 4)), -5965232);
  // Heights are kept in centimetres: 12.345 m is 1234.5, stored as 1234.
  EXPECT_EQ(field(r, 8, 4), 1234u);
  EXPECT_EQ(field(r, 12, 3), 150u);
  EXPECT_EQ(field(r, 15, 2), 0x1234u);
  EXPECT_EQ(field(r, 17, 4), 11930464u) << "radians times the factor of degrees";
  EXPECT_EQ(field(r, 21, 3), 250u);
  const unsigned char date[8] = {0xEB, 0x53, 0xBF, 0x01, 0x00, 0x40, 0x6D, 0x25};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r[24 + i], date[i]) << i;
}

TEST(GPSPoint, RecordsOnAFileAreWholeOrAbsent) {
  montaro::testing::TempDir dir;
  const std::wstring path = (dir / "track.00").wstring();
  GPSPoint a = point(46.5, 7.9, 1500);
  GPSPoint b = point(-12.25, 130.5, 3);
  {
    os::File out(path, os::File::mode_create);
    EXPECT_TRUE(a.write_record(out));
    EXPECT_TRUE(b.write_record(out));
  }
  {
    os::File cut(path, os::File::mode_append);
    // Leaves 52 of the 64 octets, one whole record and 20 octets of the next.
    ASSERT_TRUE(cut.truncate(GPSPoint::record_size + 20));  // a torn second record
  }
  os::File in(path, os::File::mode_read);
  // Starts with the values of the other point, so the checks below hold only if the read really
  // replaced them.
  GPSPoint read = b;
  ASSERT_TRUE(read.read_record(in));
  EXPECT_NEAR(read.latitude, 46.5, 1e-7);
  EXPECT_NEAR(read.height, 1500, 0.01);
  GPSPoint kept = b;
  EXPECT_FALSE(kept.read_record(in));
  EXPECT_TRUE(in.has_error());
  EXPECT_TRUE(GPSPoint::same_position(kept, b)) << "a record read short changes nothing";
}

TEST(GPSPoint, ValuesThatDoNotFitAFieldAreBroughtIntoIt) {
  struct Case {
    const char* legend;
    GPSPoint p;
    // The offset and width of the field looked at, as `field` takes them.
    int at, octets;
    // The bare bit pattern, so a negative value appears in two's complement: the lowest 32-bit
    // integer is 0x80000000.
    std::uint32_t stored;
  };
  // Builds a point in which only the field set by the given function differs from the defaults.
  auto with = [](auto set) {
    GPSPoint p;
    set(p);
    return p;
  };
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  static constexpr double inf = std::numeric_limits<double>::infinity();
  // Angles wrap: 180 degrees would be 2^31 units, one more than a signed 32-bit integer holds, and
  // becomes -2^31. The other quantities stop at the nearest limit of their field, which is 0 for
  // negative speeds and satellite counts. An angle that is infinite or not a number is stored as
  // 0.
  const Case cases[] = {
      {"longitude +180 is -180", with([](GPSPoint& p) { p.longitude = 180; }), 0, 4, 0x80000000u},
      {"latitude not a number", with([](GPSPoint& p) { p.latitude = nan; }), 4, 4, 0},
      {"height beyond 32 bits", with([](GPSPoint& p) { p.height = 1e12; }), 8, 4, 0x7FFFFFFFu},
      {"height far below", with([](GPSPoint& p) { p.height = -inf; }), 8, 4, 0x80000000u},
      {"negative speed", with([](GPSPoint& p) { p.speed = -3; }), 12, 3, 0},
      {"speed beyond 24 bits", with([](GPSPoint& p) { p.speed = 1e9; }), 12, 3, 0xFFFFFFu},
      {"satellites beyond 16 bits", with([](GPSPoint& p) { p.satellites = 70000; }), 15, 2, 0xFFFFu},
      {"negative satellites", with([](GPSPoint& p) { p.satellites = -1; }), 15, 2, 0},
      {"course infinite", with([](GPSPoint& p) { p.course = inf; }), 17, 4, 0},
      {"dilution beyond 24 bits", with([](GPSPoint& p) { p.pdop = 1e300; }), 21, 3, 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    unsigned char r[GPSPoint::record_size];
    c.p.to_record(r);
    EXPECT_EQ(field(r, c.at, c.octets), c.stored) << c.legend;
  }
  EXPECT_DOUBLE_EQ(gps::from_angle_units(gps::to_angle_units(180)), -180.0);
  // The stored integer has lost its fraction, so the angle comes back only to within the size of a
  // unit.
  EXPECT_NEAR(gps::from_angle_units(gps::to_angle_units(190)), -170.0, 2 * gps::degrees_per_angle_unit)
      << "angles wrap as angles";
}

TEST(GPSPoint, ElementRoundTripsWithItsStoredNames) {
  liba::ComHolder doc = liba::xml_create_document();
  liba::ComHolder label = liba::xml_append_element(doc, L"Label");
  GPSPoint p = point(55.75, -3.25, 123.5);
  p.speed = 2.5;
  p.satellites = 7;
  p.course = 1.25;
  p.pdop = 0.9;
  ASSERT_TRUE(p.date.set_systemtime(liba::SystemTime{2006, 2, 0, 3, 10, 20, 30, 500}));
  // Adds the element below the node it is given; `load` takes the same parent and finds the
  // element there.
  p.save(label);
  // Pins the attribute names, their order and the six decimals, since the text is compared as a
  // whole.
  EXPECT_EQ(liba::xml_get_xml(doc),
            L"<Label><GPSPoint longitude=\"-3.250000\" altitude=\"55.750000\" height=\"123.500000\" speed=\"2.500000\" "
            L"n_satellites=\"7\" course=\"1.250000\" PDOP=\"0.900000\" date=\"2006 02 03 10 20 30\"/></Label>");

  GPSPoint back;
  ASSERT_TRUE(back.load(label));
  EXPECT_EQ(back.latitude, 55.75) << "\"altitude\" holds the latitude";
  EXPECT_EQ(back.longitude, -3.25);
  EXPECT_EQ(back.height, 123.5);
  EXPECT_EQ(back.satellites, 7);
  EXPECT_EQ(back.date.get_second(), 30);
  // The date text ends at the seconds, so the 500 milliseconds set above do not survive, unlike in
  // the binary record.
  EXPECT_EQ(back.date.get_milliseconds(), 0);
}

TEST(GPSPoint, LoadTakesWhatIsThereAndGuardsAgainstForeignFiles) {
  GPSPoint keep = point(1, 2, 3);
  keep.satellites = 5;
  GPSPoint p = keep;
  // The only child here is of another kind, so the load reports failure and must leave the point
  // untouched.
  EXPECT_FALSE(p.load(liba::xml_child_at(liba::xml_load_string(L"<Label><Other/></Label>"), 0)));
  EXPECT_TRUE(GPSPoint::same_position(p, keep));
  EXPECT_EQ(p.satellites, 5);

  // The comment node in front of the element must be passed over. The point still holds 1, 2, 3
  // and 5 satellites from before, which shows what an absent attribute does to its field.
  ASSERT_TRUE(p.load(liba::xml_child_at(liba::xml_load_string(L"<L><!-- c --><GPSPoint height=\"9\"/></L>"), 0)));
  EXPECT_EQ(p.height, 9);
  EXPECT_EQ(p.latitude, 1) << "an absent attribute keeps its field";
  EXPECT_EQ(p.satellites, 0) << "but an absent satellite count is 0";

  // Loads over the result of the previous step, which is where the height of 9 comes from.
  ASSERT_TRUE(p.load(liba::xml_child_at(
      liba::xml_load_string(L"<L><GPSPoint altitude=\"95\" longitude=\"190\" height=\"1e999\" speed=\"x\"/></L>"), 0)));
  // A latitude beyond the pole is held at 90, whereas a longitude goes on round the earth: 190
  // becomes 190 - 360 = -170.
  EXPECT_EQ(p.latitude, 90);
  EXPECT_NEAR(p.longitude, -170, 1e-9);
  EXPECT_EQ(p.height, 9) << "a number that is not finite is passed over";
}

TEST(GPSPoint, CoordinateTexts) {
  struct Case {
    double value;
    // Chooses the formatter, since the same number needs different letters as a latitude and as a
    // longitude.
    bool latitude;
    const wchar_t* text;
  };
  // Minutes are rounded to four decimals and not cut off: 12.1 as a double lies just below 12.1,
  // and cutting would give 05.9999 in place of 06.0000. For 48.1173 the minutes are 0.1173 * 60 =
  // 7.038. Whole minutes take two digits, degrees are not padded, and the sign becomes the letter.
  // Zero counts as north for a latitude but as west for a longitude. Only a plain zero shows
  // single-digit minutes padded to 00 as well.
  const Case cases[] = {
      {55.75, true, L"N 55 45.0000'"},    {-0.5, false, L"W 0 30.0000'"},    {0, true, L"N 0 00.0000'"},
      {0, false, L"W 0 00.0000'"},        {10.999999, true, L"N 10 59.9999'"}, {12.1, true, L"N 12 06.0000'"},
      {-33.9, true, L"S 33 54.0000'"},    {1.2, false, L"E 1 12.0000'"},     {-179.999, false, L"W 179 59.9400'"},
      {48.1173, true, L"N 48 07.0380'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.latitude ? format_latitude(c.value) : format_longitude(c.value), c.text) << c.value;
  }
}
