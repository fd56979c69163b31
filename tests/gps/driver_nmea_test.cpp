// The NMEA driver: its accessors, the log of sentences, the raw text, and sharing it between a
// feeding thread and a polling one.
#include "gps/DriverNMEA.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/LogCapture.h"
#include "tests/gps/nmea_test_support.h"

using montaro::testing::nmea_sentence;

namespace {

// Kept without a line end, with the two checksum digits last, so that a test can cut those off and
// put others in their place, and add the carriage return that completes the sentence.
const std::string textbook_gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// The length goes along explicitly, so a zero byte inside the random junk reaches the driver like
// any other byte.
void feed(gps::DriverNMEA& driver, const std::string& bytes) { driver.receive(bytes.data(), bytes.size()); }

// One second with a fix, at second `s` of 10:20.
std::string second(int s) {
  // Six digits and the closing zero take seven of the eight bytes; `s` has to stay within 0 to 59
  // to give a valid time.
  char t[8];
  std::snprintf(t, sizeof t, "1020%02d", s);
  // Both sentences are needed: GPRMC brings the date, without which no fix is made, and GPGGA
  // brings the height. They carry the same time, so they count as one second.
  return nmea_sentence(std::string("GPRMC,") + t + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,,") + "\r\n" +
         nmea_sentence(std::string("GPGGA,") + t + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
}

}  // namespace

TEST(DriverNMEA, FreshDriverHasNothing) {
  gps::DriverNMEA driver;
  EXPECT_EQ(driver.state(), NO_GPS);
  EXPECT_EQ(driver.queued_fix_count(), 0);
  EXPECT_FALSE(driver.pop_fix().has_value());
  EXPECT_TRUE(driver.satellites().empty());
  const GPSPoint p = driver.current_fix();
  EXPECT_EQ(p.latitude, 0);
  EXPECT_EQ(p.height, 0);
  EXPECT_TRUE(p.date == liba::DateTime());
}

using DriverNMEALog = montaro::testing::LogCapture;

TEST_F(DriverNMEALog, LogsGoodSentencesAndDropsBadOnesSilently) {
  set_switch(montaro::testing::log_on);
  gps::DriverNMEA driver;
  // Puts 48 where the checksum is 47, so only the checksum is wrong.
  feed(driver, textbook_gga.substr(0, textbook_gga.size() - 2) + "48\r");
  EXPECT_EQ(driver.state(), NO_GPS);
  feed(driver, textbook_gga + "\r");
  EXPECT_EQ(driver.state(), POSITION);
  get_log().flush();
  // The whole log is compared, so a line about the rejected sentence would fail here too. The
  // carriage return that ended the sentence is logged inside the braces.
  EXPECT_EQ(log_text(), L"DriverNMEA::add_symbols: {" + std::wstring(textbook_gga.begin(), textbook_gga.end()) + L"\r}\n");
  EXPECT_NEAR(driver.current_fix().latitude, 48.1173, 1e-12);
}

TEST(DriverNMEA, QueuedFixesComeOutOldestFirst) {
  gps::DriverNMEA driver;
  // A second is closed by the first sentence of the next one, so four seconds queue three fixes
  // and the fourth stays open.
  feed(driver, second(1) + second(2) + second(3) + second(4));
  ASSERT_EQ(driver.queued_fix_count(), 3);
  for (int s = 1; s <= 3; ++s) {
    const std::optional<gps::QueuedFix> fix = driver.pop_fix();
    ASSERT_TRUE(fix.has_value());
    EXPECT_EQ(fix->point.date.get_second(), s);
    EXPECT_EQ(driver.queued_fix_count(), 3 - s);
  }
  EXPECT_FALSE(driver.pop_fix().has_value());
  EXPECT_EQ(driver.current_fix().date.get_second(), 4) << "the open second is the current fix";
}

// A log file ends without a next second to close its last one; the end of the input does it, once.
TEST(DriverNMEA, TheEndOfTheInputMakesTheLastSecondAFix) {
  gps::DriverNMEA driver;
  driver.end_of_input();
  EXPECT_EQ(driver.queued_fix_count(), 0) << "nothing received, nothing queued";
  feed(driver, second(1) + second(2));
  ASSERT_EQ(driver.queued_fix_count(), 1);
  driver.end_of_input();
  ASSERT_EQ(driver.queued_fix_count(), 2);
  EXPECT_EQ(driver.pop_fix()->point.date.get_second(), 1);
  const std::optional<gps::QueuedFix> last = driver.pop_fix();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->point.date.get_second(), 2);
  EXPECT_EQ(last->state, POSITION);
  EXPECT_NEAR(last->point.height, 545.4, 1e-9);
  driver.end_of_input();
  EXPECT_EQ(driver.queued_fix_count(), 0) << "the second is queued once";

  // A last second without a position gives the last position marked as such, as any second does.
  feed(driver, second(3) + nmea_sentence("GPRMC,102004,V,,,,,,,230394,,") + "\r\n");
  ASSERT_EQ(driver.queued_fix_count(), 1);
  driver.end_of_input();
  ASSERT_EQ(driver.queued_fix_count(), 2);
  // Discards second 3, so that the next pop gives the second without a position.
  driver.pop_fix();
  EXPECT_EQ(driver.pop_fix()->state, NO_POSITION);

  // Sentences without a date never make a fix, at the end neither.
  gps::DriverNMEA undated;
  feed(undated, nmea_sentence("GPGGA,102001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n");
  undated.end_of_input();
  EXPECT_EQ(undated.queued_fix_count(), 0);
}

TEST(DriverNMEA, RawTextIsHandedOverOnceAndBounded) {
  gps::DriverNMEA driver;
  feed(driver, "abc");
  feed(driver, "def");
  EXPECT_EQ(driver.take_raw_text(), "abcdef");
  EXPECT_EQ(driver.take_raw_text(), "");
  // The two pieces add up to 1500 bytes, so the bound has to hold for the text gathered over
  // several calls. A result of exactly max_raw_text shows that the text is cut at the bound and
  // not thrown away whole.
  const std::string noise(1500, 'x');
  feed(driver, noise.substr(0, 1000));
  feed(driver, noise.substr(1000));
  EXPECT_EQ(driver.take_raw_text().size(), gps::DriverNMEA::max_raw_text);
  feed(driver, "z");
  EXPECT_EQ(driver.take_raw_text(), "z") << "taking it makes room again";
}

TEST(DriverNMEA, HandedOutSatellitesDoNotChangeLater) {
  gps::DriverNMEA driver;
  feed(driver, nmea_sentence("GPGSV,1,1,02,05,01,047,30,10,29,224,20") + "\r\n");
  const std::vector<Satellite> first = driver.satellites();
  ASSERT_EQ(first.size(), 2u);
  // A complete new list of one satellite replaces the earlier two instead of being added to them,
  // while the vector taken before keeps its contents.
  feed(driver, nmea_sentence("GPGSV,1,1,01,07,11,100,25") + "\r\n");
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].prn, 5);
  EXPECT_EQ(driver.satellites().size(), 1u);
}

TEST(DriverNMEA, NoiseNeverMakesAFix) {
  // The fixed seed repeats the same junk on each run with the same standard library.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  gps::DriverNMEA driver;
  std::string junk;
  for (int i = 0; i < 200000; ++i) {
    // Plenty of the characters that matter to the framing.
    const int r = byte(random);
    // Values 0 to 7 out of 256, about one byte in 32, index the eight framing characters; the
    // others draw a fresh byte from the full range.
    junk += r < 8 ? "$*,\r\n0A."[r] : static_cast<char>(byte(random));
  }
  feed(driver, junk);
  feed(driver, std::string(5000, '\r') + std::string(5000, '\n') + std::string(3000, '$'));
  EXPECT_EQ(driver.queued_fix_count(), 0);
  // The comparison relies on the order of the state values: NO_DATA and whatever comes before it
  // are accepted.
  EXPECT_LE(driver.state(), NO_DATA);
  // And the stream goes on.
  feed(driver, "\r\n" + second(1) + second(2));
  EXPECT_EQ(driver.queued_fix_count(), 1);
}

TEST(DriverNMEA, AReaderThreadAndAPollingThreadShareTheDriver) {
  std::string stream;
  for (int s = 0; s < 60; ++s) stream += second(s);
  gps::DriverNMEA driver;
  std::vector<int> seconds;
  // The thread uses `stream` and `driver` by reference, so both must outlive it until the join.
  // `seconds` belongs to the polling thread alone and needs no lock.
  std::thread reader([&] {
    // One byte per call lets a poll fall in the middle of a sentence.
    for (char c : stream) driver.receive(&c, 1);
  });
  // Poll as the UI thread does, while the reader feeds.
  bool done = false;
  while (!done) {
    // Tested before the queue is drained, so one more round runs after the 59th fix and would pick
    // up a surplus one. Of the 60 seconds the last stays open, as nothing ends the input.
    done = seconds.size() >= 59;
    while (std::optional<gps::QueuedFix> fix = driver.pop_fix()) seconds.push_back(fix->point.date.get_second());
    (void)driver.state();
    (void)driver.current_fix();
    (void)driver.take_raw_text();
  }
  reader.join();
  ASSERT_EQ(seconds.size(), 59u);
  for (int s = 0; s < 59; ++s) EXPECT_EQ(seconds[s], s);
}
