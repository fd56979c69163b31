/*
 * Checks the clipboard reader and writer against the window system's clipboard, reached directly
 * by format number, while the two classes take an index into a small table of formats. A writer's
 * block reaches the clipboard only when the writer is destroyed, so the tests close a scope around
 * it before they look. The clipboard outlasts a single test, so the fixture empties it before and
 * after each one. The last test checks which addresses open_url() passes on to the desktop.
 */
#include "base/Clipboard.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/desktop/Opener.h"
#include "platform/text/Text.h"
#include "platform/window/Window.h"

namespace {

namespace pw = platform::window;

class ClipboardTest : public ::testing::Test {
 protected:
  ClipboardTest() { pw::empty_clipboard(); }
  ~ClipboardTest() override { pw::empty_clipboard(); }

  // Copy as the edit fields do it: the text and its terminating zero as UTF-16, emptying first.
  static void copy(std::wstring_view text) {
    const std::string octets = platform::text::to_utf16le(text) + std::string(2, '\0');
    ClipboardWriter writer(clipboard_unicode_text, octets.size(), true);
    // A failure here leaves copy() only; the calling test goes on to its own checks.
    ASSERT_TRUE(writer.is_valid());
    std::copy(octets.begin(), octets.end(), writer.data());
  }
};

}  // namespace

TEST_F(ClipboardTest, CopiedTextIsUtf16WithItsTerminatorAndPastesBack) {
  copy(L"Gr\u00fc\u00dfe \U0001F600");
  // Six units for the letters and the space, two for the emoji and one for the terminator make 9
  // units, or 18 octets.
  EXPECT_EQ(pw::get_clipboard_data(13), std::string("G\0r\0\xFC\0\xDF\0" "e\0 \0\x3D\xD8\x00\xDE\0\0", 18));
  EXPECT_EQ(pw::get_clipboard_text(), L"Gr\u00fc\u00dfe \U0001F600");
  copy(L"");
  ClipboardReader reader(clipboard_unicode_text);
  ASSERT_TRUE(reader.has_data());
  // Empty text still puts its two-octet terminator on the clipboard, so it differs from having no
  // data.
  EXPECT_EQ(reader.size(), 2u);
  EXPECT_EQ(pw::get_clipboard_text(), L"");
}

TEST_F(ClipboardTest, PasteTakesTheTextUpToItsTerminatorWhateverTheBlockSize) {
  struct Case {
    const char* what;
    std::string block;
    std::wstring text;
  } cases[] = {
      {"block larger than its text", std::string("a\0b\0\0\0x\0y\0", 10), L"ab"},
      {"no terminator", std::string("a\0b\0", 4), L"ab"},
      {"terminator only", std::string(2, '\0'), L""},
  };
  for (const Case& c : cases) {
    {
      ClipboardWriter writer(clipboard_unicode_text, c.block.size(), true);
      std::copy(c.block.begin(), c.block.end(), writer.data());
    }
    // In the first case the 10 octets hold a, b, 0, x, y, and the text stops at the zero unit.
    // Without a terminator, the block's size must end it.
    EXPECT_EQ(pw::get_clipboard_text(), c.text) << c.what;
  }
}

TEST_F(ClipboardTest, AReaderSeesTheBlockOfItsFormatOnly) {
  {
    ClipboardReader empty(3);
    EXPECT_FALSE(empty.has_data());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.data(), nullptr);
  }
  pw::set_clipboard_data(1, std::string("ansi\0", 5));
  // Index 2 stands for format number 1, the one just set; index 3 stands for another format and
  // finds nothing.
  ClipboardReader text(2);
  ASSERT_TRUE(text.has_data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size()), std::string("ansi\0", 5));
  EXPECT_FALSE(ClipboardReader(3).has_data());
}

TEST_F(ClipboardTest, AWriterHandsItsBlockOverAtTheEnd) {
  pw::set_clipboard_data(8, "bitmap");
  {
    ClipboardWriter keep(1, 3, false);
    ASSERT_TRUE(keep.is_valid());
    std::copy_n("hi", 3, keep.data());
    EXPECT_EQ(pw::get_clipboard_data(11), std::nullopt);  // not before the writer ends
  }
  EXPECT_EQ(pw::get_clipboard_data(11), std::string("hi\0", 3));  // index 1 is RIFF audio
  EXPECT_EQ(pw::get_clipboard_data(8), "bitmap");                 // not emptied first
  {
    ClipboardWriter replace(0, 2, true);
    ASSERT_TRUE(replace.is_valid());
    replace.data()[0] = 'B';
  }
  // The second octet was never written, so this also checks that a writer's block starts out
  // zeroed.
  EXPECT_EQ(pw::get_clipboard_data(8), std::string("B\0", 2));
  EXPECT_EQ(pw::get_clipboard_data(11), std::nullopt);
}

TEST_F(ClipboardTest, FormatIndicesOutsideTheTableGiveNothing) {
  pw::set_clipboard_data(13, std::string("a\0\0\0", 4));
  // The table's indices run from 0 to 3. 13 is a format number with data present, yet as an index
  // it is out of range.
  for (int index : {-1, 4, 13}) {
    EXPECT_FALSE(ClipboardReader(index).has_data());
    ClipboardWriter writer(index, 4, true);
    EXPECT_FALSE(writer.is_valid());
    EXPECT_EQ(writer.data(), nullptr);
  }
  EXPECT_EQ(pw::get_clipboard_text(), L"a");  // and nothing was emptied
}

TEST(OpenUrl, GoesToTheDesktopOpenerUnlessItCouldBeMisread) {
  platform::desktop::RecordingOpener recorder;
  open_url(L"https://example.org/?q=a b");
  open_url(L"-dangerous");
  open_url(L"https://example.org/\r\nx");
  // The space goes through unchanged, while the leading hyphen and the line break each keep their
  // address from the opener.
  EXPECT_EQ(recorder.targets(), std::vector<std::string>{"https://example.org/?q=a b"});
}
