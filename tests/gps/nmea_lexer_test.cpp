// Framing of sentences in the byte stream: a table of byte sequences and the sentences they give.
#include "gps/NmeaLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gps/nmea_test_support.h"

using montaro::testing::frame_all;
using montaro::testing::nmea_sentence;

namespace {

// Checks how a lexer cuts a raw byte stream into checksummed sentences. One table pairs byte
// sequences with the sentences expected from them, and it is run twice: as it stands, and cut into
// chunks of every size through a single lexer that has to carry a partial sentence from one call
// to the next. The remaining tests push single characters to look at the body and at the limit on
// sentence length.
const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const std::string gsa = nmea_sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");

struct LexerCase {
  const char* legend;
  std::string bytes;
  // In the order framed, each with its '$' and checksum but without the line end; empty when
  // everything must be dropped.
  std::vector<std::string> sentences;
};

std::vector<LexerCase> lexer_cases() {
  const std::string rmc = nmea_sentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E");
  std::string lower = nmea_sentence("GPRMC,101500.00,V,,,,,,,,,,,V");  // checksum 4C
  // Turns 4C into 4c. The case works only while the last checksum digit is a letter, and it
  // expects the sentence back as received, not upper-cased.
  lower.back() = 'c';
  // The short frames carry matching checksums: 'A' xor 'B' is 0x41 xor 0x42 = 03, and 'A' alone is
  // 41. So "$A*41" can only be dropped for its length.
  return {
      {"sentence ended by CR", gga + "\r", {gga}},
      {"sentence ended by CR LF", gga + "\r\n", {gga}},
      {"sentence ended by LF alone", gga + "\n", {gga}},
      {"two sentences, LF line ends", gga + "\n" + rmc + "\n", {gga, rmc}},
      {"checksum off by one is dropped", gga.substr(0, gga.size() - 2) + "48\r\n", {}},
      {"lower-case checksum digits", lower + "\r\n", {lower}},
      {"garbage before a sentence", "\x01\xff junk,*12\r\n%%" + gga + "\r\n", {gga}},
      {"interrupted sentence, then a good one on the same line", "$GPRMC,101502.00,A,45" + gsa + "\r\n", {gsa}},
      {"bad sentence followed by a good one", gga.substr(0, gga.size() - 2) + "00\r\n" + gsa + "\r\n", {gsa}},
      {"no checksum at all", "$GPGGA,123519,4807.038,N\r\n" + gsa + "\r\n", {gsa}},
      {"'*' not three characters before the line end", gga + "0\r\n", {}},
      {"non-hex checksum digit", "$AB*0G\r\n", {}},
      {"shortest accepted frame", "$AB*03\r", {"$AB*03"}},
      {"too short to hold a checksum", "$A*41\r$*00\r", {}},
      {"lone CRs and LFs", "\r\n\r\r\n\n", {}},
      {"control byte inside a sentence with a matching checksum", nmea_sentence("GPTXT,\x07") + "\r\n", {}},
      {"line end before the checksum digits", "$GPGGA,1*\r4\r\n", {}},
  };
}

// Frames the bytes fed in chunks of `chunk` bytes, as a port reader hands them over.
std::vector<std::string> frame_in_chunks(std::string_view bytes, std::size_t chunk) {
  gps::NmeaLexer lexer;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string_view piece = bytes.substr(at, chunk);
    for (std::size_t taken = 0; taken < piece.size();) {
      // A push may take less than it is offered, so the rest is offered again. Checking after
      // every push collects each sentence of a chunk that holds several.
      taken += lexer.push(piece.data() + taken, piece.size() - taken);
      if (lexer.complete()) out.emplace_back(lexer.sentence());
    }
  }
  return out;
}

}  // namespace

TEST(NmeaLexer, ChunksFrameWhatSingleBytesFrame) {
  // Every table case and both overlong candidates, cut at every chunk size: a chunk may end
  // anywhere in a sentence, at a line end, between CR and LF, or hold several sentences.
  std::vector<LexerCase> cases = lexer_cases();
  // '$', 'P', max_length - 5 fillers and "*hh" add up to exactly max_length.
  const std::string longest = nmea_sentence(std::string("P") + std::string(gps::NmeaLexer::max_length - 5, 'x'));
  const std::string too_long = nmea_sentence(std::string("P") + std::string(gps::NmeaLexer::max_length - 4, 'x'));
  cases.push_back({"longest candidate, then a sentence", longest + "\r\n" + gga + "\r\n", {longest, gga}});
  cases.push_back({"overlong candidate, then a sentence", too_long + "\r\n" + gga + "\r\n", {gga}});
  // No line end separates the two, so the '$' of gga itself has to start the new sentence.
  cases.push_back({"overlong candidate with a '$' late in it", too_long.substr(0, 990) + gga + "\n", {gga}});
  std::string all;
  std::vector<std::string> all_sentences;
  for (const LexerCase& c : cases) {
    all += c.bytes;
    all_sentences.insert(all_sentences.end(), c.sentences.begin(), c.sentences.end());
  }
  // Added after the loop, once the joined text is complete; it shows that no case leaves state
  // behind that spoils the next.
  cases.push_back({"every case one after the other", all, all_sentences});
  for (const LexerCase& c : cases) {
    // The last size hands over the whole text in one piece.
    for (std::size_t chunk = 1; chunk <= c.bytes.size(); ++chunk)
      ASSERT_EQ(frame_in_chunks(c.bytes, chunk), c.sentences) << c.legend << ", chunks of " << chunk;
  }
}

TEST(NmeaLexer, FramesSentencesAsTheTableSays) {
  for (const LexerCase& c : lexer_cases()) {
    EXPECT_EQ(frame_all(c.bytes), c.sentences) << c.legend;
  }
}

TEST(NmeaLexer, BodyStopsBeforeTheStar) {
  gps::NmeaLexer lexer;
  bool done = false;
  // The push stands left of ||, so bytes still reach the lexer after done is true.
  for (char c : gga + "\r") done = lexer.push(c) || done;
  ASSERT_TRUE(done);
  // Three characters less: "*47".
  EXPECT_EQ(lexer.body(), gga.substr(0, gga.size() - 3));
  EXPECT_EQ(lexer.sentence(), gga);
}

TEST(NmeaLexer, OverlongCandidateIsDroppedAndMemoryStaysBounded) {
  // The longest candidate still framed, and one character more.
  const std::string longest = nmea_sentence(std::string("P") + std::string(gps::NmeaLexer::max_length - 5, 'x'));
  ASSERT_EQ(longest.size(), gps::NmeaLexer::max_length);
  EXPECT_EQ(frame_all(longest + "\r\n"), std::vector<std::string>{longest});
  const std::string too_long = nmea_sentence(std::string("P") + std::string(gps::NmeaLexer::max_length - 4, 'x'));
  EXPECT_TRUE(frame_all(too_long + "\r\n").empty());

  gps::NmeaLexer lexer;
  lexer.push('$');
  // No line end ever comes, so only the length limit can keep the pending text from growing.
  for (int i = 0; i < 1500; ++i) {
    EXPECT_FALSE(lexer.push('7'));
    ASSERT_LE(lexer.pending(), gps::NmeaLexer::max_length);
  }
  bool framed = false;
  // Latched, because the LF after the completing CR frames nothing.
  for (char c : gga + "\r\n") framed = lexer.push(c) || framed;
  EXPECT_TRUE(framed) << "a good sentence after an overlong one still frames";
}
