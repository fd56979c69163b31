// The RMC, GGA and GSV decoders on sentences of real receivers and on broken ones.
#include "gps/NmeaParsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gps/nmea_test_support.h"

using montaro::testing::nmea_sentence;

namespace {

// The body of a sentence ("$..." up to the '*').
std::string body(const std::string& sentence) { return sentence.substr(0, sentence.rfind('*')); }

}  // namespace

TEST(CSGGA, ReadsTheTextbookSentence) {
  gps::CSGGA gga;
  ASSERT_TRUE(gga.parse(body("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47")));
  EXPECT_TRUE(gga.has_fix());
  EXPECT_EQ(*gga.time, (gps::NmeaTime{12, 35, 19}));
  EXPECT_NEAR(gga.position->latitude, 48.1173, 1e-12);
  EXPECT_NEAR(gga.position->longitude, 11.516666666666667, 1e-12);
  EXPECT_EQ(gga.quality, 1);
  EXPECT_EQ(gga.satellites, 8);
  EXPECT_DOUBLE_EQ(gga.hdop, 0.9);
  EXPECT_DOUBLE_EQ(gga.altitude, 545.4);
}

TEST(CSGGA, SentencesWithoutAFix) {
  gps::CSGGA gga;
  // A receiver that knows neither time nor position yet.
  ASSERT_TRUE(gga.parse(body("$GPGGA,,,,,,0,00,99.99,,,,,,*48")));
  EXPECT_FALSE(gga.has_fix());
  EXPECT_FALSE(gga.time.has_value());
  EXPECT_DOUBLE_EQ(gga.hdop, 99.99);
  // Quality 0 with a position (as the receiver's last known one) is no fix either.
  ASSERT_TRUE(gga.parse(body(nmea_sentence("GPGGA,000345.03,4808.9993,N,01135.0798,E,0,04,01.4,00459.9,M,0046.2,M,,"))));
  EXPECT_FALSE(gga.has_fix());
  // Quality given but the position fields empty: no fix instead of a point at 0/0.
  ASSERT_TRUE(gga.parse(body(nmea_sentence("GPGGA,000345.03,,,,,1,04,01.4,00459.9,M,0046.2,M,,"))));
  EXPECT_FALSE(gga.has_fix());
}

TEST(CSRMC, ReadsRealReceiverSentences) {
  struct Case {
    const char* legend;
    std::string sentence;
    double latitude, longitude, speed_mps, course_deg;
    gps::NmeaDate date;
  };
  const Case cases[] = {
      {"two-decimal minutes", nmea_sentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"), 49.274166666666666,
       -123.18533333333333, 0.5 * gps::knots_to_mps, 54.7, {2094, 11, 19}},
      {"GN talker, eight-decimal minutes",
       "$GNRMC,132819.60,A,4134.49795459,N,09345.03431408,W,0.148,124.888,180320,11.5985,E,D*3F", 41.574965909833333,
       -93.750571901333333, 0.148 * gps::knots_to_mps, 124.888, {2020, 3, 18}},
      {"lower-case checksum receiver", "$GPRMC,205206.00,A,4405.556,N,12118.398,W,000.0,000.0,090605,0.0,E*49",
       44.0926, -121.3066333333333, 0, 0, {2005, 6, 9}},
  };
  for (const Case& c : cases) {
    gps::CSRMC rmc;
    ASSERT_TRUE(rmc.parse(body(c.sentence))) << c.legend;
    EXPECT_TRUE(rmc.has_fix()) << c.legend;
    EXPECT_NEAR(rmc.position->latitude, c.latitude, 1e-9) << c.legend;
    EXPECT_NEAR(rmc.position->longitude, c.longitude, 1e-9) << c.legend;
    EXPECT_NEAR(rmc.speed, c.speed_mps, 1e-12) << c.legend;
    EXPECT_NEAR(rmc.course, c.course_deg * gps::degrees_to_radians, 1e-12) << c.legend;
    EXPECT_EQ(*rmc.date, c.date) << c.legend;
  }
}

TEST(CSRMC, StatusOtherThanAOrMissingFieldsGiveNoFix) {
  const char* no_fix[] = {
      "$GPRMC,,V,,,,,,,,,,N*53",                      // receiver without time yet
      "$GPRMC,205150.00,V,,,,,,,,,,,V*4a",            // time but nothing else
      "$GPRMC,235948.00,V,0000.0000,N,00000.0000,E,,,161206,,,N*45",  // 'V' with a made-up position
  };
  for (const char* s : no_fix) {
    gps::CSRMC rmc;
    EXPECT_TRUE(rmc.parse(body(s))) << s;
    EXPECT_FALSE(rmc.has_fix()) << s;
  }
  gps::CSRMC rmc;
  ASSERT_TRUE(rmc.parse(body(nmea_sentence("GPRMC,123519,A,,,,,022.4,084.4,230394,,"))));
  EXPECT_FALSE(rmc.has_fix()) << "status 'A' without a position is no fix at 0/0";
}

TEST(CSRMC, BrokenSentencesChangeNothing) {
  gps::CSRMC rmc;
  ASSERT_TRUE(rmc.parse(body(nmea_sentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"))));
  const char* broken[] = {
      "$GPRMC,225447,V,4916.45,N",                                           // text ends early
      "$GPRMC,225447,A,4916.45,N,12311.12,W,000.5,054.7,311194",           // 31 November
      "$GPRMC,225447,A,49167.45,N,12311.12,W,000.5,054.7,191194",          // latitude 491 degrees
      "$GPRMC,225447,A,4916.45,N,12311.12,W,1e999,054.7,191194",           // speed with exponent
      "$GPRMC,225447,AV,4916.45,N,12311.12,W,000.5,054.7,191194",          // status of two characters
      "$GPGGA,225447,4916.45,N,12311.12,W,1,08,0.9,545.4",                 // another sentence
      "$GPRMCX,225447,A,4916.45,N,12311.12,W,000.5,054.7,191194",          // id of seven characters
  };
  for (const char* s : broken) {
    EXPECT_FALSE(rmc.parse(s)) << s;
    EXPECT_EQ(*rmc.time, (gps::NmeaTime{22, 54, 46})) << s;
    EXPECT_TRUE(rmc.valid) << s;
    EXPECT_NEAR(rmc.position->latitude, 49.274166666666666, 1e-9) << s;
  }
}

TEST(CSGSV, PublishesACycleOnlyWhenItsLastMessageArrives) {
  gps::CSGSV gsv;
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,1,09,05,01,047,,10,29,224,,13,22,062,23,00,40,094,"))));
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,2,09,16,25,306,30,18,68,358,39,20,63,235,37,21,35,292,"))));
  EXPECT_TRUE(gsv.published().empty());
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,3,3,09,29,46,133,43"))));
  const std::vector<Satellite> expected = {{5, 1, 47, 0},    {10, 29, 224, 0}, {13, 22, 62, 23}, {16, 25, 306, 30},
                                           {18, 68, 358, 39}, {20, 63, 235, 37}, {21, 35, 292, 0}, {29, 46, 133, 43}};
  EXPECT_EQ(gsv.published(), expected) << "PRN 0 is skipped";
}

TEST(CSGSV, ALostMessageDropsTheCycleInsteadOfCarryingItOver) {
  gps::CSGSV gsv;
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,1,09,05,01,047,,10,29,224,,13,22,062,23,15,40,094,"))));
  // message 2 lost
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,3,09,29,46,133,43"))));
  EXPECT_TRUE(gsv.published().empty());
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,2,1,05,05,01,047,,10,29,224,,13,22,062,23,15,40,094,"))));
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,2,2,05,29,46,133,43"))));
  EXPECT_EQ(gsv.published().size(), 5u) << "no satellite of the broken cycle is carried over";
}

TEST(CSGSV, SignalIdsAndSeveralTalkersMakeOneList) {
  // Consecutive messages of a multi-constellation NMEA 4.10 receiver.
  const char* sentences[] = {
      "$GLGSV,3,1,10,66,09,027,,67,56,054,40,68,55,168,44,69,08,194,21,1*79",
      "$GLGSV,3,2,10,73,13,282,27,74,10,318,13,81,09,110,16,82,51,077,39,1*7A",
      "$GLGSV,3,3,10,83,52,346,29,84,05,307,,1*72",
      "$GBGSV,2,1,07,04,01,262,,07,03,328,,27,78,059,44,28,29,115,34,1*79",
      "$GBGSV,2,2,07,30,37,312,36,32,45,196,44,33,20,043,27,1*4D",
      "$GBGSV,1,1,00,0*77",
  };
  gps::CSGSV gsv;
  int completed = 0;
  for (const char* s : sentences) completed += gsv.parse(body(s)) ? 1 : 0;
  EXPECT_EQ(completed, 3);
  ASSERT_EQ(gsv.published().size(), 17u) << "ten GLONASS and seven BeiDou satellites";
  EXPECT_EQ(gsv.published().front(), (Satellite{66, 9, 27, 0}));
  EXPECT_EQ(gsv.published().back(), (Satellite{33, 20, 43, 27}));

  // The same satellites reported on a second signal are listed once, with the stronger signal.
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GLGSV,1,1,02,66,09,027,33,67,56,054,12,3"))));
  EXPECT_EQ(gsv.published().size(), 17u);
  EXPECT_EQ(gsv.published().front(), (Satellite{66, 9, 27, 33}));
  EXPECT_EQ(gsv.published()[1], (Satellite{67, 56, 54, 40}));

  // A new GLONASS cycle on signal 1 replaces only what signal 1 reported.
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GLGSV,1,1,01,70,10,100,20,1"))));
  const std::vector<Satellite> glonass = {{70, 10, 100, 20}, {66, 9, 27, 33}, {67, 56, 54, 12}};
  ASSERT_EQ(gsv.published().size(), 10u);
  EXPECT_EQ(std::vector<Satellite>(gsv.published().begin(), gsv.published().begin() + 3), glonass);
}

TEST(CSGSV, NoSatellitesInViewPublishesAnEmptyList) {
  gps::CSGSV gsv;
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,1,1,02,05,01,047,,10,29,224,"))));
  ASSERT_EQ(gsv.published().size(), 2u);
  ASSERT_TRUE(gsv.parse(body("$GPGSV,1,1,00*79")));
  EXPECT_TRUE(gsv.published().empty());
}

TEST(CSGSV, OutOfRangeOrBrokenMessagesChangeNothing) {
  gps::CSGSV gsv;
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,1,1,01,05,01,047,20"))));
  const char* broken[] = {
      "$GPGSV,1,1,01,05,01,047,-3",     // negative signal strength
      "$GPGSV,1,1,01,05,91,047,20",     // elevation above 90
      "$GPGSV,1,1,01,05,01,361,20",     // azimuth beyond a full turn
      "$GPGSV,1,1,01,05,01,047,100",    // signal strength of three digits
      "$GPGSV,1,1,01,05,01,047",        // group broken off
      "$GPGSV,1,1,01,05,01,047,20,1,2", // two fields after the last group
      "$GPGSV,2,3,01,05,01,047,20",     // message 3 of 2
      "$GPGSV,1,1,",                    // too short
      "$GPGSV,1,1,01,05,01,047,20,G",   // signal id not hexadecimal
  };
  for (const char* s : broken) {
    EXPECT_FALSE(gsv.parse(s)) << s;
    EXPECT_EQ(gsv.published(), (std::vector<Satellite>{{5, 1, 47, 20}})) << s;
  }
}

TEST(CSGSV, KeepsBoundedListsWhateverTheDeviceSends) {
  gps::CSGSV gsv;
  // A cycle of 30 messages with four satellites each.
  for (int m = 1; m <= 30; ++m) {
    std::string b = "GPGSV,30," + std::to_string(m) + ",120";
    for (int i = 0; i < 4; ++i) b += "," + std::to_string((m - 1) * 4 + i + 1) + ",10,100,20";
    gsv.parse(body(nmea_sentence(b)));
  }
  EXPECT_EQ(gsv.published().size(), gps::CSGSV::max_satellites_per_cycle);
  // Talkers beyond the bound are ignored.
  for (int t = 0; t < 40; ++t) {
    std::string id = {static_cast<char>('A' + t % 26), static_cast<char>('A' + t / 26)};
    gsv.parse(body(nmea_sentence(id + "GSV,1,1,01,07,10,100,20")));
  }
  EXPECT_LE(gsv.published().size(), gps::CSGSV::max_satellites_per_cycle + gps::CSGSV::max_cycles - 1);
}
