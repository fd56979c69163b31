// Tab geometry and combo drop-down placement.
#include "ui/widgets/DropdownPlacement.h"
#include "ui/widgets/TabLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace skinner {
namespace {

// Checks where a tab's header grid, scroll buttons and pages land, and where a drop-down list
// opens, by comparing results with worked-out numbers. The layout cases hand layout_tab a
// position, a size, these metrics and the bare caption widths, and it returns the rectangles
// together. Headers overflow once the caption widths, each with its borders added, exceed the
// tab's width.
TabMetrics header_metrics(bool bottom) {
  TabMetrics m;
  m.header_height = 20;
  m.button_width = 16;
  m.text_border = 4;
  m.bottom = bottom;
  return m;
}

TEST(TabLayout, PagesThatFitGetNoScrollButtons) {
  const TabLayout l = layout_tab({10, 30}, {200, 120}, header_metrics(false), {40, 50});
  // A column is its caption width plus the border on both sides: 40 + 2 * 4 = 48 and 50 + 2 * 4 =
  // 58, together 106 of the 200 available.
  EXPECT_EQ(l.column_widths, (std::vector<std::int32_t>{48, 58}));
  EXPECT_EQ(l.button_size, (Point{0, 20}));
  EXPECT_EQ(l.grid_position, (Point{10, 30}));
  EXPECT_EQ(l.grid_size, (Point{200, 20}));
  EXPECT_EQ(l.page_position, (Point{10, 50}));
  EXPECT_EQ(l.page_size, (Point{200, 100}));
}

TEST(TabLayout, OverflowingHeadersMakeRoomForButtonsBesideTheGrid) {
  // Tab away from the form's left edge: the buttons stay at the right end of its own header row.
  const TabLayout l = layout_tab({10, 30}, {200, 120}, header_metrics(false), {70, 70, 70});
  EXPECT_EQ(l.button_size, (Point{16, 20}));
  // Three columns of 78 need 234, more than 200, so two buttons of 16 leave the grid 200 - 32 =
  // 168.
  EXPECT_EQ(l.grid_size, (Point{168, 20}));
  EXPECT_EQ(l.scroll_left_position, (Point{10 + 200 - 32, 30}));
  EXPECT_EQ(l.scroll_right_position, (Point{10 + 200 - 16, 30}));
  EXPECT_EQ(l.grid_position.x + l.grid_size.x, l.scroll_left_position.x);
}

TEST(TabLayout, TotalEqualToTheWidthStillFits) {
  // Both columns are 58, so the total is exactly 116; one unit less of width would bring the
  // buttons.
  const TabLayout l = layout_tab({0, 0}, {116, 60}, header_metrics(false), {50, 50});
  EXPECT_EQ(l.button_size.x, 0);
  EXPECT_EQ(l.grid_size.x, 116);
}

TEST(TabLayout, BottomOrientationPutsTheHeaderRowUnderThePages) {
  const TabLayout l = layout_tab({10, 30}, {200, 120}, header_metrics(true), {70, 70, 70});
  EXPECT_EQ(l.page_position, (Point{10, 30}));
  EXPECT_EQ(l.page_size, (Point{200, 100}));
  EXPECT_EQ(l.grid_position, (Point{10, 130}));
  EXPECT_EQ(l.scroll_right_position.y, 130);
}

TEST(TabLayout, WithoutHeaderRowPagesFillTheTab) {
  TabMetrics m = header_metrics(false);
  m.header = false;
  // A 500-wide caption would overflow, but with the header off no column is measured at all.
  const TabLayout l = layout_tab({10, 30}, {200, 120}, m, {500});
  EXPECT_EQ(l.page_position, (Point{10, 30}));
  EXPECT_EQ(l.page_size, (Point{200, 120}));
  EXPECT_TRUE(l.column_widths.empty());
}

TEST(TabLayout, TooSmallTabsGiveEmptyRatherThanNegativeSizes) {
  const TabLayout l = layout_tab({0, 0}, {20, 10}, header_metrics(false), {70});
  // 20 - 32 and 10 - 20 are held at 0, yet the grid keeps its height of 20 in a tab only 10 high.
  EXPECT_EQ(l.grid_size, (Point{0, 20}));
  EXPECT_EQ(l.page_size, (Point{20, 0}));
}

TEST(TabLayout, ScrollButtonsMoveByHalfTheGridWidth) {
  EXPECT_EQ(tab_scroll_position(0, 168, true), 84);
  EXPECT_EQ(tab_scroll_position(84, 168, false), 0);
  // Half of an odd width rounds down: 10 + 51 / 2 = 10 + 25 = 35.
  EXPECT_EQ(tab_scroll_position(10, 51, true), 35);
}

TEST(DropdownPlacement, BelowUnlessItRunsPastTheFormAndFitsAbove) {
  struct Case {
    const char* name;
    Point box_position;
    Point dropdown_size;
    DropdownPlacement expected;
  };
  const Point box_size{100, 20};
  const int form_height = 300;
  // A list width of 0 takes the box's 100. At y 161 the list would end at 161 + 20 + 120 = 301,
  // past 300, so it opens at 161 - 120 = 41.
  const std::vector<Case> cases = {
      {"room below", {5, 50}, {0, 120}, {{5, 70}, {100, 120}}},
      {"exactly to the bottom stays below", {5, 160}, {0, 120}, {{5, 180}, {100, 120}}},
      {"past the bottom goes above", {5, 161}, {0, 120}, {{5, 41}, {100, 120}}},
      {"no room above either: below", {5, 120}, {80, 200}, {{5, 140}, {80, 200}}},
      {"top edge at exactly 0 is no room", {5, 160}, {0, 160}, {{5, 180}, {100, 160}}},
      {"own width kept", {5, 250}, {150, 120}, {{5, 130}, {150, 120}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_dropdown(c.box_position, box_size, c.dropdown_size, form_height), c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace skinner
