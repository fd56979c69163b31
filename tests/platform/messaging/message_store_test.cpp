/*
 * Checks that a Folder keeps a message as one private file under the data folder and that reading
 * it back gives the same message. The fixture points XDG_DATA_HOME at a temporary folder; open()
 * then makes or finds the folder, add() writes a file and returns its name as the id, and list(),
 * read() and remove() work with those ids. Files that add() would not produce are planted with
 * spit(), and slurp() looks at the raw octets. parse_message() is also tested alone, from text to
 * Message. FakeClock fixes the time that goes into the ids.
 */
#include <fstream>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/messaging/MessageStore.h"
#include "tests/support/TempDir.h"

using namespace platform::messaging;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::filesystem::path& p, std::string_view octets) {
  std::ofstream(p, std::ios::binary) << octets;
}

class MessageStoreTest : public ::testing::Test {
 protected:
  TempDir data;
  ScopedEnv env{"XDG_DATA_HOME", data.str()};
  std::filesystem::path inbox_path = data / "montaro/messages/SMS/Inbox";

  Folder open(const wchar_t* folder = L"Inbox") {
    std::optional<Folder> f = Folder::open(L"SMS", folder);
    EXPECT_TRUE(f);
    return std::move(*f);
  }
};

}  // namespace

TEST(MessagesRoot, FollowsXdgDataHomeElseHome) {
  TempDir home;
  ScopedEnv h("HOME", home.str());
  {
    ScopedEnv x("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(messages_root(), std::filesystem::path("/srv/data/montaro/messages"));
  }
  // A value that is no absolute path counts as unset, so the result comes from HOME. The inner
  // scope above ends the first setting before this one is made.
  ScopedEnv x("XDG_DATA_HOME", "relative/is/ignored");
  EXPECT_EQ(messages_root(), home / ".local/share/montaro/messages");
}

TEST_F(MessageStoreTest, OpeningMakesPrivateFoldersAndRefusesNamesThatLeaveTheStore) {
  Folder inbox = open();
  EXPECT_EQ(inbox.path(), inbox_path);
  for (const auto& p : {inbox_path, inbox_path.parent_path(), inbox_path.parent_path().parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  for (const auto& [store, folder] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"..", L"Inbox"}, {L"SMS", L"../../x"}, {L"a/b", L"Inbox"}, {L"", L"Inbox"}, {L"SMS", L".hidden"}}) {
    EXPECT_FALSE(Folder::open(store, folder).has_value());
  }
  EXPECT_FALSE(std::filesystem::exists(data / "x"));
}

TEST_F(MessageStoreTest, AMessageFileIsWrittenWhole) {
  platform::FakeClock clock;
  clock.set_local_time({2024, 5, 1, 12, 34, 56, 789, 3});
  Folder outbox = open(L"Outbox");
  Message m;
  m.recipient = L"+491707654321";
  m.text = L"<GPSPosition lat=\"47.1\"/>\nzweite Zeile \u00e4\U0001F600";
  std::optional<std::string> id = outbox.add(m);
  ASSERT_TRUE(id);
  // The id is the local date and time to the second, then a five-digit number; the 789
  // milliseconds do not appear.
  EXPECT_EQ(*id, "20240501-123456-00001.msg");
  // An empty sender and a missing time give no header line. One blank line ends the headers, and
  // the text follows as UTF-8 with no newline added.
  EXPECT_EQ(slurp(outbox.path() / *id),
            "To: +491707654321\n\n<GPSPosition lat=\"47.1\"/>\nzweite Zeile \xC3\xA4\xF0\x9F\x98\x80");
  struct stat st {};
  ASSERT_EQ(::stat((outbox.path() / *id).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outbox.path()), {}), 1);

  Message back;
  ASSERT_TRUE(outbox.read(*id, back));
  EXPECT_EQ(back.recipient, m.recipient);
  EXPECT_EQ(back.text, m.text);
  EXPECT_FALSE(back.time);  // the caller gave none
}

TEST_F(MessageStoreTest, HeaderValuesThatWouldBreakTheFileAreRefused) {
  Folder outbox = open(L"Outbox");
  // The first value would add a second header line, and a Date at that. The line separator U+2028
  // is refused like the ASCII control characters.
  for (const std::wstring bad : {L"+49\nDate: 1999", L"+49\r", L"a\tb", L"x\u2028y"}) {
    Message m;
    m.recipient = bad;
    EXPECT_FALSE(outbox.add(m).has_value());
    // A good recipient again, so that only the sender can cause the refusal.
    m.recipient = L"+49";
    m.sender = bad;
    EXPECT_FALSE(outbox.add(m).has_value());
  }
  EXPECT_TRUE(outbox.list().empty());
}

TEST(MessageFile, ParsesTheHeadersAndKeepsTheTextAsItIs) {
  struct Case {
    const char* what;
    std::string octets;
    // nullopt stands for a text rejected as a whole. A bad date is milder: 2023-02-29 does not
    // exist, so the message is kept and only its time stays empty.
    std::optional<Message> expected;
  } cases[] = {
      {"plain", "From: +4917012\nDate: 2024-02-29 23:59:59\n\nhello\n\nworld\n",
       Message{L"+4917012", L"", platform::LocalTime{2024, 2, 29, 23, 59, 59, 0, 4}, L"hello\n\nworld\n"}},
      {"CRLF, names in any case, blanks, unknown headers", "from:  +1 \r\nX-Modem: 3\r\nTO:+2\r\n\r\nhi\r\n",
       Message{L"+1", L"+2", std::nullopt, L"hi\r\n"}},
      {"no headers at all", "\ntext only", Message{L"", L"", std::nullopt, L"text only"}},
      {"empty text", "From: a\n\n", Message{L"a", L"", std::nullopt, L""}},
      {"impossible date", "Date: 2023-02-29 10:00:00\n\nx", Message{L"", L"", std::nullopt, L"x"}},
      {"garbled date", "Date: yesterday\n\nx", Message{L"", L"", std::nullopt, L"x"}},
      {"broken UTF-8 in the text", "\n\xFF\xC3", Message{L"", L"", std::nullopt, L"\uFFFD\uFFFD"}},
      {"headers never end", "From: a\nno blank line", std::nullopt},
      {"header without a colon", "From a\n\nx", std::nullopt},
      {"binary", std::string("\x89PNG\x0D\x0A\x1A\x00\x01", 9), std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Message> got = parse_message(c.octets);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->sender, c.expected->sender) << c.what;
    EXPECT_EQ(got->recipient, c.expected->recipient) << c.what;
    EXPECT_EQ(got->text, c.expected->text) << c.what;
    ASSERT_EQ(got->time.has_value(), c.expected->time.has_value()) << c.what;
    if (got->time) {
      const platform::LocalTime &a = *got->time, &b = *c.expected->time;
      // The day of the week is not in the file and has to be worked out: 2024-02-29 gives 4, a
      // Thursday. Milliseconds are not compared.
      EXPECT_EQ(std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.day_of_week),
                std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.day_of_week))
          << c.what;
    }
  }
}

TEST_F(MessageStoreTest, ListsOnlyMessageFilesInNameOrder) {
  Folder inbox = open();
  spit(inbox_path / "b.msg", "From: 2\n\nsecond");
  spit(inbox_path / "a.msg", "From: 1\n\nfirst");
  spit(inbox_path / "notes.txt", "From: 3\n\n");
  spit(inbox_path / ".tmp-123456", "From: 4\n\n");
  spit(inbox_path / ".hidden.msg", "From: 5\n\n");
  std::filesystem::create_directory(inbox_path / "dir.msg");
  // The link leads to a good message, so it is refused for being a link.
  std::filesystem::create_symlink(inbox_path / "a.msg", inbox_path / "link.msg");
  ASSERT_EQ(::mkfifo((inbox_path / "fifo.msg").c_str(), 0600), 0);
  EXPECT_EQ(inbox.list(), (std::vector<std::string>{"a.msg", "b.msg"}));

  Message m;
  EXPECT_TRUE(inbox.read("b.msg", m));
  EXPECT_EQ(m.sender, L"2");
  EXPECT_EQ(m.text, L"second");
  for (const char* not_read : {"link.msg", "fifo.msg", "dir.msg", "notes.txt", ".hidden.msg", "missing.msg"}) {
    EXPECT_FALSE(inbox.read(not_read, m)) << not_read;  // and the FIFO does not hang the reader
  }
}

TEST_F(MessageStoreTest, HugeAndBinaryFilesAreNotRead) {
  Folder inbox = open();
  // The nine octets of header and blank line push this file over the limit; the next one, a
  // newline and max - 1 letters, meets it exactly.
  spit(inbox_path / "huge.msg", "From: 1\n\n" + std::string(max_message_file_octets, 'x'));
  spit(inbox_path / "largest.msg", "\n" + std::string(max_message_file_octets - 1, 'y'));
  std::string binary;
  // 131 is odd, so i * 131 runs through all 256 octet values, 16 times over. The value 10, a
  // newline, is replaced by 0, so no header line ever ends.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131) % 256 == 10 ? 0 : (i * 131) % 256);
  spit(inbox_path / "binary.msg", binary);
  Message m;
  m.text = L"untouched";
  EXPECT_FALSE(inbox.read("huge.msg", m));
  EXPECT_FALSE(inbox.read("binary.msg", m));
  EXPECT_EQ(m.text, L"untouched");
  ASSERT_TRUE(inbox.read("largest.msg", m));
  EXPECT_EQ(m.text.size(), max_message_file_octets - 1);
}

TEST_F(MessageStoreTest, IdsNeverNameAFileOutsideTheFolder) {
  Folder inbox = open();
  // Four steps up from Inbox lead through SMS, messages and montaro to data, so the first id below
  // would reach this file.
  spit(data / "victim.msg", "From: x\n\nsecret");
  spit(inbox_path.parent_path() / "outside.msg", "From: x\n\nsecret");
  Message m;
  // The absolute id matters because joining a path with one drops the folder in front.
  for (const char* id : {"../../../../victim.msg", "../outside.msg", "/etc/passwd", "a/../outside.msg", ""}) {
    EXPECT_FALSE(inbox.read(id, m)) << id;
    EXPECT_FALSE(inbox.remove(id)) << id;
  }
  EXPECT_TRUE(std::filesystem::exists(data / "victim.msg"));
  EXPECT_TRUE(std::filesystem::exists(inbox_path.parent_path() / "outside.msg"));
}

TEST_F(MessageStoreTest, ManyMessagesOfOneSecondKeepTheirOrder) {
  platform::FakeClock clock;
  // The clock stands still, so the ids differ in their number alone. Zero-padding keeps name order
  // equal to number order: 00009 sorts before 00010, where 9 would sort after 10.
  clock.set_local_time({2024, 12, 31, 23, 59, 59, 0, 2});
  Folder outbox = open(L"Outbox");
  std::vector<std::string> ids;
  for (int i = 0; i < 300; ++i) {
    Message m;
    m.recipient = L"+1";
    m.text = std::to_wstring(i);
    std::optional<std::string> id = outbox.add(m);
    ASSERT_TRUE(id) << i;
    ids.push_back(*id);
  }
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  ASSERT_EQ(outbox.list(), ids);
  Message m;
  ASSERT_TRUE(outbox.read(ids[299], m));
  EXPECT_EQ(m.text, L"299");
  EXPECT_TRUE(outbox.remove(ids[0]));
  EXPECT_FALSE(outbox.remove(ids[0]));
  EXPECT_EQ(outbox.list().size(), 299u);
}
