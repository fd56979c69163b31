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
  ASSERT_TRUE(gga.parse(body(nmea_sentence("GNGGA,,,,,,0,00,99.99,,,,,,"))));
  EXPECT_FALSE(gga.has_fix());
  EXPECT_FALSE(gga.time.has_value());
  EXPECT_DOUBLE_EQ(gga.hdop, 99.99);
  // Quality 0 with a position (as the receiver's last known one) is no fix either.
  ASSERT_TRUE(gga.parse(body(nmea_sentence("GPGGA,101502.05,4521.1234,N,00712.8765,E,0,05,01.6,00321.4,M,0047.1,M,,"))));
  EXPECT_FALSE(gga.has_fix());
  // Quality given but the position fields empty: no fix instead of a point at 0/0.
  ASSERT_TRUE(gga.parse(body(nmea_sentence("GPGGA,101502.05,,,,,1,05,01.6,00321.4,M,0047.1,M,,"))));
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
       nmea_sentence("GNRMC,101500.20,A,4521.12345678,N,00712.87654321,E,0.250,210.500,150623,,,D"),
       45.352057613, 7.2146090535, 0.25 * gps::knots_to_mps, 210.5, {2023, 6, 15}},
      {"three-decimal minutes, five-digit degrees field", nmea_sentence("GPRMC,101500.00,A,5212.345,S,00003.210,W,001.0,359.9,010100,0.0,E"),
       -52.20575, -0.0535, gps::knots_to_mps, 359.9, {2000, 1, 1}},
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
      "$GNRMC,,V,,,,,,,,,,N",                                    // receiver without time yet
      "$GPRMC,101500.00,V,,,,,,,,,,,V",                          // time but nothing else
      "$GPRMC,101500.00,V,0000.0000,N,00000.0000,E,,,211223,,,N",  // 'V' with a made-up position
  };
  for (const char* s : no_fix) {
    gps::CSRMC rmc;
    EXPECT_TRUE(rmc.parse(s)) << s;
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
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,1,09,03,12,051,,11,33,210,,14,27,070,23,00,40,094,"))));
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,2,09,19,21,300,30,22,65,350,39,24,60,240,37,25,30,285,"))));
  EXPECT_TRUE(gsv.published().empty());
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,3,3,09,28,48,140,43"))));
  const std::vector<Satellite> expected = {{3, 12, 51, 0},    {11, 33, 210, 0}, {14, 27, 70, 23}, {19, 21, 300, 30},
                                           {22, 65, 350, 39}, {24, 60, 240, 37}, {25, 30, 285, 0}, {28, 48, 140, 43}};
  EXPECT_EQ(gsv.published(), expected) << "PRN 0 is skipped";
}

TEST(CSGSV, ALostMessageDropsTheCycleInsteadOfCarryingItOver) {
  gps::CSGSV gsv;
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,1,09,03,12,051,,11,33,210,,14,27,070,23,17,44,101,"))));
  // message 2 lost
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,3,3,09,28,48,140,43"))));
  EXPECT_TRUE(gsv.published().empty());
  EXPECT_FALSE(gsv.parse(body(nmea_sentence("GPGSV,2,1,05,03,12,051,,11,33,210,,14,27,070,23,17,44,101,"))));
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,2,2,05,28,48,140,43"))));
  EXPECT_EQ(gsv.published().size(), 5u) << "no satellite of the broken cycle is carried over";
}

TEST(CSGSV, SignalIdsAndSeveralTalkersMakeOneList) {
  // Messages of a multi-constellation receiver that ends each with the NMEA 4.10 signal id.
  const std::string sentences[] = {
      nmea_sentence("GLGSV,3,1,10,65,12,030,,66,50,060,41,67,58,170,45,68,10,190,22,1"),
      nmea_sentence("GLGSV,3,2,10,71,15,280,28,72,11,320,14,79,10,112,17,80,49,075,38,1"),
      nmea_sentence("GLGSV,3,3,10,81,50,340,30,82,06,300,,1"),
      nmea_sentence("GBGSV,2,1,07,05,02,260,,06,04,330,,21,75,055,43,22,31,117,35,1"),
      nmea_sentence("GBGSV,2,2,07,34,35,310,37,35,44,199,43,36,21,045,28,1"),
      nmea_sentence("GAGSV,1,1,00,7"),
  };
  gps::CSGSV gsv;
  int completed = 0;
  for (const std::string& s : sentences) completed += gsv.parse(body(s)) ? 1 : 0;
  EXPECT_EQ(completed, 3);
  ASSERT_EQ(gsv.published().size(), 17u) << "ten GLONASS and seven BeiDou satellites";
  EXPECT_EQ(gsv.published().front(), (Satellite{65, 12, 30, 0}));
  EXPECT_EQ(gsv.published().back(), (Satellite{36, 21, 45, 28}));

  // The same satellites reported on a second signal are listed once, with the stronger signal.
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GLGSV,1,1,02,65,12,030,33,66,50,060,12,3"))));
  EXPECT_EQ(gsv.published().size(), 17u);
  EXPECT_EQ(gsv.published().front(), (Satellite{65, 12, 30, 33}));
  EXPECT_EQ(gsv.published()[1], (Satellite{66, 50, 60, 41}));

  // A new GLONASS cycle on signal 1 replaces only what signal 1 reported.
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GLGSV,1,1,01,70,10,100,20,1"))));
  const std::vector<Satellite> glonass = {{70, 10, 100, 20}, {65, 12, 30, 33}, {66, 50, 60, 12}};
  ASSERT_EQ(gsv.published().size(), 10u);
  EXPECT_EQ(std::vector<Satellite>(gsv.published().begin(), gsv.published().begin() + 3), glonass);
}

TEST(CSGSV, NoSatellitesInViewPublishesAnEmptyList) {
  gps::CSGSV gsv;
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,1,1,02,03,12,051,,11,33,210,"))));
  ASSERT_EQ(gsv.published().size(), 2u);
  ASSERT_TRUE(gsv.parse(body("$GPGSV,1,1,00*79")));
  EXPECT_TRUE(gsv.published().empty());
}

TEST(CSGSV, OutOfRangeOrBrokenMessagesChangeNothing) {
  gps::CSGSV gsv;
  ASSERT_TRUE(gsv.parse(body(nmea_sentence("GPGSV,1,1,01,03,12,051,20"))));
  const char* broken[] = {
      "$GPGSV,1,1,01,03,12,051,-3",     // negative signal strength
      "$GPGSV,1,1,01,05,91,047,20",     // elevation above 90
      "$GPGSV,1,1,01,05,01,361,20",     // azimuth beyond a full turn
      "$GPGSV,1,1,01,03,12,051,100",    // signal strength of three digits
      "$GPGSV,1,1,01,03,12,051",        // group broken off
      "$GPGSV,1,1,01,03,12,051,20,1,2", // two fields after the last group
      "$GPGSV,2,3,01,03,12,051,20",     // message 3 of 2
      "$GPGSV,1,1,",                    // too short
      "$GPGSV,1,1,01,03,12,051,20,G",   // signal id not hexadecimal
  };
  for (const char* s : broken) {
    EXPECT_FALSE(gsv.parse(s)) << s;
    EXPECT_EQ(gsv.published(), (std::vector<Satellite>{{3, 12, 51, 20}})) << s;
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
