/*
 * Checks how cursor names become window system cursors and what applying one does to the cursor
 * shown. Plain lookup and the parser run over the same names and must agree, though a bad name
 * gives a none cursor from the first and no result from the second. Applying is then observed
 * through a headless driver's backend.
 */
#include "ui/Cursor.h"

#include <gtest/gtest.h>

#include "platform/window/Headless.h"

using namespace skinner;
using SystemCursor = platform::window::Cursor;

TEST(Cursor, NamesMapToTheWindowSystemsCursors) {
  struct Case { const wchar_t* name; SystemCursor cursor; } cases[] = {
      {L"ARROW", SystemCursor::arrow},         {L"HAND", SystemCursor::hand},       {L"IBEAM", SystemCursor::ibeam},
      {L"SIZENESW", SystemCursor::size_nesw},  {L"SIZENS", SystemCursor::size_ns},  {L"SIZENWSE", SystemCursor::size_nwse},
      {L"SIZEWE", SystemCursor::size_we},      {L"WAIT", SystemCursor::wait},       {L"SIZEALL", SystemCursor::size_all},
      {L"NO", SystemCursor::no},               {L"HELP", SystemCursor::help},       {L"APPSTARTING", SystemCursor::app_starting},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cursor_from_name(c.name).id(), c.cursor);
    const auto parsed = parse_cursor(c.name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->cursor.id(), c.cursor);
    // The end is the offset just past the name, 4 for "HAND".
    EXPECT_EQ(parsed->end, std::wstring_view(c.name).size());
  }
  // Whole names only, and case counts.
  for (const wchar_t* bad : {L"hand", L"Hand", L"HAND ", L" HAND", L"", L"CROSS", L"SIZE"}) {
    EXPECT_TRUE(cursor_from_name(bad).is_none());
    EXPECT_FALSE(parse_cursor(bad));
  }
}

TEST(Cursor, ApplyShowsTheCursorAndNoneShowsTheArrow) {
  platform::window::TestDriver driver;
  cursor_from_name(L"WAIT").apply();
  EXPECT_EQ(driver.backend().cursor(), SystemCursor::wait);
  // The wait cursor set before makes this count: the arrow must be put back, not merely left from
  // the start.
  Cursor().apply();
  EXPECT_EQ(driver.backend().cursor(), SystemCursor::arrow);
  cursor_from_name(L"IBEAM").apply();
  cursor_from_name(L"hand").apply();  // not a name: the arrow
  EXPECT_EQ(driver.backend().cursor(), SystemCursor::arrow);
  EXPECT_EQ(platform::window::get_cursor(), SystemCursor::arrow);
}
