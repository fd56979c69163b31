/*
 * Checks the arithmetic on integer points and the parsing of point texts. Scaled values are cut
 * toward zero and held within the int range, and a text without two numbers gives no result.
 */
#include "ui/Point.h"

#include <gtest/gtest.h>

#include <climits>

using namespace skinner;

TEST(PointOps, DivideScaleTruncateTowardZero) {
  EXPECT_EQ(point_divide(Point{7, -7}, 2.0), (Point{3, -3}));
  // The reciprocal is what is multiplied, so 49 / 49 comes out just below 1 and truncates to 0.
  EXPECT_EQ(point_divide(Point{49, -49}, 49.0), (Point{0, 0}));
  Point p{5, -5};
  point_divide_in_place(p, 2.0);
  EXPECT_EQ(p, (Point{2, -2}));
  Point q{7, -3};
  point_scale(q, 1.5);
  // 10.5 becomes 10 and -4.5 becomes -4, not -5.
  EXPECT_EQ(q, (Point{10, -4}));
  Point huge{INT_MAX, INT_MIN};
  point_scale(huge, 4.0);
  EXPECT_EQ(huge, (Point{INT_MAX, INT_MIN}));
  EXPECT_EQ(point_divide(Point{3, 0}, 0.0), (Point{INT_MAX, 0}));  // 0 * infinity is NaN: 0
}

TEST(PointOps, AbsMinMax) {
  EXPECT_EQ(point_abs(Point{-3, 4}), (Point{3, 4}));
  // The positive counterpart of INT_MIN does not fit an int, so the largest int is given.
  EXPECT_EQ(point_abs(Point{INT_MIN, 0}), (Point{INT_MAX, 0}));
  EXPECT_EQ(point_max(Point{1, 9}, Point{5, 2}), (Point{5, 9}));
  EXPECT_EQ(point_min(Point{1, 9}, Point{5, 2}), (Point{1, 2}));
}

TEST(PointOps, ParsePoint) {
  struct Case { const wchar_t* text; bool ok; Point p; std::size_t end; } cases[] = {
      {L"10,20", true, {10, 20}, 5},
      {L"10 20", true, {10, 20}, 5},
      {L"  -3\t+4x rest", true, {-3, 4}, 8},  // the 'x' after the digits is the separator
      {L"1,2,3", true, {1, 2}, 4},
      {L"10", false, {}, 0},
      {L"a,1", false, {}, 0},
      {L"1,-", false, {}, 0},
      {L"", false, {}, 0},
      {L"99999999999,-99999999999", true, {INT_MAX, INT_MIN}, 24},
  };
  for (const auto& c : cases) {
    const auto r = parse_point(c.text);
    ASSERT_EQ(r.has_value(), c.ok);
    if (!r) continue;
    EXPECT_EQ(r->point, c.p);
    // The end lies behind one separator after the second number, if there is one: 4 for 1,2,3 but
    // 5, the text's length, for 10,20.
    EXPECT_EQ(r->end, c.end);
  }
}
