// The field rules: what each kind of field accepts and the value it gives.
#include "gps/NmeaFields.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace {

// One row of the double, integer and angle tables. The value is compared only when ok is true, and
// a double holds every int in the tables exactly.
struct NumberCase {
  const char* text;
  bool ok;
  double value;
};

// Reads `text` as the only field of a sentence with the given reader.
template <typename T, typename Reader>
bool read_one(const std::string& text, std::optional<T>& out, Reader reader) {
  gps::NmeaFields fields(text);
  // The result says whether the field is acceptable, not whether it held a value; for that, look
  // at `out`.
  return reader(fields, out);
}

}  // namespace

TEST(NmeaFields, SplitsAtCommasAndKnowsWhatIsLeft) {
  gps::NmeaFields f("$GPGSV,1,,3,");
  // Counts fields, not commas: four commas make five fields.
  EXPECT_EQ(f.remaining(), 5u);
  EXPECT_EQ(f.next(), "$GPGSV");
  EXPECT_EQ(f.next(), "1");
  EXPECT_EQ(f.next(), "");
  EXPECT_EQ(f.remaining(), 2u);
  EXPECT_EQ(f.next(), "3");
  EXPECT_EQ(f.next(), "");  // a trailing comma leaves one empty field
  // The end of the text is nullopt, which keeps it apart from an empty field.
  EXPECT_EQ(f.next(), std::nullopt);
  EXPECT_EQ(f.remaining(), 0u);
}

// Accepts an optional sign, digits and at most one '.', with at least one digit. Exponents, inf
// and nan are refused although general number parsers take them, and nothing may follow the
// number.
TEST(NmeaFields, DoublesMustBeWholePlainNumbers) {
  const NumberCase cases[] = {
      {"545.4", true, 545.4},   {"-31.442", true, -31.442}, {"+2.5", true, 2.5},  {"7", true, 7},
      {".5", true, 0.5},        {"5.", true, 5},            {"0.9x", false, 0},   {"1e3", false, 0},
      {"1e999", false, 0},      {"inf", false, 0},          {"nan", false, 0},    {"-", false, 0},
      {".", false, 0},          {"1.2.3", false, 0},        {" 1", false, 0},     {"0x10", false, 0},
      {"1,5", false, 0},
  };
  for (const NumberCase& c : cases) {
    double v = -1;
    EXPECT_EQ(gps::nmea_parse_double(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(NmeaFields, DoublesAreTheCorrectlyRoundedValueOfTheirText) {
  // Every number a receiver writes, and longer ones, read to the same bits as the standard
  // library's correctly rounded conversion: the digits of each row, with the '.' at every place.
  const char* const digit_rows[] = {
      "0",           "5",          "00000",          "4627282840",      "009488393",         "12345678901234",
      "9007199254740993",          "9007199254740992", "99999999999999999", "1234567890123456789012",
      "1000000000000000000000003", "17976931348623157", "2225073858507201", "49406564584124654",
  };
  // The rows include hard cases for rounding: 9007199254740993 is 2^53 + 1, which no double holds,
  // and lies halfway between two doubles.
  for (const std::string digits : digit_rows) {
    // Both ends are included, so the digits "5" are tried as ".5" and as "5.".
    for (std::size_t dot = 0; dot <= digits.size(); ++dot) {
      for (const char* sign : {"", "-", "+"}) {
        const std::string text = sign + digits.substr(0, dot) + "." + digits.substr(dot);
        for (const std::string& t : {text, sign + digits}) {
          // The 22-digit row with a '.' and a sign is exactly 24 characters, so it is still
          // checked.
          if (t.size() > 24) continue;  // longer fields are refused
          // std::from_chars takes a leading '-' but not a '+', so the plus is cut for the
          // reference value only.
          const std::string plain = t[0] == '+' ? t.substr(1) : t;
          double want = 0;
          std::from_chars(plain.data(), plain.data() + plain.size(), want);
          double got = 1;
          ASSERT_TRUE(gps::nmea_parse_double(t, got)) << t;
          // Needed beside the equality below, since -0.0 == 0.0 would hide a lost sign on "-0".
          EXPECT_EQ(std::signbit(got), std::signbit(want)) << t;
          EXPECT_EQ(got, want) << t;
        }
      }
    }
  }
}

// A number one above the largest int is refused rather than wrapped or clamped.
TEST(NmeaFields, IntegersFitAndMatchWhole) {
  const NumberCase cases[] = {
      {"08", true, 8},      {"-5", true, -5},          {"+12", true, 12}, {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-99999999999", false, 0}, {"1.0", false, 0}, {"12a", false, 0},
      {"", false, 0},       {"+", false, 0},
  };
  for (const NumberCase& c : cases) {
    int v = -1;
    EXPECT_EQ(gps::nmea_parse_int(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  std::optional<int> out;
  // The lambda fixes the bounds 0 to 90, giving the two-argument form read_one() calls. 91 parses
  // as an integer, so only the range can refuse it.
  EXPECT_FALSE(read_one<int>("91", out, [](gps::NmeaFields& f, std::optional<int>& o) {
    return gps::nmea_field_int(f, o, 0, 90);
  })) << "a value outside the field's range breaks the field";
}

// The two digits before the '.' are whole minutes and those ahead of them are degrees: 4807.038 is
// 48 + 7.038/60 = 48.1173. The limit applies to the sum, so 8960.000 gives 89 + 60/60 = 90 and
// passes, while 8960.001 does not.
TEST(NmeaFields, AnglesTakeTwoToManyMinuteDecimalsAndStayOnTheGlobe) {
  const NumberCase latitudes[] = {
      {"4807.038", true, 48.1173},
      {"5133.82", true, 51.563666666666666},                 // two decimals of minutes
      {"4521.12345678", true, 45.352057613},                 // eight decimals (13 characters)
      {"0000.0000", true, 0},
      {"07.5", true, 0.125},                                 // no degree digits
      {"8960.000", true, 90},                                // minutes may be 60
      {"8960.001", false, 0},                                // beyond the pole
      {"9000.0001", false, 0},
      {"4861.0", false, 0},                                  // minutes above 60
      {"4807", false, 0},                                    // no '.'
      {"7.038", false, 0},                                   // one digit before '.'
      {"48a7.038", false, 0},
      {"4807.03-", false, 0},
      {"-4807.038", false, 0},
  };
  for (const NumberCase& c : latitudes) {
    std::optional<double> out;
    const bool ok = read_one<double>(c.text, out, [](gps::NmeaFields& f, std::optional<double>& o) {
      return gps::nmea_field_angle(f, 90.0, o);
    });
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(*out, c.value, 1e-12) << c.text;
    }
  }
  std::optional<double> out;
  // Longitude has three degree digits: 93 + 12.87654321/60 = 93.2146090535.
  EXPECT_TRUE(read_one<double>("09312.87654321", out, [](gps::NmeaFields& f, std::optional<double>& o) {
    return gps::nmea_field_angle(f, 180.0, o);
  }));
  EXPECT_NEAR(*out, 93.2146090535, 1e-12);
  // 180 + 0.6/60 = 180.01, just past the limit.
  EXPECT_FALSE(read_one<double>("18000.6", out, [](gps::NmeaFields& f, std::optional<double>& o) {
    return gps::nmea_field_angle(f, 180.0, o);
  }));
  // An empty field succeeds without an angle, so callers have to check has_value() as well as the
  // result.
  EXPECT_TRUE(read_one<double>("", out, [](gps::NmeaFields& f, std::optional<double>& o) {
    return gps::nmea_field_angle(f, 180.0, o);
  }));
  EXPECT_FALSE(out.has_value()) << "an empty angle is no angle";
}

// Takes four fields: latitude, hemisphere, longitude, hemisphere. Only N and E in these rows leave
// the sign positive.
TEST(NmeaFields, PositionSignsFollowTheHemispheres) {
  struct Case {
    const char* text;
    bool has;
    double latitude, longitude;
  };
  const Case cases[] = {
      {"4807.038,N,01131.000,E", true, 48.1173, 11.516666666666667},
      {"4807.038,S,01131.000,W", true, -48.1173, -11.516666666666667},
      {"4807.038,,01131.000,", true, -48.1173, -11.516666666666667},  // empty hemisphere negates
      {",,,", false, 0, 0},
      {"4807.038,N,,", false, 0, 0},  // half a position is none
  };
  for (const Case& c : cases) {
    gps::NmeaFields f(c.text);
    std::optional<gps::NmeaPosition> p;
    // Missing coordinates are no error: the read succeeds and leaves the position empty, so a
    // sentence without a fix can still be used.
    ASSERT_TRUE(gps::nmea_field_position(f, p)) << c.text;
    ASSERT_EQ(p.has_value(), c.has) << c.text;
    if (c.has) {
      EXPECT_NEAR(p->latitude, c.latitude, 1e-12) << c.text;
      EXPECT_NEAR(p->longitude, c.longitude, 1e-12) << c.text;
    }
  }
  gps::NmeaFields f("4807.038,NS,01131.000,E");
  std::optional<gps::NmeaPosition> p;
  EXPECT_FALSE(gps::nmea_field_position(f, p)) << "a hemisphere is one character";
  // Three fields only. With a trailing comma the fourth would be present but empty, which is
  // accepted and negates the longitude.
  gps::NmeaFields short_text("4807.038,N,01131.000");
  EXPECT_FALSE(gps::nmea_field_position(short_text, p)) << "the text ends before the last field";
}

TEST(NmeaFields, TimesAndDates) {
  struct TimeCase {
    const char* text;
    bool ok;
    gps::NmeaTime value;
  };
  // Decimals of a second are dropped, not rounded: 235959.999 stays 23:59:59 and cannot spill into
  // the next day. Second 60 is allowed for leap seconds, 61 is not.
  const TimeCase times[] = {
      {"123519", true, {12, 35, 19}},  {"000344.03", true, {0, 3, 44}}, {"235959.999", true, {23, 59, 59}},
      {"240000", false, {}},           {"126000", false, {}},           {"123560", true, {12, 35, 60}},  {"123561", false, {}},
      {"12351", false, {}},            {"1235a9", false, {}},           {"123519.", true, {12, 35, 19}},
      {"123519.5.1", false, {}},       {"123519-1", false, {}},
  };
  for (const TimeCase& c : times) {
    std::optional<gps::NmeaTime> out;
    EXPECT_EQ(read_one<gps::NmeaTime>(c.text, out, gps::nmea_field_time), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*out, c.value) << c.text;
    }
  }
  struct DateCase {
    const char* text;
    bool ok;
    gps::NmeaDate value;
  };
  // The text is day, month, year while the value lists year first: 191194 is 2094-11-19. Days are
  // checked against the month and leap year, so 29 February passes in 2024 and fails in 2023.
  const DateCase dates[] = {
      {"191194", true, {2094, 11, 19}}, {"290224", true, {2024, 2, 29}}, {"290223", false, {}},
      {"310624", false, {}},            {"001224", false, {}},           {"011324", false, {}},
      {"01012", false, {}},             {"0101245", false, {}},          {"0a0124", false, {}},
  };
  for (const DateCase& c : dates) {
    std::optional<gps::NmeaDate> out;
    EXPECT_EQ(read_one<gps::NmeaDate>(c.text, out, gps::nmea_field_date), c.ok) << c.text;
    // Refused rows carry only a default date, which says nothing about `out`, so it is not
    // compared.
    if (c.ok) {
      EXPECT_EQ(*out, c.value) << c.text;
    }
  }
}
