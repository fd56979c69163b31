// The altitude and speed profile pages in the running program on every device kind, over a
// generated ski day: the title, the numbers of the value axis, the cursor on the current point,
// the arrow keys (one graph vertex per 0.1 s while held), Enter and "menuFollowTrack", zooming, a
// tap on the graph, the page without a trip, and a trip that records from a receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/StatsAltitude.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"
#include "tests/app/SkiDay.h"
#include "ui/Menu.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;

class ProfilePageTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  ProfilePageTest() : app(GetParam().config) {}

  void SetUp() override {
    ASSERT_TRUE(write_ski_day(app.folder() / "documents" / "My Montaro", "Ski day"));
    app.write_registry(L"COM0:", 9600);
    ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
    ASSERT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 1u);
    // The view entries show the trip of the trip list's selected row (the first one).
    show(L"menuAltitudeView");
    ASSERT_NE(app.ui([] { return Document::instance()->current_statistic(); }), nullptr);
  }
  void TearDown() override {
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }

  void show(const wchar_t* command) {
    app.command(command);
    app.advance(100);
  }
  app::StatsAltitude& page() {
    return *dynamic_cast<app::StatsAltitude*>(app.main_form()->current_page());
  }
  std::wstring text(const wchar_t* name) {
    return app.ui([&] {
      auto* frame = dynamic_cast<skinner::ControlFrame*>(AppDriver::find_in(page().inner(), name));
      return frame ? frame->text() : std::wstring(L"<missing>");
    });
  }
  std::int32_t current() { return app.ui([] { return Document::instance()->current_point(); }); }
  std::int32_t selected() { return app.ui([] { return Document::instance()->selected_point(); }); }
  std::int32_t stored_points() {
    return app.ui([] { return Document::instance()->current_statistic()->track().level_count(0); });
  }
  std::pair<std::int32_t, std::int32_t> window() {
    return app.ui([] { return std::pair{Document::instance()->window_first(), Document::instance()->window_last()}; });
  }
  std::pair<double, double> range() {
    return app.ui([&] {
      auto* bar = dynamic_cast<app::ControlRange*>(page().inner().find_control(L"Range"));
      return std::pair{bar->low(), bar->high()};
    });
  }
  void hold(unsigned vk) {
    app.ui([&] { app.driver().key_down(vk); });
    app.ui([] {});
  }
  void release(unsigned vk) {
    app.ui([&] { app.driver().key_up(vk); });
    app.ui([] {});
  }
  // Where graph point i stands on the screen.
  gfx::Point on_screen(skinner::Point p) {
    return app.ui([&] {
      const skinner::Point in_form = p + page().graph().owner().position();
      return pw::client_to_screen(app.main_form()->window(), gfx::Point{in_form.x, in_form.y});
    });
  }
  // The screen position of the graph point whose level-0 index is `index`.
  skinner::Point graph_position(std::int32_t index) {
    return app.ui([&] {
      const auto& points = page().graph().points();
      for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].vertex.index == index) return page().graph().screen_position(i);
      ADD_FAILURE() << "no graph point " << index;
      return skinner::Point{};
    });
  }
  // Whether the screen pixel is the cursor's accent red.
  bool accent(skinner::Point p) {
    const gfx::Point at = on_screen(p);
    return app.ui([&] {
      const gfx::Pixel px = app.driver().screen().get(at.x, at.y);
      return gfx::pixel_r(px) > 150 && gfx::pixel_g(px) < 80 && gfx::pixel_b(px) < 80;
    });
  }

  AppDriver app;
};

TEST_P(ProfilePageTest, TheTitleAndTheAxisNumbersFollowTheModeAndTheTrip) {
  for (const wchar_t* view : {L"menuAltitudeView", L"menuSpeedView"}) {
    SCOPED_TRACE(platform::text::to_utf8(view));
    show(view);
    const bool speed = app.ui([&] { return page().speed_mode(); });
    EXPECT_EQ(speed, std::wstring(view) == L"menuSpeedView");
    const std::wstring title = speed ? L"Speed" : L"Altitude";
    EXPECT_EQ(text(L"ViewTitle"), title + L" - Ski day");
    EXPECT_EQ(text(L"frmUnits"), speed ? L"km/h" : L"m");
    const auto [lower, upper] = app.ui([&] { return std::pair{page().graph().lower_bound(), page().graph().upper_bound()}; });
    EXPECT_LT(lower, upper);
    const auto shown = [&](double v) {
      return app.ui([&] {
        const Document& d = *Document::instance();
        return speed ? d.format_speed(v, 1) : d.format_short_distance(v, 1);
      });
    };
    EXPECT_EQ(text(L"frmScaleMin"), shown(lower));
    EXPECT_EQ(text(L"frmScaleMax"), shown(upper));
    EXPECT_EQ(text(L"frmScaleAverage"), shown((lower + upper) / 2));
    // The day has its stops: the speed axis starts at 0, its middle number is half the top one.
    if (speed) {
      EXPECT_EQ(lower, 0.0);
      EXPECT_EQ(text(L"frmScaleMin"), L"0.0");
    }
    // The information panel describes the newest point.
    const std::int32_t newest = stored_points() - 1;
    EXPECT_EQ(current(), newest);
    const GPSPoint point = app.ui([&] {
      GPSPoint p;
      EXPECT_TRUE(Document::instance()->current_statistic()->track().read_point(newest, p));
      return p;
    });
    EXPECT_EQ(text(L"frmSpeed"), app.ui([&] { return Document::instance()->format_speed(point.speed, 1); }));
    EXPECT_EQ(text(L"frmHeight"), app.ui([&] { return Document::instance()->format_short_distance(point.height, 1); }));
    EXPECT_NE(text(L"frmDate"), L"");
  }
}

TEST_P(ProfilePageTest, WithoutATripOnlyTheTitleAndTheWholeRangeShow) {
  // The trip goes: the list has no row to show.
  ASSERT_TRUE(app.ui([] { return Document::instance()->delete_statistic(0); }));
  for (const wchar_t* view : {L"menuAltitudeView", L"menuSpeedView"}) {
    SCOPED_TRACE(platform::text::to_utf8(view));
    show(view);
    EXPECT_EQ(text(L"ViewTitle"), std::wstring(view) == L"menuSpeedView" ? L"Speed" : L"Altitude");
    EXPECT_EQ(range(), (std::pair{0.0, 1.0}));
    EXPECT_EQ(app.ui([&] { return page().graph().track(); }), nullptr);
    for (const wchar_t* frame : {L"frmSpeed", L"frmSpeedUnits", L"frmHeight", L"frmHeightUnits", L"frmTime", L"frmDate"})
      EXPECT_EQ(text(frame), L"") << platform::text::to_utf8(frame);
    // The graph's rectangle is the page's ground alone.
    const skinner::Point top_left = app.ui([&] { return page().graph().position(); });
    const skinner::Point size = app.ui([&] { return page().graph().size(); });
    ASSERT_GT(size.x, 0);
    const gfx::Point origin = on_screen(top_left);
    const bool blank = app.ui([&] {
      const gfx::Surface& screen = app.driver().screen();
      for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
          if (screen.get(origin.x + x, origin.y + y) != screen.get(origin.x, origin.y)) return false;
      return true;
    });
    EXPECT_TRUE(blank);
  }
}

TEST_P(ProfilePageTest, HeldArrowKeysStepOneVertexATenthOfASecondAndTheFirstPressStopsFollowing) {
  const std::int32_t newest = stored_points() - 1;
  ASSERT_EQ(selected(), -1);
  ASSERT_EQ(current(), newest);
  const auto previous = [&](std::int32_t i) { return app.ui([&] { return page().graph().previous_point(i); }); };
  const auto next = [&](std::int32_t i) { return app.ui([&] { return page().graph().next_point(i); }); };

  // The press pins the newest point and steps at once to the vertex before it.
  std::int32_t expected = previous(newest);
  hold(pw::vk::left);
  EXPECT_NE(selected(), -1);
  EXPECT_EQ(current(), expected);
  for (int tick = 0; tick < 4; ++tick) {
    expected = previous(current());
    app.advance(100);
    EXPECT_EQ(current(), expected) << "tick " << tick;
  }
  release(pw::vk::left);
  const std::int32_t stopped = current();
  // The cursor's point picture stands where the keys took the current point.
  app.advance(100);
  EXPECT_TRUE(accent(graph_position(stopped)));
  const skinner::Point top = app.ui([&] { return page().graph().position(); });
  EXPECT_FALSE(accent(skinner::Point{graph_position(newest).x, top.y}));
  app.advance(500);
  EXPECT_EQ(current(), stopped);

  // Right and Up go forward, Down back, one vertex each.
  const struct {
    unsigned vk;
    bool forward;
  } keys[] = {{pw::vk::right, true}, {pw::vk::up, true}, {pw::vk::down, false}};
  for (const auto& k : keys) {
    expected = k.forward ? next(current()) : previous(current());
    hold(k.vk);
    EXPECT_EQ(current(), expected) << k.vk;
    release(k.vk);
  }
}

TEST_P(ProfilePageTest, EnterAndTheMenuEntryToggleFollowingAndTheMenuShowsIt) {
  const auto menu_head = [&] {
    const std::vector<std::wstring> entries = app.menu_entries(L"menuMenu");
    return std::vector<std::wstring>(entries.begin(), entries.begin() + std::min<std::size_t>(2, entries.size()));
  };
  const std::int32_t newest = stored_points() - 1;
  EXPECT_EQ(menu_head(), (std::vector<std::wstring>{L"menuFollowTrack*", L"-"}));
  app.key(pw::vk::enter);
  EXPECT_EQ(selected(), newest);  // pinned where it followed
  EXPECT_EQ(menu_head(), (std::vector<std::wstring>{L"menuFollowTrack", L"-"}));
  app.key(pw::vk::enter);
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(menu_head(), (std::vector<std::wstring>{L"menuFollowTrack*", L"-"}));
  app.command(L"menuFollowTrack");
  EXPECT_EQ(selected(), newest);
  app.command(L"menuFollowTrack");
  EXPECT_EQ(selected(), -1);
  // The speedometer page has no such entry.
  show(L"menuRideView");
  const std::vector<std::wstring> ride = app.menu_entries(L"menuMenu");
  EXPECT_EQ(std::count(ride.begin(), ride.end(), L"menuFollowTrack"), 0);
  EXPECT_EQ(std::count(ride.begin(), ride.end(), L"menuFollowTrack*"), 0);
  EXPECT_NE(std::find(ride.begin(), ride.end(), L"menuGPS"), ride.end());
}

TEST_P(ProfilePageTest, ZoomingChangesTheWindowAndTheRangeBarShowsIt) {
  const bool captions = app.ui([] { return !skinner::uses_toolbar_menu(); });
  for (const wchar_t* entry : {L"menuMinus", L"menuPlus"}) {
    const std::wstring caption = app.ui([&] {
      return dynamic_cast<skinner::MenuMainButton*>(page().inner().find_control(entry))->caption();
    });
    EXPECT_EQ(caption, !captions ? L"" : std::wstring(entry) == L"menuPlus" ? L"Zoom in" : L"Zoom out");
  }
  const double n = stored_points();
  const auto width = [&] { return window().second - window().first; };
  const auto range_is_window = [&] {
    const auto [first, last] = window();
    EXPECT_DOUBLE_EQ(range().first, std::clamp(first / n, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(range().second, std::clamp(last / n, 0.0, 1.0));
  };
  const std::int32_t start = width();
  range_is_window();
  app.command(L"menuPlus");
  EXPECT_LT(width(), start);
  EXPECT_LT(range().second - range().first, 1.0);
  range_is_window();
  const std::int32_t zoomed = width();
  app.command(L"menuMinus");
  EXPECT_GT(width(), zoomed);
  range_is_window();
  // The graph spans the new window: its first and last vertices lie inside it.
  const auto [first, last] = window();
  const auto ends = app.ui([&] {
    const auto& points = page().graph().points();
    return std::pair{points.front().vertex.index, points.back().vertex.index};
  });
  EXPECT_GE(ends.first, first);
  EXPECT_LT(ends.second, last);
}

TEST_P(ProfilePageTest, TheCursorFollowsTheNewestPointAndSplitsAtATappedPoint) {
  const skinner::Point top_left = app.ui([&] { return page().graph().position(); });
  const skinner::Point size = app.ui([&] { return page().graph().size(); });
  const auto column_is_accent = [&](std::int32_t x, std::int32_t from, std::int32_t to) {
    for (std::int32_t y = from; y < to; ++y)
      if (!accent(skinner::Point{x, y})) return false;
    return true;
  };
  // Following: a full-height line at the newest point.
  const skinner::Point newest = graph_position(stored_points() - 1);
  EXPECT_TRUE(column_is_accent(newest.x, top_left.y, top_left.y + size.y));

  // A tap picks the point under it: the first vertex at or right of the tap.
  const std::int32_t x = top_left.x + size.x / 3;
  const std::int32_t picked = app.ui([&] { return page().graph().point_at(x); });
  const gfx::Point tap = on_screen(skinner::Point{x, top_left.y + size.y / 2});
  app.ui([&] { app.driver().tap(tap); });
  app.advance(100);
  EXPECT_EQ(selected(), picked);
  EXPECT_EQ(current(), picked);
  const skinner::Point at = graph_position(picked);
  EXPECT_GE(at.x, x);
  // The line stands above and below the point picture; the picture's light ring splits it.
  EXPECT_TRUE(accent(at));
  EXPECT_FALSE(accent(skinner::Point{at.x, at.y - 3}));
  const std::int32_t above = at.y - 5, below = at.y + 5;
  if (above > top_left.y) {
    EXPECT_TRUE(column_is_accent(at.x, top_left.y, above));
  }
  if (below < top_left.y + size.y) {
    EXPECT_TRUE(column_is_accent(at.x, below, top_left.y + size.y));
  }
  // The old cursor is gone.
  if (newest.x != at.x) {
    EXPECT_FALSE(column_is_accent(newest.x, top_left.y, top_left.y + size.y));
  }

  // A tap right of the last vertex picks the last vertex.
  const gfx::Point end = on_screen(skinner::Point{top_left.x + size.x - 1, top_left.y + size.y / 2});
  app.ui([&] { app.driver().tap(end); });
  app.advance(100);
  EXPECT_EQ(selected(), app.ui([&] { return page().graph().points().back().vertex.index; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, ProfilePageTest, every_device_kind(), app_device_name);

// A trip that records from a receiver: the graph grows with the stored fixes and the cursor stays
// on the newest one while following, on the pinned one after Enter.
class ProfileRecordingTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  ProfileRecordingTest() : app(GetParam().config) {}

  AppDriver app;
  std::unique_ptr<FakeReceiver> receiver;
};

TEST_P(ProfileRecordingTest, TheCursorStaysOnTheNewestStoredPointWhileFollowing) {
  app.write_registry(L"COM0:", 9600);
  receiver = std::make_unique<FakeReceiver>(L"COM0:", 9600);
  receiver->set_stride(100);
  receiver->set_speed_knots(36);
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  Statistic* trip = app.ui([&] {
    const std::filesystem::path folder = app.folder() / "documents" / "My Montaro";
    std::filesystem::create_directories(folder);
    Document& document = *Document::instance();
    document.statistics().push_back(std::make_unique<Statistic>(
        ProgramFolder::wide(folder / "Ride.stat"), document.trip_settings()));
    Statistic* made = document.statistics().back().get();
    made->resume();
    document.update(Hint{false, true});
    return made;
  });
  app.command(L"menuAltitudeView");
  auto* page = app.ui([&] { return dynamic_cast<app::StatsAltitude*>(app.main_form()->current_page()); });
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(app.ui([&] { return page->graph().track(); }), &trip->track());

  const auto stored = [&] { return app.ui([&] { return trip->track().level_count(0); }); };
  // The cursor's column: the accent line across the graph's top row.
  const auto cursor_x = [&] {
    return app.ui([&] {
      const skinner::Point at = page->graph().position() + page->graph().owner().position();
      const gfx::Point origin = pw::client_to_screen(app.main_form()->window(), gfx::Point{at.x, at.y});
      const gfx::Surface& screen = app.driver().screen();
      for (int x = 0; x < page->graph().size().x; ++x) {
        const gfx::Pixel px = screen.get(origin.x + x, origin.y);
        if (gfx::pixel_r(px) > 150 && gfx::pixel_g(px) < 80 && gfx::pixel_b(px) < 80) return at.x + x;
      }
      return -1;
    });
  };
  const auto newest_x = [&] {
    return app.ui([&] {
      const auto& points = page->graph().points();
      return points.empty() ? -2 : page->graph().screen_position(points.size() - 1).x;
    });
  };
  ASSERT_TRUE(app.wait_advancing([&] { return trip->track().level_count(0) >= 4; }));
  app.advance(100);
  const std::int32_t early = cursor_x();
  EXPECT_EQ(early, newest_x());
  ASSERT_TRUE(app.wait_advancing([&] { return trip->track().level_count(0) >= 12; }));
  app.advance(100);
  EXPECT_EQ(app.ui([] { return Document::instance()->current_point(); }), stored() - 1);
  const std::int32_t later = cursor_x();
  EXPECT_EQ(later, newest_x());
  EXPECT_GT(later, early);

  // Pinned: the graph goes on growing, the cursor stays.
  app.key(pw::vk::enter);
  const std::int32_t pinned = app.ui([] { return Document::instance()->selected_point(); });
  EXPECT_EQ(pinned, stored() - 1);
  const std::int32_t count = stored();
  ASSERT_TRUE(app.wait_advancing([&] { return trip->track().level_count(0) >= count + 4; }));
  app.advance(100);
  EXPECT_EQ(app.ui([] { return Document::instance()->current_point(); }), pinned);
  EXPECT_EQ(cursor_x(), later);
  EXPECT_GT(newest_x(), later);

  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, ProfileRecordingTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
