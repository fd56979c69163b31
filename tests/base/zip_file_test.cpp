/*
 * Checks ZipFile against archives made by the real zip program and against archives put together
 * octet by octet in memory. The ZipTest fixture fills a temporary src folder, runs zip there and
 * compares what the reader returns with the files on disk. The plain TEST cases build local
 * headers with entry() and archive(), so they run where zip is not installed. In both,
 * next_entry() or find() chooses the current entry, and size(), read(), seek(), skip() and tell()
 * then work relative to that entry's data.
 */
#include "base/ZipFile.h"

#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "base/Stream.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using liba::ZipFile;
using montaro::testing::ChildProcess;
using montaro::testing::TempDir;

namespace {

// Creates the parent folders first, since an ofstream does not, and the paths used here are
// nested. The stream is a temporary, so the file is flushed and closed before the function returns
// and can be opened by the reader at once.
void spit(const std::filesystem::path& p, std::string_view octets) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << octets;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The standard fixes the output of mt19937 for a given seed, so the contents are the same in each
// run and a failure can be repeated.
std::string random_octets(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

bool have_zip() { return ChildProcess::start({"zip", "-v"}).has_value(); }

// Runs the real zip in `folder`; its standard output (the archive, when written to "-").
std::string run_zip(const std::vector<std::string>& args, const std::filesystem::path& folder,
                    const std::string& input = {}) {
  // With -q zip prints no messages, and -X leaves out the extra file attributes. The truncation
  // test relies on the latter when it takes the data to start right after the name.
  std::vector<std::string> argv{"zip", "-q", "-X"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess zip = ChildProcess::must_start(argv, folder.string());
  zip.write(input);
  // Must come before read_all(): a zip that packs its standard input waits for the end of that
  // input before it finishes the archive.
  zip.close_stdin();
  std::string out = zip.read_all();
  // An EXPECT because gtest's ASSERT macros need a function that returns void. The output is
  // therefore returned even after a failure.
  EXPECT_EQ(zip.wait(), 0) << "zip failed";
  return out;
}

// Reads from the current position. Shrinking the string to the count that read() gives makes a
// short read show up as a shorter string, not as zeros at the end.
std::string entry_octets(ZipFile& zip) {
  std::string data(zip.size(), '\0');
  data.resize(zip.read(data.data(), data.size()));
  return data;
}

// A local header and its data, written by hand so that every field can lie.
struct Entry {
  std::string name;
  std::string data;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  // Left empty, the two sizes are written as the true length of data; a value here is written as
  // it stands, whatever data holds.
  std::optional<std::uint32_t> compressed;
  std::optional<std::uint32_t> uncompressed;
  std::string extra;
};

Entry entry(std::string name, std::string data, std::uint16_t method = 0, std::uint16_t flags = 0,
            std::optional<std::uint32_t> compressed = {}, std::optional<std::uint32_t> uncompressed = {},
            std::string extra = {}) {
  return Entry{std::move(name), std::move(data), method, flags, compressed, uncompressed, std::move(extra)};
}

// Appends the low n octets of v, lowest first, as the zip format wants: put(out, 0x04034b50, 4)
// gives 50 4B 03 04. n must not exceed 4, because shifting a 32-bit value by 32 is undefined.
void put(std::string& out, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Lays the local headers end to end and closes with a bare central directory signature, with no
// directory after it. The CRC-32 is written as 0 whatever the data, so the tests that read these
// entries also require a reader that does not reject a wrong checksum.
std::string archive(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    put(out, 0x04034b50, 4);
    put(out, 10, 2);
    put(out, e.flags, 2);
    put(out, e.method, 2);
    put(out, 0, 4);  // time and date
    put(out, 0, 4);  // CRC-32
    put(out, e.compressed.value_or(static_cast<std::uint32_t>(e.data.size())), 4);
    put(out, e.uncompressed.value_or(static_cast<std::uint32_t>(e.data.size())), 4);
    put(out, static_cast<std::uint32_t>(e.name.size()), 2);
    put(out, static_cast<std::uint32_t>(e.extra.size()), 2);
    out += e.name + e.extra + e.data;
  }
  put(out, 0x02014b50, 4);  // where a central directory would begin
  return out;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running, so the bodies may take zip for
    // granted.
    if (!have_zip()) GTEST_SKIP() << "the zip program is not installed";
    spit(tmp / "src/skin/main.skin", random_octets(5000, 1));
    spit(tmp / "src/skin/pic.bmp", random_octets(70000, 2));
    spit(tmp / "src/skin/empty.txt", "");
    spit(tmp / "src/readme.txt", "stored entries only\n");
  }
  // name has to be the archive name that also stands in args; it is used just to build the
  // returned path and is not passed to zip by itself.
  std::filesystem::path make(const std::string& name, const std::vector<std::string>& args) {
    run_zip(args, tmp / "src");
    return tmp / "src" / name;
  }
  std::wstring path_of(const std::filesystem::path& p) { return p.wstring(); }

  TempDir tmp;
};

}  // namespace

TEST_F(ZipTest, EveryStoredEntryOfARealArchiveReadsBackByteForByte) {
  const auto zip_path = make("stored.zip", {"-0", "-r", "stored.zip", "skin", "readme.txt"});
  ZipFile zip(path_of(zip_path));
  std::vector<std::wstring> names;
  for (std::wstring name = zip.next_entry(); !name.empty(); name = zip.next_entry()) {
    names.push_back(name);
    // Run with -r, zip also stores the folder itself, as "skin/". It has no data and no file to
    // compare with, hence the continue.
    if (name.back() == L'/') {
      EXPECT_EQ(zip.size(), 0u) << "folder entry";
      continue;
    }
    EXPECT_EQ(entry_octets(zip), slurp(tmp / "src" / name)) << std::filesystem::path(name);
  }
  std::sort(names.begin(), names.end());  // zip takes a folder's files in the folder's order
  EXPECT_EQ(names, (std::vector<std::wstring>{L"readme.txt", L"skin/", L"skin/empty.txt", L"skin/main.skin",
                                               L"skin/pic.bmp"}));
}

TEST_F(ZipTest, FindComparesNamesAsPathsAndAnEntryIsAStream) {
  ZipFile zip(path_of(make("stored.zip", {"-0", "-r", "stored.zip", "skin", "readme.txt"})));
  // Matches the stored "skin/pic.bmp": letter case is ignored and a backslash equals a slash.
  // Below, "skin/main.skin/" shows that a trailing separator is ignored as well, while "skin/pic"
  // shows that a mere prefix is no match.
  ASSERT_TRUE(zip.find(L"SKIN\\PIC.BMP"));
  EXPECT_EQ(zip.size(), 70000u);
  EXPECT_EQ(entry_octets(zip), slurp(tmp / "src/skin/pic.bmp"));
  ASSERT_TRUE(zip.find(L"readme.txt"));
  EXPECT_EQ(liba::Stream::read_text(zip, liba::Stream::whole), L"stored entries only\n");
  ASSERT_TRUE(zip.find(L"skin/main.skin/"));
  const std::string main = slurp(tmp / "src/skin/main.skin");
  // The expected value is little-endian: octets 01 02 03 80 give 0x80030201. The casts to unsigned
  // char stop octets from 80 up from being sign-extended, and the last one is widened to 32
  // unsigned bits so that the shift by 24 cannot reach the sign bit of an int.
  EXPECT_EQ(liba::Stream::read_integer(zip, 4),
            static_cast<std::uint32_t>(static_cast<unsigned char>(main[0]) | static_cast<unsigned char>(main[1]) << 8 |
                                       static_cast<unsigned char>(main[2]) << 16 |
                                       static_cast<std::uint32_t>(static_cast<unsigned char>(main[3])) << 24));
  EXPECT_EQ(zip.tell(), 4u);
  ASSERT_TRUE(zip.find(L"skin/empty.txt"));
  EXPECT_EQ(zip.size(), 0u);
  char c;
  EXPECT_EQ(zip.read(&c, 1), 0u);
  EXPECT_FALSE(zip.find(L"skin/missing.bmp"));
  EXPECT_FALSE(zip.find(L"skin/pic"));
}

TEST_F(ZipTest, ReadsSkipsAndSeeksStayInsideTheEntry) {
  ZipFile zip(path_of(make("stored.zip", {"-0", "-r", "stored.zip", "skin", "readme.txt"})));
  ASSERT_TRUE(zip.find(L"skin/main.skin"));
  const std::string main = slurp(tmp / "src/skin/main.skin");
  char buffer[100];
  // The entry has 5000 octets, so 10 remain after 4990 and a request for 100 returns 10.
  ASSERT_TRUE(zip.seek(4990));
  EXPECT_EQ(zip.read(buffer, 100), 10u);
  EXPECT_EQ(std::string(buffer, 10), main.substr(4990));
  EXPECT_EQ(zip.read(buffer, 100), 0u);
  EXPECT_FALSE(zip.seek(5001));  // beyond the end: the next entry's octets stay out of reach
  EXPECT_EQ(zip.tell(), 5000u);
  EXPECT_EQ(zip.read(buffer, 100), 0u);
  ASSERT_TRUE(zip.seek(100));
  // From 100 this leads to 4950, which leaves 50 for the next skip of 100. A negative skip moves
  // nothing and returns 0.
  EXPECT_EQ(zip.skip(4850), 4850);
  EXPECT_EQ(zip.skip(100), 50);
  EXPECT_EQ(zip.skip(-10), 0);
  EXPECT_EQ(zip.tell(), 5000u);
  // The end itself is a valid position, unlike 5001 above; reading there gives 0.
  ASSERT_TRUE(zip.seek(5000));
  EXPECT_EQ(zip.read(buffer, 1), 0u);
  EXPECT_EQ(zip.write("x", 1), 0u);
}

TEST_F(ZipTest, ADeflatedFirstEntryHidesEveryEntry) {
  spit(tmp / "src/a_text.txt", std::string(20000, 'a'));
  run_zip({"-r", "mixed.zip", "a_text.txt"}, tmp / "src");        // deflated
  // zip adds to an existing archive, so the stored readme.txt lands behind the deflated entry. The
  // walk stops at the first entry it cannot serve, which is why even the stored one is not found.
  run_zip({"-0", "-r", "mixed.zip", "readme.txt"}, tmp / "src");  // stored, after it
  ZipFile zip(path_of(tmp / "src/mixed.zip"));
  EXPECT_FALSE(zip.find(L"a_text.txt"));
  EXPECT_FALSE(zip.find(L"readme.txt"));
  EXPECT_EQ(zip.next_entry(), L"");
}

TEST_F(ZipTest, AnArchiveWrittenToAPipeIsWalkedOverItsDataDescriptors) {
  const std::string streamed = run_zip({"-0", "-", "readme.txt", "skin/main.skin"}, tmp / "src");
  spit(tmp / "streamed.zip", streamed);
  ZipFile zip(path_of(tmp / "streamed.zip"));
  // readme.txt comes first in this archive, so the reader has to step over its data and what
  // follows it. Finding readme.txt afterwards shows that a search is not limited to what lies
  // behind the current entry.
  ASSERT_TRUE(zip.find(L"skin/main.skin"));
  EXPECT_EQ(entry_octets(zip), slurp(tmp / "src/skin/main.skin"));
  ASSERT_TRUE(zip.find(L"readme.txt"));
  EXPECT_EQ(entry_octets(zip), slurp(tmp / "src/readme.txt"));
}

TEST_F(ZipTest, AnEntryReadFromAPipeHasZip64SizesAndIsRefused) {
  run_zip({"-0", "piped.zip", "-"}, tmp / "src", "piped input");  // the entry "-" from standard input
  std::filesystem::rename(tmp / "src/piped.zip", tmp / "piped.zip");
  ZipFile zip(path_of(tmp / "piped.zip"));
  EXPECT_EQ(zip.next_entry(), L"");
  EXPECT_FALSE(zip.find(L"-"));
}

TEST_F(ZipTest, ATruncatedArchiveKeepsOnlyTheEntriesThatAreWhole) {
  const auto whole_path = make("stored.zip", {"-0", "-r", "stored.zip", "skin", "readme.txt"});
  const std::string whole = slurp(whole_path);
  // The entries in the order of the archive; those before the picture lie wholly before its header.
  std::vector<std::wstring> order;
  ZipFile reference(path_of(whole_path));
  for (std::wstring name = reference.next_entry(); !name.empty(); name = reference.next_entry()) order.push_back(name);
  const auto pic = std::find(order.begin(), order.end(), L"skin/pic.bmp");
  ASSERT_NE(pic, order.end());
  // The name stands right behind the 30 fixed octets of a local header. The first hit is the local
  // header and not the central directory, which comes at the end of the archive.
  const std::size_t pic_header = whole.find("skin/pic.bmp") - 30;

  // 42 is the 30 fixed octets plus the 12 of "skin/pic.bmp", so the cuts fall 30000 octets into
  // the picture's data, inside its header, and exactly in front of it.
  for (std::size_t cut : {pic_header + 42 + 30000, pic_header + 10, pic_header}) {
    spit(tmp / "cut.zip", whole.substr(0, cut));
    ZipFile zip(path_of(tmp / "cut.zip"));
    for (auto it = order.begin(); it != order.end(); ++it) {
      // Entries before the picture must be found; the picture and those behind it must not.
      EXPECT_EQ(zip.find(*it), it < pic) << cut << " " << std::filesystem::path(*it);
    }
  }
  // Three octets are too few even for a signature.
  spit(tmp / "cut.zip", whole.substr(0, 3));
  EXPECT_EQ(ZipFile(path_of(tmp / "cut.zip")).next_entry(), L"");
}

TEST(ZipFile, HeadersThatLieEndTheWalkCleanly) {
  TempDir tmp;
  const Entry good = entry("good.txt", "good data");
  // The bad entry's data starts at 47 + 30 + 3 = 80, as good.txt takes 30 + 8 + 9 = 47 octets. In
  // 32-bit arithmetic 80 + 0xFFFFFFF0 wraps to 64, which would look like a place inside the file;
  // the wrapping case guards against that.
  struct Case {
    const char* what;
    Entry bad;
  } cases[] = {
      {"deflated with equal sizes", entry("bad", "xxxx", 8)},
      {"encrypted", entry("bad", "xxxx", 0, 1)},
      {"sizes differ", entry("bad", "xxxx", 0, 0, 3, 4)},
      {"Zip64 marker", entry("bad", "xxxx", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF)},
      {"size beyond the archive", entry("bad", "xxxx", 0, 0, 100000, 100000)},
      {"size that would wrap a 32-bit offset", entry("bad", "xxxx", 0, 0, 0xFFFFFFF0, 0xFFFFFFF0)},
      {"descriptor without sizes", entry("bad", "", 0, 8)},
      {"name beyond the archive", entry(std::string(60000, 'n'), "", 0, 0)},
  };
  for (const Case& c : cases) {
    // The second good entry would be returned if the reader skipped the bad one and went on; the
    // walk must end instead.
    std::string octets = archive({good, c.bad, good});
    // The archive has 47 + 60030 + 47 + 4 = 60128 octets. Cut to 30128, it ends well before the
    // long name does, at 60077.
    if (c.bad.name.size() > 1000) octets.resize(octets.size() - 30000);  // the name runs off the end
    spit(tmp / "lying.zip", octets);
    ZipFile zip((tmp / "lying.zip").wstring());
    EXPECT_EQ(zip.next_entry(), L"good.txt") << c.what;
    EXPECT_EQ(zip.next_entry(), L"") << c.what;
    EXPECT_EQ(zip.next_entry(), L"") << c.what;  // and stays ended
    EXPECT_EQ(entry_octets(zip), "good data") << c.what;  // the current entry is kept
    EXPECT_FALSE(zip.find(L"bad")) << c.what;
  }
}

TEST(ZipFile, NamesAreWindows1252UnlessFlaggedUtf8AndExtraFieldsAreSkipped) {
  TempDir tmp;
  // The nine extra octets lie between name and data, so a reader that forgets them would return
  // "e" in place of "1". The literal is split after \xBC because the b and e that follow would
  // otherwise be taken as further hex digits.
  spit(tmp / "names.zip", archive({entry("caf\xE9.txt", "1", 0, 0, {}, {}, std::string(9, 'e')),
                                   entry("\xC3\xBC" "ber.txt", "2", 0, 1 << 11)}));
  ZipFile zip((tmp / "names.zip").wstring());
  EXPECT_EQ(zip.next_entry(), L"caf\u00e9.txt");
  EXPECT_EQ(entry_octets(zip), "1");
  EXPECT_EQ(zip.next_entry(), L"\u00fcber.txt");
  EXPECT_EQ(entry_octets(zip), "2");
  // Ignoring case covers letters outside ASCII too.
  EXPECT_TRUE(zip.find(L"CAF\u00c9.TXT"));
}

TEST(ZipFile, AMissingArchiveFindsNothing) {
  TempDir tmp;
  ZipFile zip((tmp / "missing.zip").wstring());
  // Constructing the reader on a missing path succeeds; the absence shows in the empty answers.
  EXPECT_FALSE(zip.find(L"a"));
  EXPECT_EQ(zip.next_entry(), L"");
  EXPECT_EQ(zip.size(), 0u);
  EXPECT_FALSE(zip.has_error());  // the archive's own file keeps its "can't open file"
}
