#include "base/Clipboard.h"

#include <gtest/gtest.h>

#include "platform/clipboard/Clipboard.h"
#include "platform/desktop/Opener.h"

namespace {

using platform::clipboard::MemoryClipboard;

class ClipboardTest : public ::testing::Test {
 protected:
  ClipboardTest() { platform::clipboard::install(&board); }
  ~ClipboardTest() override { platform::clipboard::install(nullptr); }

  std::optional<std::string> block(unsigned format) {
    EXPECT_TRUE(board.open());
    std::optional<std::string> b = board.get(format);
    board.close();
    return b;
  }
  void put(unsigned format, std::string octets) {
    EXPECT_TRUE(board.open());
    board.set(format, std::move(octets));
    board.close();
  }

  MemoryClipboard board;
};

}  // namespace

TEST_F(ClipboardTest, CopiedTextIsUtf16WithItsTerminator) {
  copy_text_to_clipboard(L"Gr\u00fc\u00dfe \U0001F600");
  EXPECT_EQ(block(13), std::string("G\0r\0\xFC\0\xDF\0" "e\0 \0\x3D\xD8\x00\xDE\0\0", 18));
  EXPECT_EQ(paste_text_from_clipboard(), L"Gr\u00fc\u00dfe \U0001F600");

  copy_text_to_clipboard(L"");
  EXPECT_EQ(block(13), std::string(2, '\0'));
  EXPECT_EQ(paste_text_from_clipboard(), L"");
}

TEST_F(ClipboardTest, PasteTakesTheTextUpToItsTerminatorWhateverTheBlockSize) {
  struct Case {
    const char* what;
    std::string block;
    std::optional<std::wstring> text;
  } cases[] = {
      {"block larger than its text", std::string("a\0b\0\0\0x\0y\0", 10), L"ab"},
      {"no terminator", std::string("a\0b\0", 4), L"ab"},
      {"odd last octet", std::string("a\0b\0c", 5), L"ab"},
      {"one character, no terminator", std::string("a\0", 2), L"a"},
      {"terminator only", std::string(2, '\0'), L""},
      {"one octet", std::string("a", 1), std::nullopt},
      {"empty block", std::string(), std::nullopt},
  };
  for (const Case& c : cases) {
    put(13, c.block);
    EXPECT_EQ(paste_text_from_clipboard(), c.text) << c.what;
  }
}

TEST_F(ClipboardTest, AReaderSeesTheBlockOfItsFormatOnly) {
  {
    ClipboardReader empty(3);
    EXPECT_FALSE(empty.has_data());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.data(), nullptr);
  }
  put(1, std::string("ansi\0", 5));
  ClipboardReader text(2);
  ASSERT_TRUE(text.has_data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size()), std::string("ansi\0", 5));
  EXPECT_FALSE(board.open());  // held open while the reader lives
  EXPECT_FALSE(ClipboardReader(3).has_data());
}

TEST_F(ClipboardTest, AWriterFillsItsBlockAndHandsItOverAtTheEnd) {
  put(8, "bitmap");
  {
    ClipboardWriter keep(1, 3, false);
    ASSERT_TRUE(keep.is_valid());
    std::copy_n("hi", 3, keep.data());
  }
  EXPECT_EQ(block(11), std::string("hi\0", 3));  // index 1 is RIFF audio
  EXPECT_EQ(block(8), "bitmap");  // not emptied first
  {
    ClipboardWriter replace(0, 2, true);
    ASSERT_TRUE(replace.is_valid());
    EXPECT_FALSE(board.open());  // held by the writer
    replace.data()[0] = 'B';
  }
  EXPECT_EQ(block(8), std::string("B\0", 2));
  EXPECT_EQ(block(11), std::nullopt);
}

TEST_F(ClipboardTest, AClipboardOpenElsewhereTakesNothing) {
  put(13, std::string("a\0\0\0", 4));
  ASSERT_TRUE(board.open());
  {
    ClipboardWriter writer(3, 4, true);
    EXPECT_FALSE(writer.is_valid());
    EXPECT_EQ(writer.data(), nullptr);
  }
  EXPECT_FALSE(ClipboardReader(3).has_data());
  copy_text_to_clipboard(L"lost");
  EXPECT_EQ(paste_text_from_clipboard(), std::nullopt);
  board.close();
  EXPECT_EQ(paste_text_from_clipboard(), L"a");
}

TEST_F(ClipboardTest, FormatIndicesOutsideTheTableGiveNothing) {
  for (int index : {-1, 4, 13}) {
    EXPECT_FALSE(ClipboardReader(index).has_data());
    ClipboardWriter writer(index, 4, true);
    EXPECT_FALSE(writer.is_valid());
  }
  EXPECT_TRUE(board.open());  // and nothing was left open
  board.close();
}

TEST(OpenUrl, GoesToTheDesktopOpenerUnlessItCouldBeMisread) {
  platform::desktop::RecordingOpener recorder;
  open_url(L"https://example.org/?q=a b");
  open_url(L"-dangerous");
  open_url(L"https://example.org/\r\nx");
  EXPECT_EQ(recorder.targets(), std::vector<std::string>{"https://example.org/?q=a b"});
}
