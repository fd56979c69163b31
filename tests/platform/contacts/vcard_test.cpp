// Contacts from vCard files in the forms address books export them, and hostile files.
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/contacts/VCard.h"
#include "tests/support/TempDir.h"

using namespace platform::contacts;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a test reads it.
void spit(const std::filesystem::path& p, std::string_view octets) { std::ofstream(p, std::ios::binary) << octets; }

// Absent fields are expected as L"", not as null, because the comparisons below read the pointers
// as strings.
struct Expected {
  const wchar_t* last;
  const wchar_t* first;
  const wchar_t* middle;
  const wchar_t* company;
  const wchar_t* mobile;
};

void expect_card(const Card& c, const Expected& e) {
  EXPECT_EQ(c.last_name, e.last);
  EXPECT_EQ(c.first_name, e.first);
  EXPECT_EQ(c.middle_name, e.middle);
  EXPECT_EQ(c.company, e.company);
  EXPECT_EQ(c.mobile, e.mobile);
}

TEST(VCard, ExportsOfCommonAddressBooks) {
  struct Case {
    const char* what;
    std::string file;
    Expected card;
  };
  // The expected values follow from unfolding and decoding. A fold drops the line end and one
  // blank, so the second blank before "Adams" remains; a quoted-printable "=" at a line end joins
  // "Ay" and "=C5=9Fe" into one name; a tel: URI loses its scheme and its ";ext=12"; a card with
  // only FN gets the whole text as its first name.
  const Case cases[] = {
      {"desktop mail client, 3.0, CRLF, a work number before the mobile one",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example//Mail 1.0//EN\r\nN:M\xC3\xBCller;Anna;;Dr.;\r\n"
       "FN:Dr. Anna M\xC3\xBCller\r\nORG:Acme GmbH;Sales\r\nTEL;TYPE=work,voice:+49 30 111\r\n"
       "TEL;TYPE=cell:+49 170 1234567\r\nEMAIL;TYPE=internet:anna@example.org\r\nEND:VCARD\r\n",
       {L"M\u00fcller", L"Anna", L"", L"Acme GmbH", L"+49 170 1234567"}},
      {"phone export, 2.1, quoted-printable UTF-8 with a soft line break",
       "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96zt=C3=BCrk;Ay=\n=C5=9Fe;;;\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ay=C5=9Fe =C3=96zt=C3=BCrk\nTEL;HOME:+90 212 000\n"
       "TEL;CELL;PREF:+90 532 000 11 22\nEND:VCARD\n",
       {L"\u00d6zt\u00fcrk", L"Ay\u015fe", L"", L"", L"+90 532 000 11 22"}},
      {"4.0 with a folded line, quoted types and a tel: URI",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;John;Quincy\r\n  Adams;Mr.;\r\nORG:Smith\\, Jones & Co.\r\n"
       "TEL;VALUE=uri;TYPE=\"voice,cell\";PREF=1:tel:+1-555-0100;ext=12\r\nEND:VCARD\r\n",
       {L"Smith", L"John", L"Quincy Adams", L"Smith, Jones & Co.", L"+1-555-0100"}},
      {"Latin-1 charset, grouped property, upper-case type",
       "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\nitem1.TEL;TYPE=CELL:0170 9\nEND:VCARD\n",
       {L"M\u00fcller", L"J\u00fcrgen", L"", L"", L"0170 9"}},
      {"only a formatted name, no mobile number", "BEGIN:VCARD\nVERSION:4.0\nFN:Mountain Hut\nTEL;TYPE=home:1\nEND:VCARD\n",
       {L"", L"Mountain Hut", L"", L"", L""}},
      {"a photo line far beyond the line cap is passed over",
       "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nPHOTO;ENCODING=b;TYPE=JPEG:" + std::string(100000, 'A') + "\n " +
           std::string(50000, 'B') + "\nTEL;TYPE=CELL:+44 7700 900\nEND:VCARD\n",
       {L"Doe", L"Jane", L"", L"", L"+44 7700 900"}},
      {"control characters and blanks are dropped", "BEGIN:VCARD\nN:  Bell\x01\x7f ;Eve\\n\nEND:VCARD\n",
       {L"Bell", L"Eve", L"", L"", L""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Card> cards = parse_vcards(c.file);
    ASSERT_EQ(cards.size(), 1u);
    expect_card(cards[0], c.card);
  }
}

TEST(VCard, SeveralCardsInOneFileAndAnEmbeddedOne) {
  const std::vector<Card> cards = parse_vcards(
      "BEGIN:VCARD\nN:One\nAGENT:\nBEGIN:VCARD\nN:Agent\nEND:VCARD\nTEL;CELL:1\nEND:VCARD\n"
      "junk between cards\nBEGIN:VCARD\nN:Two\nEND:VCARD\nBEGIN:VCARD\nN:Unfinished\n");
  // The embedded card's END:VCARD must not close the outer one: its N is ignored, and the TEL
  // after it still belongs to One. The last card has no END:VCARD and is dropped.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].last_name, L"One");
  EXPECT_EQ(cards[0].mobile, L"1");
  EXPECT_EQ(cards[1].last_name, L"Two");
}

TEST(VCard, HostileContentsNeverCrashAndStayBounded) {
  std::string binary;
  // 7919 is odd, so the low octet takes all 256 values in every run of 256 steps, zero and line
  // ends included; the largest product, 99999 * 7919, still fits a 32-bit int.
  for (int i = 0; i < 100000; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  EXPECT_TRUE(parse_vcards(binary).size() < 5);
  EXPECT_TRUE(parse_vcards("").empty());
  EXPECT_TRUE(parse_vcards("BEGIN:VCARD").empty());
  EXPECT_TRUE(parse_vcards("N:orphan\nEND:VCARD\n").empty());
  // Quoted-printable that ends in the middle of an escape, an unclosed quote in the parameters.
  const auto odd = parse_vcards("BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE:A=4\nTEL;TYPE=\"cell:1\nEND:VCARD\n");
  ASSERT_EQ(odd.size(), 1u);
  // An escape needs two hex digits, so "=4" stays as written. The quote left open in the TEL line
  // does not swallow END:VCARD, or no card would come back.
  EXPECT_EQ(odd[0].last_name, L"A=4");
  // A huge name is cut, not kept whole.
  const auto huge = parse_vcards("BEGIN:VCARD\nN:" + std::string(10000, 'x') + "\nEND:VCARD\n");
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_EQ(huge[0].last_name.size(), max_text_length);
  // At most `limit` cards.
  std::string many;
  for (int i = 0; i < 50; ++i) many += "BEGIN:VCARD\nN:x\nEND:VCARD\n";
  EXPECT_EQ(parse_vcards(many, 7).size(), 7u);
}

TEST(VCard, ContactsFolderFollowsXdgDataHome) {
  TempDir data;
  ScopedEnv env("XDG_DATA_HOME", data.str());
  EXPECT_EQ(contacts_folder(), data / "montaro/contacts");
}

TEST(VCard, ReadsTheFolderSkippingWhatIsNoPlainCardFile) {
  TempDir dir;
  spit(dir / "b.vcf", "BEGIN:VCARD\nN:Second\nEND:VCARD\n");
  // Written after b.vcf yet expected first, so the result cannot rest on the order of creation;
  // the upper-case extension counts as well.
  spit(dir / "a.VCF", "BEGIN:VCARD\nN:First\nEND:VCARD\nBEGIN:VCARD\nN:Also first\nEND:VCARD\n");
  spit(dir / "notes.txt", "BEGIN:VCARD\nN:Not a card file\nEND:VCARD\n");
  spit(dir / ".hidden.vcf", "BEGIN:VCARD\nN:Hidden\nEND:VCARD\n");
  TempDir elsewhere;
  spit(elsewhere / "secret.vcf", "BEGIN:VCARD\nN:Through a link\nEND:VCARD\n");
  // The link's target is a valid card with the right extension, so only its being a link can keep
  // it out.
  ASSERT_EQ(::symlink((elsewhere / "secret.vcf").c_str(), (dir / "link.vcf").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.vcf").c_str(), 0600), 0);  // must not hang the reader
  {
    std::ofstream big(dir / "big.vcf", std::ios::binary);
    big << "BEGIN:VCARD\nN:Too big\nEND:VCARD\n";
    // Seeking past the end and writing one octet makes the size max_file_octets + 11 without
    // writing the gap. The complete card at the start would show up if the file were read.
    big.seekp(static_cast<std::streamoff>(max_file_octets) + 10);
    big << "x";
  }
  const std::vector<Card> cards = read_contacts(dir.path());
  // Two cards from a.VCF in file order and one from b.vcf; the other five entries add nothing.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].last_name, L"First");
  EXPECT_EQ(cards[1].last_name, L"Also first");
  EXPECT_EQ(cards[2].last_name, L"Second");
  EXPECT_TRUE(read_contacts(dir / "missing").empty());
}

}  // namespace
