// Trip and point selection and the point window: which hints reach the views, in which order, and
// where the window lands.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Document.h"
#include "document/TripSelection.h"
#include "platform/text/Text.h"
#include "tests/document/RecordingView.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A document as small as the selection needs: the trips, the selection, and an update that tells
// the views.
class TestDocument : public liba::Document<TestDocument, Hint> {
 public:
  void update(const Hint& hint) { notify_views(hint); }
  document::Statistics trips;
  document::TripSelection selection{trips, [this](const Hint& hint) { update(hint); }};
};

using RecordingView = montaro::testing::RecordingView<TestDocument>;

class TripSelectionTest : public ::testing::Test {
 protected:
  // A trip of `points` stored points.
  Statistic& add_trip(int points) {
    const fs::path file = dir / ("trip" + std::to_string(doc.trips.size()) + ".stat");
    doc.trips.push_back(std::make_unique<Statistic>(platform::text::from_utf8(file.string()), settings));
    Statistic& trip = *doc.trips.back();
    append_points(trip, points);
    return trip;
  }
  // Points a little apart, as a moving receiver gives them.
  void append_points(Statistic& trip, int points) {
    GPSPoint p;
    const int first = trip.record_count();
    for (int i = 0; i < points; ++i) {
      p.latitude = 46 + (first + i) * 1e-4;
      p.longitude = 8;
      EXPECT_TRUE(trip.track().append_fix(POSITION, p));
    }
  }
  // What the views were told since the last call, for view "a" only.
  std::vector<std::string> told() {
    std::vector<std::string> out;
    for (const std::string& line : log) {
      if (line.rfind("a:", 0) == 0) out.push_back(line.substr(2));
    }
    log.clear();
    return out;
  }
  std::pair<int, int> window() const { return {sel().window_first(), sel().window_last()}; }
  const document::TripSelection& sel() const { return doc.selection; }
  document::TripSelection& sel() { return doc.selection; }

  montaro::testing::TempDir dir;
  document::FixedTripSettings settings;
  TestDocument doc;
  std::vector<std::string> log;
  RecordingView a{"a", log};
};

TEST_F(TripSelectionTest, HintsReachEveryViewInRegistrationOrder) {
  RecordingView b{"b", log};
  add_trip(10);
  {
    RecordingView c{"c", log};
    sel().select_statistic(0);
  }
  sel().select_point(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:WTP", "b:WTP", "c:WTP", "a:P", "b:P"}));
}

TEST_F(TripSelectionTest, StartsWithoutTripAndSelectingATripFollowsItsNewestPoint) {
  EXPECT_EQ(sel().current_statistic(), nullptr);
  EXPECT_EQ(sel().current_point(), -1);
  EXPECT_EQ(window(), std::make_pair(0, 1));
  add_trip(0);
  add_trip(250);
  sel().select_statistic(1);
  EXPECT_EQ(told(), (std::vector<std::string>{"WTP"}));
  EXPECT_EQ(sel().current_statistic(), doc.trips[1].get());
  EXPECT_EQ(sel().current_point(), 249);
  EXPECT_EQ(window(), std::make_pair(0, 350));
  sel().select_statistic(1);  // the same trip again: nobody is told
  EXPECT_TRUE(told().empty());

  sel().select_statistic(0);
  EXPECT_EQ(sel().current_point(), -1);  // an empty track has no newest point
  EXPECT_EQ(window(), std::make_pair(0, 100));

  // An index that names no trip: no current trip, window [0, 1).
  sel().select_statistic(7);
  EXPECT_EQ(told(), (std::vector<std::string>{"WTP", "WTP"}));
  EXPECT_EQ(sel().current_statistic_index(), -1);
  EXPECT_EQ(window(), std::make_pair(0, 1));
  add_trip(5);
  add_trip(5);
  add_trip(5);
  add_trip(5);
  add_trip(5);
  add_trip(5);
  EXPECT_EQ(sel().current_statistic(), nullptr);  // a trip appended at that index is not current
}

TEST_F(TripSelectionTest, RecentreKeepsTheNewestPointInsideWhileFollowing) {
  Statistic& trip = add_trip(250);
  sel().select_statistic(0);
  told();
  append_points(trip, 100);  // newest index 349, still inside [0, 350)
  sel().recentre();
  EXPECT_EQ(window(), std::make_pair(0, 350));
  EXPECT_EQ(told(), (std::vector<std::string>{"-"}));  // views are told even when nothing moved
  append_points(trip, 1);    // N = 351, newest index 350
  sel().recentre();
  EXPECT_EQ(window(), std::make_pair(101, 451));
  EXPECT_EQ(told(), (std::vector<std::string>{"W"}));
}

TEST_F(TripSelectionTest, SelectingAPointMovesTheWindowOnlyWhenItIsOutside) {
  add_trip(700);  // windows up to 800 wide
  struct Case {
    int centre;  // the window before: [centre - 50, centre + 50)
    int point;
    std::pair<int, int> after;
    const char* hint;
  } cases[] = {
      {50, 0, {0, 100}, "P"},          // first 0 holds its own first point
      {150, 100, {50, 150}, "WP"},     // a point on a first above 0 is outside
      {150, 101, {100, 200}, "P"},
      {150, 199, {100, 200}, "P"},
      {150, 200, {150, 250}, "WP"},    // last is outside
      {150, 5000, {649, 749}, "WP"},   // brought onto the track: 699
      {150, -7, {649, 749}, "WP"},     // below -1 means follow: the newest point, 699
  };
  for (const Case& c : cases) {
    sel().select_statistic(-1);
    sel().select_statistic(0);  // [0, 800)
    sel().select_point(c.centre);
    for (int i = 0; i < 3; ++i) sel().zoom_in();  // 400, 200, 100 wide around the centre
    ASSERT_EQ(window(), std::make_pair(c.centre - 50, c.centre + 50)) << c.point;
    told();
    sel().select_point(c.point);
    EXPECT_EQ(window(), c.after) << c.point;
    EXPECT_EQ(told(), (std::vector<std::string>{c.hint})) << c.point;
  }
  sel().select_point(-1);  // the selected point again: nobody is told
  EXPECT_TRUE(told().empty());
}

TEST_F(TripSelectionTest, FollowSwitchesBetweenTheNewestPointAndAPinnedOne) {
  Statistic& trip = add_trip(20);
  sel().set_follow(false);  // without a trip: nothing
  EXPECT_TRUE(told().empty());
  sel().select_statistic(0);
  told();
  sel().set_follow(true);   // already following
  EXPECT_TRUE(told().empty());
  sel().set_follow(false);
  EXPECT_EQ(sel().selected_point(), 19);
  EXPECT_EQ(told(), (std::vector<std::string>{"P"}));
  append_points(trip, 5);
  EXPECT_EQ(sel().current_point(), 19);  // pinned
  sel().set_follow(false);
  EXPECT_TRUE(told().empty());
  sel().set_follow(true);
  EXPECT_EQ(sel().current_point(), 24);
  EXPECT_EQ(told(), (std::vector<std::string>{"P"}));
}

TEST_F(TripSelectionTest, ZoomsHalveAndDoubleWithinBounds) {
  sel().zoom_in();  // without a trip: nothing
  sel().zoom_out();
  EXPECT_TRUE(told().empty());
  add_trip(100);
  sel().select_statistic(0);  // [0, 200)
  told();
  sel().zoom_out();  // capped at N + 100: unchanged, views told anyway
  EXPECT_EQ(window(), std::make_pair(0, 200));
  sel().zoom_in();   // 100 wide around the newest point 99
  EXPECT_EQ(window(), std::make_pair(49, 149));
  while (sel().window_last() - sel().window_first() > 1) sel().zoom_in();
  sel().zoom_in();   // width 1 stays 1
  EXPECT_EQ(window(), std::make_pair(99, 100));
  sel().zoom_out();
  EXPECT_EQ(window(), std::make_pair(98, 100));
  const std::vector<std::string> hints = told();
  ASSERT_FALSE(hints.empty());
  for (const std::string& h : hints) EXPECT_EQ(h, "W");
}

TEST_F(TripSelectionTest, TheWindowNeverStartsBelowZeroWhenTheTrackShrank) {
  add_trip(1000);
  sel().select_statistic(0);
  sel().select_point(850);
  sel().zoom_in();  // [550, 1100)
  ASSERT_EQ(window(), std::make_pair(550, 1100));
  // The trip at the current index now has 300 points (its track was cut on a reload).
  doc.trips[0] = std::make_unique<Statistic>(platform::text::from_utf8((dir / "short.stat").string()), settings);
  append_points(*doc.trips[0], 300);
  sel().select_point(299);
  EXPECT_EQ(window(), std::make_pair(0, 550));
  EXPECT_EQ(sel().current_point(), 299);
  sel().select_point(600);  // selected points stay on the track
  EXPECT_EQ(sel().current_point(), 299);
}

TEST_F(TripSelectionTest, DeletingATripKeepsTheCurrentOneCurrent) {
  for (int i = 0; i < 3; ++i) add_trip(10 * (i + 1));
  for (auto& trip : doc.trips) ASSERT_TRUE(trip->save());
  const std::wstring deleted = doc.trips[0]->file_name();
  Statistic* third = doc.trips[2].get();
  sel().select_statistic(2);
  sel().select_point(4);
  told();

  EXPECT_TRUE(sel().delete_statistic(0));
  EXPECT_FALSE(fs::exists(platform::text::to_utf8(deleted)));
  ASSERT_EQ(doc.trips.size(), 2u);
  EXPECT_EQ(sel().current_statistic(), third);
  EXPECT_EQ(sel().current_statistic_index(), 1);
  EXPECT_EQ(sel().selected_point(), -1);
  EXPECT_EQ(window(), std::make_pair(0, 130));
  EXPECT_EQ(told(), (std::vector<std::string>{"WTP", "WTP", "S"}));

  EXPECT_TRUE(sel().delete_statistic(5));  // names no trip: nothing
  EXPECT_TRUE(told().empty());
  EXPECT_TRUE(sel().delete_statistic(0));  // below the current one, which moves down again
  EXPECT_EQ(sel().current_statistic(), third);
  told();
  EXPECT_TRUE(sel().delete_statistic(0));  // the current trip itself
  EXPECT_EQ(sel().current_statistic(), nullptr);
  EXPECT_EQ(window(), std::make_pair(0, 1));
  EXPECT_EQ(told(), (std::vector<std::string>{"WTP", "S"}));
  EXPECT_TRUE(doc.trips.empty());
}

TEST_F(TripSelectionTest, ATripWhoseFileCannotBeDeletedStays) {
  add_trip(3);
  // Something that is no file and cannot be removed sits where the trip's file would be.
  const fs::path file = platform::text::to_utf8(doc.trips[0]->file_name());
  fs::create_directories(file / "inside");
  EXPECT_FALSE(sel().delete_statistic(0));
  EXPECT_EQ(doc.trips.size(), 1u);
  EXPECT_TRUE(told().empty());
}

}  // namespace
