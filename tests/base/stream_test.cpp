/*
 * Exercises the Stream helpers that turn octets into integers and text, and the error list that
 * the reading and writing sides of a stream share. Real files opened through os::File supply the
 * octets, and a small fake reader stands in where the claimed size has to be false. Once an error
 * is recorded the stream refuses further work, so checks that need a live stream come before the
 * step that provokes the error.
 */
#include "base/Stream.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/File.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using liba::Stream;
using montaro::testing::TempDir;
using montaro::testing::read_file;
using montaro::testing::write_file;

namespace {

// A stream that claims far more octets than it holds, as a corrupt archive entry can.
class ClaimsTooMuch : public liba::StreamReader {
 public:
  // Gives out ten octets in total, whatever is asked: a first read of 4096 returns 10 and the next
  // returns 0.
  std::size_t read(void* buffer, std::size_t n) override {
    const std::size_t give = std::min<std::size_t>(n, m_left);
    std::memset(buffer, 'a', give);
    m_left -= give;
    m_position += give;
    return give;
  }
  std::int64_t skip(std::int64_t) override { return 0; }
  // 2^40 octets, so a buffer sized from this answer would take a tebibyte.
  std::uint64_t size() override { return std::uint64_t(1) << 40; }
  bool seek(std::uint64_t) override { return false; }
  std::uint64_t tell() override { return m_position; }

 private:
  std::size_t m_left = 10;
  std::uint64_t m_position = 0;
};

}  // namespace

TEST(StreamIntegers, ReadLittleEndian) {
  TempDir dir;
  write_file(dir / "f", std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFF\x80", 9));
  os::File file((dir / "f").wstring(), os::File::mode_read);
  // Asking for zero octets yields 0 and leaves the position alone.
  EXPECT_EQ(Stream::read_integer(file, 0), 0u);
  EXPECT_EQ(file.tell(), 0u);
  // The first octet is the lowest: 1 + 2 * 256 + 3 * 65536 = 197121.
  EXPECT_EQ(Stream::read_integer(file, 3), 197121u);  // 0x030201
  EXPECT_EQ(Stream::read_integer(file, 1), 4u);
  EXPECT_EQ(Stream::read_integer(file, 4), 0xFFFFFFFFu);
  EXPECT_FALSE(file.has_error());

  // The position is 8 here and one octet is left, yet the error speaks of asking too much. The
  // count is judged before the remaining length matters.
  EXPECT_EQ(Stream::read_integer(file, 5), 0u);
  ASSERT_EQ(file.errors().size(), 1u);
  EXPECT_EQ(file.errors()[0], L"Stream::read_integer - asked too much");

  ClaimsTooMuch counted;
  EXPECT_EQ(Stream::read_integer(counted, 5), 0u);
  // The fake moves its position only inside read, so 0 shows that read gave out nothing.
  EXPECT_EQ(counted.tell(), 0u);  // asked too much: nothing read
  EXPECT_TRUE(counted.has_error());
}

TEST(StreamIntegers, ShortReadKillsTheStream) {
  TempDir dir;
  write_file(dir / "f", std::string("\x01\x02\x03", 3));
  os::File file((dir / "f").wstring(), os::File::mode_read);
  ASSERT_TRUE(file.seek(1));
  // Two octets remain after the seek and four are wanted. The result is 0, not the partial value
  // 0x0302.
  EXPECT_EQ(Stream::read_integer(file, 4), 0u);
  ASSERT_FALSE(file.errors().empty());
  EXPECT_EQ(file.errors()[0], L"Stream::read_integer - can't read some octets");
  // The octet at the start is there, but the stream is dead from now on.
  ASSERT_FALSE(file.seek(0));
  EXPECT_EQ(Stream::read_integer(file, 1), 0u);
  unsigned char octet = 0;
  EXPECT_EQ(file.read(&octet, 1), 0u);
}

TEST(StreamIntegers, WriteLowOctetsFirst) {
  struct Case {
    std::uint32_t value;
    unsigned n;
    std::string octets;
  } cases[] = {
      {0x12345678, 2, "\x78\x56"},
      {0x12345678, 4, "\x78\x56\x34\x12"},
      {0x12345678, 3, "\x78\x56\x34"},
      {0x000000FF, 1, "\xFF"},
      {0xFFFFFFFF, 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    {
      // The inner block closes the file, so the octets are complete on disk before they are read
      // back.
      os::File file((dir / "f").wstring(), os::File::mode_create);
      Stream::write_integer(file, c.value, c.n);
      EXPECT_FALSE(file.has_error());
    }
    EXPECT_EQ(read_file(dir / "f"), c.octets) << c.n;
    os::File back((dir / "f").wstring(), os::File::mode_read);
    // Four octets need their own branch because shifting a 32-bit value by 32 is undefined. For n
    // = 3 the mask is 0xFFFFFF, which turns 0x12345678 into 0x345678.
    EXPECT_EQ(Stream::read_integer(back, c.n), c.n == 4 ? c.value : c.value & ((1u << (8 * c.n)) - 1)) << c.n;
  }
}

TEST(StreamIntegers, RefusedWriteIsAnError) {
  TempDir dir;
  write_file(dir / "f", "abc");
  os::File file((dir / "f").wstring(), os::File::mode_read);  // the medium refuses writes
  Stream::write_integer(file, 7, 2);
  ASSERT_EQ(file.errors().size(), 1u);
  EXPECT_EQ(file.errors()[0], L"Stream::write_integer - can't read some octets");
  EXPECT_EQ(read_file(dir / "f"), "abc");
}

TEST(StreamIntegersDeathTest, WritingMoreThanFourOctetsIsFatal) {
  // In this style the child process runs the test again from its start instead of continuing from
  // a fork, so it makes a temporary folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const auto path = (dir / "f").wstring();
  // The process has to end by itself with a nonzero status, so death by a signal would fail the
  // test. The message is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        os::File file(path, os::File::mode_create);
        Stream::write_integer(file, 1, 5);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      "Gluck: OctetStreamOut::write - octets > sizeof\\(int\\) @ ");
}

// UTF-16 needs both the mark FF FE and an even number of octets. Six octets with the mark become
// two characters, but a seventh turns the lot into seven 8-bit characters, mark included. The pair
// D83D DE00 has to come out as the single character U+1F600.
TEST(StreamText, Utf16OnlyWithMarkAndEvenLength) {
  struct Case {
    std::string octets;
    bool utf16;
    std::wstring text;  // Stream::read_text
  } cases[] = {
      {"", false, L""},
      {"\xFF\xFE", true, L""},
      {std::string("\xFF\xFE" "A\0B\0", 6), true, L"AB"},
      {std::string("\xFF\xFE" "A\0B\0C", 7), false, std::wstring(L"\u00ff\u00feA\0B\0C", 7)},  // odd: 8-bit text
      {std::string("\xFF\xFE=\xD8\x00\xDE", 6), true, L"\U0001F600"},
      {std::string("\xFE\xFF\0A", 4), false, std::wstring(L"\u00fe\u00ff\0A", 4)},  // no big-endian mark
      {"caf\xE9 \x80", false, L"caf\u00e9 \u20ac"},  // Windows-1252
      {"A", false, L"A"},
      {"AB", false, L"AB"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "t", c.octets);
    {
      os::File file((dir / "t").wstring(), os::File::mode_read);
      // Both targets start with text in them, so that appending, assigning and leaving alone can
      // be told apart.
      std::string narrow = "pre:";
      std::wstring wide = L"old";
      EXPECT_EQ(Stream::read_raw_text(file, narrow, wide, Stream::whole), c.utf16);
      if (c.utf16) {
        EXPECT_EQ(narrow, "pre:");        // the wide text is assigned...
        EXPECT_EQ(wide, c.text);
      } else {
        EXPECT_EQ(narrow, "pre:" + c.octets);  // ...the 8-bit text appended
        EXPECT_EQ(wide, L"old");
      }
    }
    // Opened afresh because the first read has used up the octets.
    os::File file((dir / "t").wstring(), os::File::mode_read);
    EXPECT_EQ(Stream::read_text(file, Stream::whole), c.text);
  }
}

TEST(StreamText, AnsiForm) {
  TempDir dir;
  write_file(dir / "u", std::string("\xFF\xFE\xE9\x00\xAC\x20\x2D\x4E", 8));  // é € and a character 1252 lacks
  os::File utf16((dir / "u").wstring(), os::File::mode_read);
  // U+00E9 becomes E9, U+20AC becomes 80 and the third character becomes a question mark. The mark
  // itself is not carried over.
  EXPECT_EQ(Stream::read_text_ansi(utf16, Stream::whole), "\xE9\x80?");
  write_file(dir / "a", "caf\xE9");
  os::File ansi((dir / "a").wstring(), os::File::mode_read);
  EXPECT_EQ(Stream::read_text_ansi(ansi, Stream::whole), "caf\xE9");
}

TEST(StreamText, LimitAndPosition) {
  TempDir dir;
  // The literal is split because A is a hex digit and would otherwise join the escape before it.
  // The explicit length keeps the embedded zero octets.
  write_file(dir / "t", std::string("xx\xFF\xFE" "A\0B\0", 8));
  os::File file((dir / "t").wstring(), os::File::mode_read);
  ASSERT_TRUE(file.seek(2));
  EXPECT_EQ(Stream::read_text(file, Stream::whole), L"AB");  // from the position on
  ASSERT_TRUE(file.seek(2));
  EXPECT_EQ(Stream::read_text(file, 3), L"\u00ff\u00feA");  // the limit makes it odd
  ASSERT_TRUE(file.seek(2));
  // Four octets are the mark and one character, an even count again.
  EXPECT_EQ(Stream::read_text(file, 4), L"A");
}

TEST(StreamText, PositionPastTheEndReadsNothing) {
  TempDir dir;
  write_file(dir / "t", "abcd");
  os::File file((dir / "t").wstring(), os::File::mode_read);
  // Seeking past the end succeeds. The remaining length must not be computed as an unsigned 4 -
  // 100, which would wrap round to a huge count.
  ASSERT_TRUE(file.seek(100));
  std::string narrow;
  std::wstring wide;
  EXPECT_FALSE(Stream::read_raw_text(file, narrow, wide, Stream::whole));
  EXPECT_EQ(narrow, "");
  EXPECT_EQ(wide, L"");
  EXPECT_FALSE(file.has_error());
}

TEST(StreamText, StreamThatDeliversLessThanItsSizeStoresNothing) {
  ClaimsTooMuch stream;
  std::string narrow;
  std::wstring wide;
  // 2^40 octets claimed, ten delivered: a short read, nothing stored, no allocation of the claim.
  EXPECT_FALSE(Stream::read_raw_text(stream, narrow, wide, std::uint64_t(1) << 40));
  // The ten octets that did arrive are dropped as well, so a caller never sees half a text.
  EXPECT_EQ(narrow, "");
  EXPECT_EQ(wide, L"");
}

TEST(StreamErrors, OneListForBothSides) {
  TempDir dir;
  os::File file((dir / "f").wstring(), 3);
  liba::StreamReader& reader = file;
  liba::StreamWriter& writer = file;
  // Has to come before add_error, since a write is refused afterwards.
  EXPECT_EQ(writer.write("abc", 3), 3u);
  reader.add_error(L"bad record");
  EXPECT_TRUE(writer.has_error());
  EXPECT_EQ(writer.errors(), std::vector<std::wstring>{L"bad record"});
  // Dead on both sides: nothing is written, moved or told any more.
  EXPECT_EQ(writer.write("d", 1), 0u);
  EXPECT_EQ(writer.size(), 0u);
  EXPECT_EQ(reader.tell(), 0u);
  EXPECT_FALSE(reader.seek(0));
  // The result is the distance moved, so 0 means the position stayed where it was.
  EXPECT_EQ(reader.skip(-1), 0);
  EXPECT_FALSE(file.truncate(0));
  EXPECT_FALSE(file.flush());
  // The three octets written before the error are kept, and neither the refused write nor the
  // refused truncate shows in the file.
  EXPECT_EQ(read_file(dir / "f"), "abc");
}
