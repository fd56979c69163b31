/*
 * Checks that the in-memory clipboard refuses a second open(), keeps one block per format across
 * close() until empty() drops them all, and that install() replaces what current() returns until
 * nullptr brings the built-in one back.
 */
#include <gtest/gtest.h>

#include "platform/clipboard/Clipboard.h"

using namespace platform::clipboard;

TEST(MemoryClipboard, OneUserAtATimeAndOneBlockPerFormat) {
  MemoryClipboard c;
  ASSERT_TRUE(c.open());
  EXPECT_FALSE(c.open());
  EXPECT_EQ(c.get(unicode_text), std::nullopt);
  // The explicit length keeps the zero octets in the block.
  c.set(unicode_text, std::string("a\0\0\0", 4));
  c.set(text, std::string("a\0", 2));
  c.set(unicode_text, std::string("b\0\0\0", 4));
  c.close();

  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.get(unicode_text), std::string("b\0\0\0", 4));
  EXPECT_EQ(c.get(text), std::string("a\0", 2));
  EXPECT_EQ(c.get(bitmap), std::nullopt);
  c.empty();
  EXPECT_EQ(c.get(unicode_text), std::nullopt);
  EXPECT_EQ(c.get(text), std::nullopt);
  c.close();
}

TEST(Clipboard, TheInstalledClipboardIsUsedUntilRemoved) {
  Clipboard& built_in = current();
  MemoryClipboard mine;
  install(&mine);
  EXPECT_EQ(&current(), &mine);
  install(nullptr);
  EXPECT_EQ(&current(), &built_in);
}
