#include "ui/Cursor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace skinner;
using platform::gfx::SystemCursor;

TEST(Cursor, NamesMapToThePlatformCursors) {
  struct Case { const wchar_t* name; SystemCursor cursor; } cases[] = {
      {L"ARROW", SystemCursor::Arrow},        {L"HAND", SystemCursor::Hand},       {L"IBEAM", SystemCursor::IBeam},
      {L"SIZENESW", SystemCursor::SizeNESW},  {L"SIZENS", SystemCursor::SizeNS},   {L"SIZENWSE", SystemCursor::SizeNWSE},
      {L"SIZEWE", SystemCursor::SizeWE},      {L"WAIT", SystemCursor::Wait},       {L"SIZEALL", SystemCursor::SizeAll},
      {L"NO", SystemCursor::No},              {L"HELP", SystemCursor::Help},       {L"APPSTARTING", SystemCursor::AppStarting},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cursor_from_name(c.name).id(), c.cursor);
    const auto parsed = parse_cursor(c.name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->cursor.id(), c.cursor);
    EXPECT_EQ(parsed->end, std::wstring_view(c.name).size());
  }
  // Whole names only, and case counts.
  for (const wchar_t* bad : {L"hand", L"Hand", L"HAND ", L" HAND", L"", L"CROSS", L"SIZE"}) {
    EXPECT_TRUE(cursor_from_name(bad).is_none());
    EXPECT_FALSE(parse_cursor(bad));
  }
}

TEST(Cursor, ApplyShowsTheCursorAndNoneShowsTheArrow) {
  std::vector<SystemCursor> shown;
  auto previous = platform::gfx::set_cursor_presenter([&](SystemCursor c) { shown.push_back(c); });
  cursor_from_name(L"WAIT").apply();
  Cursor().apply();
  cursor_from_name(L"hand").apply();  // not a name: the arrow
  platform::gfx::set_cursor_presenter(previous);
  EXPECT_EQ(shown, (std::vector<SystemCursor>{SystemCursor::Wait, SystemCursor::Arrow, SystemCursor::Arrow}));
  EXPECT_EQ(platform::gfx::shown_cursor(), SystemCursor::Arrow);
}
