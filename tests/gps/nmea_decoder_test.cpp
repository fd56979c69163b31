// How sentences become the receiver state, the fix being assembled and the queue of fixes.
#include "gps/NmeaDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gps/nmea_test_support.h"

using gps::NmeaDecoder;
using montaro::testing::nmea_sentence;

namespace {

// Cuts the sentence at its last '*', because decode() is fed the text without the checksum.
std::string body(const std::string& sentence) { return sentence.substr(0, sentence.rfind('*')); }

// Sentences of one receiver second at 48.1N 11.5E, with a position or without.
std::string rmc(const char* hhmmss, bool fix = true, const char* date = "230394", const char* lat = "4807.038") {
  // The default latitude differs on purpose from the one in gga(): 4807.038 is 48 + 7.038/60 =
  // 48.1173 and 4807.040 is 48.117333, so a test can tell which sentence set the position. Without
  // a fix only the status letter changes to V; the coordinates stay in place, so the decoder has
  // to go by the letter.
  return nmea_sentence(std::string("GPRMC,") + hhmmss + (fix ? ",A," : ",V,") + lat + ",N,01131.000,E,022.4,084.4," +
                       date + ",003.1,W");
}
// Carries a time but no date, which is why tests need an rmc() before they can expect a fix.
std::string gga(const char* hhmmss, bool fix = true, const char* lat = "4807.040") {
  return nmea_sentence(std::string("GPGGA,") + hhmmss + "," + lat + ",N,01131.000,E," + (fix ? "1" : "0") +
                       ",08,0.9,545.4,M,46.9,M,,");
}

// One decoder with its state kept from sentence to sentence. A second is queued only when a
// sentence of a later second arrives, so tests feed one sentence more than the seconds they expect
// back. The call operator hands on the change flags of decode().
struct Feed {
  NmeaDecoder decoder;
  unsigned operator()(const std::string& sentence) { return decoder.decode(body(sentence)); }
  // Copies the queue and then empties it, so another call gives only what was queued since.
  std::vector<gps::QueuedFix> drain() {
    std::vector<gps::QueuedFix> out(decoder.queue().begin(), decoder.queue().end());
    decoder.queue().clear();
    return out;
  }
};

int second_of(const gps::QueuedFix& f) { return f.point.date.get_second(); }

}  // namespace

// Runs the same second with either sentence first: apart from the latitude, the resulting fix must
// not depend on the order.
TEST(NmeaDecoder, AssemblesOneFixPerSecondFromRmcAndGga) {
  for (bool rmc_first : {true, false}) {
    SCOPED_TRACE(rmc_first ? "RMC first" : "GGA first");
    Feed feed;
    const std::string second1[2] = {rmc("123519"), gga("123519")};
    const std::string second2[2] = {rmc("123520"), gga("123520")};
    feed(second1[rmc_first ? 0 : 1]);
    feed(second1[rmc_first ? 1 : 0]);
    EXPECT_TRUE(feed.decoder.queue().empty()) << "the second is still open";
    // The first sentence of 12:35:20 closes 12:35:19, and its own return value reports the queued
    // fix.
    const unsigned changes = feed(second2[0]);
    EXPECT_TRUE(changes & NmeaDecoder::queued_fix);
    const std::vector<gps::QueuedFix> fixes = feed.drain();
    ASSERT_EQ(fixes.size(), 1u);
    const GPSPoint& p = fixes[0].point;
    EXPECT_EQ(fixes[0].state, POSITION);
    // The two-digit year is added to 2000, so 94 gives 2094.
    EXPECT_EQ(p.date.get_year(), 2094);
    EXPECT_EQ(p.date.get_month(), 3);
    EXPECT_EQ(p.date.get_day(), 23);
    EXPECT_EQ(p.date.get_hour(), 12);
    EXPECT_EQ(p.date.get_minute(), 35);
    EXPECT_EQ(p.date.get_second(), 19);
    // Speed and course come from the RMC, converted from knots and degrees; height, satellites and
    // the 0.9 stored as pdop come from the GGA.
    EXPECT_NEAR(p.speed, 22.4 * gps::knots_to_mps, 1e-12);
    EXPECT_NEAR(p.course, 84.4 * gps::degrees_to_radians, 1e-12);
    EXPECT_DOUBLE_EQ(p.height, 545.4);
    EXPECT_EQ(p.satellites, 8);
    EXPECT_DOUBLE_EQ(p.pdop, 0.9);
    // The position comes from whichever of the two came last.
    EXPECT_NEAR(p.latitude, rmc_first ? 48.1173333333333333 : 48.1173, 1e-12);
  }
}

// A second without a position still queues an entry: a copy of the last real fix, with its old
// date, marked NO_POSITION.
TEST(NmeaDecoder, FixesCarryTheStateOfTheirOwnSecondThroughAnOutage) {
  Feed feed;
  feed(rmc("120000"));
  feed(gga("120000"));
  feed(rmc("120001"));
  feed(gga("120001"));
  // Outage: two seconds without a position.
  feed(rmc("120002", false));
  // The state drops with the very sentence that closes 12:00:01, yet that queued fix must keep
  // POSITION.
  EXPECT_EQ(feed.decoder.state(), NO_POSITION);
  feed(gga("120002", false));
  feed(rmc("120003", false));
  feed(gga("120003", false));
  // Back.
  feed(rmc("120004"));
  feed(gga("120004"));
  // Closes 12:00:04 and stays open itself, so six seconds fed give five fixes.
  feed(rmc("120005"));

  const std::vector<gps::QueuedFix> fixes = feed.drain();
  ASSERT_EQ(fixes.size(), 5u) << "one fix a second, copies included, never two for one second";
  // Seconds 2 and 3 are the outage; both repeat the point of second 1, hence 1, 1, 1 before the
  // jump to 4.
  const int seconds[] = {0, 1, 1, 1, 4};
  const GPSState states[] = {POSITION, POSITION, NO_POSITION, NO_POSITION, POSITION};
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    EXPECT_EQ(second_of(fixes[i]), seconds[i]) << i;
    EXPECT_EQ(fixes[i].state, states[i]) << i;
  }
  // The last real fix before the outage is marked as a real fix, not by the state that followed.
  EXPECT_EQ(fixes[1].state, POSITION);
}

// Losing the position takes the state from POSITION back to NO_POSITION, but no lower.
TEST(NmeaDecoder, StateRisesAndNeverFallsBack) {
  struct Step {
    const char* legend;
    std::string sentence;
    GPSState state;
  };
  // The rows share one decoder, so each expected state depends on the rows above it. The cut-off
  // RMC says A, yet leaves NO_POSITION standing because it is refused as a whole.
  const Step steps[] = {
      {"unused sentence", nmea_sentence("GPGSA,A,1,,,,,,,,,,,,,,,"), NO_DATA},
      {"proprietary sentence", nmea_sentence("PXYZ,VER,1.2.3"), NO_DATA},
      {"receiver without time yet", nmea_sentence("GNRMC,,V,,,,,,,,,,N"), NO_POSITION},
      {"position", rmc("000001"), POSITION},
      {"GGA without a fix", gga("000001", false), NO_POSITION},
      {"unused sentence again", nmea_sentence("GPVTG,,T,,M,,N,,K,N"), NO_POSITION},
      {"broken RMC is not taken", nmea_sentence("GPRMC,000002,A,4807.038,N"), NO_POSITION},
      {"GGA with a fix", gga("000002"), POSITION},
  };
  Feed feed;
  EXPECT_EQ(feed.decoder.state(), NO_GPS);
  for (const Step& s : steps) {
    feed(s.sentence);
    EXPECT_EQ(feed.decoder.state(), s.state) << s.legend;
  }
}

TEST(NmeaDecoder, NoFixBeforeAnRmcGaveTheDate) {
  Feed feed;
  for (const char* t : {"100000", "100001", "100002"}) feed(gga(t));
  EXPECT_EQ(feed.decoder.state(), POSITION);
  EXPECT_TRUE(feed.decoder.queue().empty()) << "GGA alone never dates a fix";
  // This RMC dates 10:00:03 and the next GGA closes it. A count of one shows that the three
  // undated seconds are not queued afterwards.
  feed(rmc("100003"));
  feed(gga("100004"));
  ASSERT_EQ(feed.drain().size(), 1u);
}

TEST(NmeaDecoder, NoPositionFieldsGiveNoFixAtZeroZero) {
  Feed feed;
  feed(rmc("100000"));
  // Status A with empty coordinates counts as no position, and the fix being assembled keeps the
  // earlier latitude.
  feed(nmea_sentence("GPRMC,100001,A,,,,,022.4,084.4,230394,,"));
  EXPECT_EQ(feed.decoder.state(), NO_POSITION);
  EXPECT_NEAR(feed.decoder.current_fix().latitude, 48.1173, 1e-9);
  feed(rmc("100002"));
  const std::vector<gps::QueuedFix> fixes = feed.drain();
  ASSERT_EQ(fixes.size(), 2u);
  EXPECT_EQ(fixes[1].state, NO_POSITION);
  EXPECT_NE(fixes[1].point.latitude, 0.0);
}

TEST(NmeaDecoder, MidnightWithGgaFirstKeepsEachFixOnItsDay) {
  Feed feed;
  feed(rmc("235959", true, "310324"));
  feed(gga("235959"));
  // Closes 23:59:59 while the known date is still 31 March. The RMC that follows brings 1 April
  // for the second already open; without it, midnight would be queued a day early.
  feed(gga("000000"));
  feed(rmc("000000", true, "010424"));
  feed(gga("000001"));
  const std::vector<gps::QueuedFix> fixes = feed.drain();
  ASSERT_EQ(fixes.size(), 2u);
  EXPECT_EQ(fixes[0].point.date.get_day(), 31);
  EXPECT_EQ(fixes[0].point.date.get_hour(), 23);
  EXPECT_EQ(fixes[1].point.date.get_day(), 1);
  EXPECT_EQ(fixes[1].point.date.get_month(), 4);
  EXPECT_EQ(fixes[1].point.date.get_hour(), 0);
}

// The first of two GSV messages brings four satellites, which are held back unflagged until the
// second adds the fifth, so a reader never sees a partial list.
TEST(NmeaDecoder, SatellitesArePublishedWithTheCycle) {
  Feed feed;
  EXPECT_FALSE(feed(nmea_sentence("GPGSV,2,1,05,05,01,047,,10,29,224,,13,22,062,23,15,40,094,")) &
               NmeaDecoder::changed_satellites);
  EXPECT_TRUE(feed.decoder.satellites().empty());
  EXPECT_TRUE(feed(nmea_sentence("GPGSV,2,2,05,29,46,133,43")) & NmeaDecoder::changed_satellites);
  EXPECT_EQ(feed.decoder.satellites().size(), 5u);
}

TEST(NmeaDecoder, TheQueueIsBoundedWhenNobodyDrainsIt) {
  Feed feed;
  char t[8];
  const int total = static_cast<int>(NmeaDecoder::max_queued_fixes) + 10;
  // Runs to total inclusive: the last sentence only closes the one before, so ten fixes more than
  // the limit are queued and the oldest ten must go. For i = 3661 the time is 010101.
  for (int i = 0; i <= total; ++i) {
    std::snprintf(t, sizeof t, "%02d%02d%02d", i / 3600, i / 60 % 60, i % 60);
    feed(rmc(t));
  }
  ASSERT_EQ(feed.decoder.queue().size(), NmeaDecoder::max_queued_fixes);
  EXPECT_EQ(feed.decoder.queue().back().point.date.get_second(), (total - 1) % 60) << "the newest stay";
}

TEST(NmeaDecoder, ALeapSecondIsAFixOfItsOwn) {
  Feed feed;
  feed(rmc("235959", true, "301216"));
  // Must count as a new second after 23:59:59 although both are stored as :59; comparing stored
  // date-times would merge the two.
  feed(rmc("235960", true, "301216"));
  feed(rmc("000000", true, "311216"));
  const std::vector<gps::QueuedFix> fixes = feed.drain();
  ASSERT_EQ(fixes.size(), 2u);
  EXPECT_EQ(fixes[1].state, POSITION);
  EXPECT_EQ(fixes[1].point.date.get_second(), 59) << "the date-time keeps a leap second as :59";
}
