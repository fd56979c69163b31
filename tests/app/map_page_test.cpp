// The map page in the running program on every device kind: a trip shown at a fitting scale with
// its cursor turned to the course, following and staying, dragging and taps, Enter, held arrow
// keys, the zoom steps, the start position read and written, and the values page's jump to a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/StatisticGrid.h"
#include "app/StatsList.h"
#include "app/StatsTrack.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "document/ValueText.h"
#include "maps/MapOverlays.h"
#include "tests/app/AppDriver.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;
constexpr double pi = 3.14159265358979323846;

// The cursor's fill (the palette's accent, a red), also where its edges blend into the ground.
bool is_cursor(platform::gfx::Pixel p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 140 && g < 150 && b < 150 && r - g > 60;
}

class MapPageTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  MapPageTest() : app(GetParam().config) {}

  void start() {
    app.write_registry(L"COM0:", 9600);
    app.start_to_main_form();
  }
  void exit() {
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }
  // Replaces a value of the settings file before the start.
  void store_setting(const std::string& name, const std::string& value) {
    const fs::path file = app.folder() / "settings.ini";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    const std::string replaced =
        std::regex_replace(text.str(), std::regex("<" + name + " value=\"[^\"]*\"\\s*/>"), "<" + name + " value=\"" + value + "\"/>");
    ASSERT_NE(replaced, text.str()) << name;
    std::ofstream(file, std::ios::trunc) << replaced;
  }
  std::string stored_setting(const std::string& name) {
    std::ifstream in(app.folder() / "settings.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    if (!std::regex_search(s, m, std::regex("<" + name + " value=\"([^\"]*)\"\\s*/>"))) return "";
    return m[1];
  }

  // A trip in the documents folder whose track walks `n` points from (7.0, 46.0) with steps of
  // (dlon, dlat) degrees and the given course; it becomes the current trip when `current`.
  void add_trip(const std::string& name, int n, double dlon, double dlat, double course, bool current = true) {
    app.ui([&] {
      const fs::path folder = app.folder() / "documents" / "My Montaro";
      fs::create_directories(folder);
      Document& document = *Document::instance();
      document.statistics().push_back(
          std::make_unique<Statistic>(ProgramFolder::wide(folder / (name + ".stat")), document.trip_settings()));
      Statistic* trip = document.statistics().back().get();
      trip->resume();
      for (int i = 0; i < n; ++i) {
        GPSPoint p;
        p.longitude = 7.0 + i * dlon;
        p.latitude = 46.0 + i * dlat;
        p.height = 1500 + i;
        p.speed = 4;
        p.course = course;
        trip->process_point(POSITION, p, liba::DateTime());
      }
      trip->pause();
      Hint found;
      found.statistics = true;
      document.update(found);
      if (!current) return;
      // Chosen in the trip list, as the map's view entry takes it, and made current.
      const auto row = static_cast<std::int32_t>(document.statistics().size() - 1);
      app.main_form()->stats_list().trip_list().set_selected(row);
      document.select_statistic(row);
    });
  }
  // Starts the program with such a trip current and shows the map page.
  void open_trip(const std::string& name, int n, double dlon, double dlat, double course) {
    start();
    add_trip(name, n, dlon, dlat, course);
    app.command(L"menuTrackView");
  }
  // A fix of the receiver, processed as the main form's timer does it.
  void fix(double lon, double lat) {
    app.ui([&] {
      Document::instance()->current_statistic()->resume();
      GPSPoint p;
      p.longitude = lon;
      p.latitude = lat;
      p.speed = 4;
      app.main_form()->process_fix(p, POSITION);
    });
  }

  struct Centre {
    double lon, lat, scale;
  };
  Centre centre() {
    return app.ui([this] {
      auto& f = app.main_form()->stats_track().transformation();
      return Centre{f.longitude(), f.latitude(), f.scale()};
    });
  }
  bool is_free() {
    return app.ui([this] { return app.main_form()->stats_track().is_free(); });
  }
  std::int32_t selected() {
    return app.ui([] { return Document::instance()->selected_point(); });
  }
  // A track point's pixel on the emulated screen, and whether it lies inside the map widget.
  struct Pixel {
    platform::gfx::Point at;
    bool inside = false;
  };
  Pixel pixel_of_point(std::int32_t index) {
    return app.ui([&] {
      app::StatsTrack& p = app.main_form()->stats_track();
      GPSPoint point;
      Pixel out;
      if (!Document::instance()->current_statistic()->track().read_point(index, point)) return out;
      const auto at = p.transformation().project(point.longitude, point.latitude);
      const skinner::Point size = p.map().size();
      out.inside = at.visible && at.x > 0 && at.y > 0 && at.x < size.x && at.y < size.y;
      const skinner::Point origin = p.map().position() + p.position();
      out.at = pw::client_to_screen(app.main_form()->window(), platform::gfx::Point{origin.x + at.x, origin.y + at.y});
      return out;
    });
  }
  // A pixel of the map widget on the screen, away from the test trips (which run west to east
  // through the middle): a fifth of the way from its top left corner.
  platform::gfx::Point map_corner() {
    return app.ui([&] {
      app::StatsTrack& p = app.main_form()->stats_track();
      const skinner::Point at = p.position() + p.map().position() + skinner::point_divide(p.map().size(), 5);
      return pw::client_to_screen(app.main_form()->window(), platform::gfx::Point{at.x, at.y});
    });
  }
  // The text of a frame of the page: the title, or one of its information panel.
  std::wstring info(const wchar_t* name) {
    return app.ui([&] {
      auto* frame = dynamic_cast<skinner::ControlFrame*>(
          AppDriver::find_in(*app.main_form()->stats_track().get_container(), name));
      return frame ? frame->text() : std::wstring(L"(none)");
    });
  }
  skinner::Point map_size() {
    return app.ui([this] { return app.main_form()->stats_track().map().size(); });
  }
  void drag(platform::gfx::Point from, int dx, int dy) {
    app.ui([&] { app.driver().pointer_down(from); });
    app.ui([&] { app.driver().pointer_move(platform::gfx::Point{from.x + dx / 2, from.y + dy / 2}); });
    app.ui([&] { app.driver().pointer_move(platform::gfx::Point{from.x + dx, from.y + dy}); });
    app.ui([&] { app.driver().pointer_up(platform::gfx::Point{from.x + dx, from.y + dy}); });
    app.ui([] {});
  }

  AppDriver app;
};

TEST_P(MapPageTest, TheTripShowsWholeAtAFittingScaleWithTheCursorAlongTheCourse) {
  start();
  // About 2.3 km east and 1.1 km north, heading east.
  add_trip("Ride", 60, 0.0005, 0.00017, pi / 2);
  app.command(L"menuTrackView");
  EXPECT_TRUE(app.ui([this] { return app.main_form()->current_page() == &app.main_form()->stats_track(); }));
  EXPECT_EQ(info(L"ViewTitle"),
            app.ui([] { return Document::instance()->translator().translate_text(L"TrackViewTitle"); }) + L" - Ride");
  const auto box = app.ui([] {
    GPSPoint c;
    double radius = -1;
    EXPECT_TRUE(Document::instance()->current_statistic()->track().bounding_box(c, radius, 500));
    return std::pair<GPSPoint, double>(c, radius);
  });
  const Centre shown = centre();
  EXPECT_DOUBLE_EQ(shown.lon, box.first.longitude);
  EXPECT_DOUBLE_EQ(shown.lat, box.first.latitude);
  EXPECT_EQ(shown.scale, skinner::next_scale_step(box.second * 2.0 / std::min(map_size().x, map_size().y)));
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(pixel_of_point(i).inside) << "point " << i;
  // The trip's line is drawn, and the cursor on its last point points along the course (east):
  // the arrowhead's narrow tip lies ahead of the point, its wide back behind it. One step out, so
  // that the cursor lies inside the map.
  app.command(L"menuMinus");
  app.ui([] {});
  const Pixel last = pixel_of_point(59);
  int ahead = 0, behind = 0, north = 0, south = 0;
  app.ui([&] {
    const auto& screen = app.driver().screen();
    for (int dy = -10; dy <= 10; ++dy)
      for (int dx = -10; dx <= 10; ++dx) {
        if (!is_cursor(screen.get(last.at.x + dx, last.at.y + dy))) continue;
        (dx > 0 ? ahead : dx < 0 ? behind : ahead) += dx != 0;
        (dy < 0 ? north : dy > 0 ? south : north) += dy != 0;
      }
  });
  EXPECT_GT(ahead + behind, 20) << "the cursor is drawn";
  EXPECT_LT(ahead * 3, behind * 2) << "tip ahead, back behind: " << ahead << " " << behind;
  EXPECT_LE(std::abs(north - south), 3) << "symmetric about the course";
  // The line: pixels in the track colour over many columns (zoomed out one step, the trip spans
  // about a quarter of the map's shorter side).
  const int line_columns = app.ui([&] {
    app::StatsTrack& p = app.main_form()->stats_track();
    const skinner::Point at = p.position() + p.map().position();
    const platform::gfx::Point origin = pw::client_to_screen(app.main_form()->window(), platform::gfx::Point{at.x, at.y});
    const auto& screen = app.driver().screen();
    int columns = 0;
    for (int x = 0; x < p.map().size().x; ++x)
      for (int y = 0; y < p.map().size().y; ++y)
        if ((screen.get(origin.x + x, origin.y + y) & 0xFFFFFF) == (platform::gfx::make_pixel(20, 89, 179) & 0xFFFFFF)) {
          ++columns;
          break;
        }
    return columns;
  });
  EXPECT_GE(line_columns, std::min(map_size().x, map_size().y) / 8);
  // menuView names the map page as the one shown.
  const auto entries = app.menu_entries(L"menuView");
  EXPECT_NE(std::find(entries.begin(), entries.end(), L"menuTrackView*"), entries.end());
  exit();
}

TEST_P(MapPageTest, FollowingRecentresOnlyWhenThePositionLeavesTheMap) {
  open_trip("Ride", 2, 0.0001, 0, 0);
  const Centre before = centre();
  // A fix a few pixels away stays where it is drawn.
  fix(7.0002, 46.0);
  EXPECT_EQ(centre().lon, before.lon);
  EXPECT_EQ(centre().lat, before.lat);
  // A fix beyond the right edge: the map centres on it.
  const double beyond = 7.0 + map_size().x * before.scale / (6400000.0 * std::cos(46.0 * pi / 180)) * 180 / pi;
  fix(beyond, 46.0);
  const std::int32_t newest = app.ui([] { return Document::instance()->current_point(); });
  GPSPoint stored = app.ui([&] {
    GPSPoint p;
    Document::instance()->current_statistic()->track().read_point(newest, p);
    return p;
  });
  EXPECT_DOUBLE_EQ(centre().lon, stored.longitude);
  EXPECT_DOUBLE_EQ(centre().lat, stored.latitude);
  EXPECT_FALSE(is_free());
  exit();
}

TEST_P(MapPageTest, ADragFreesTheMapAndATapOnTheTrackTiesItToThatPoint) {
  open_trip("Ride", 40, 0.0004, 0.0001, 0.3);
  const Centre before = centre();
  // The picture follows the stylus: dragged 40 px to the right, the map shows what lay west.
  EXPECT_NE(info(L"frmSpeed"), L"");
  drag(map_corner(), 40, 0);
  EXPECT_TRUE(is_free());
  // A free map describes no point.
  for (const wchar_t* name : {L"frmSpeed", L"frmSpeedUnits", L"frmHeight", L"frmHeightUnits", L"frmTime", L"frmDate"})
    EXPECT_EQ(info(name), L"") << platform::text::to_utf8(name);
  const Centre after = centre();
  EXPECT_LT(after.lon, before.lon);
  EXPECT_NEAR(after.lat, before.lat, 1e-4);
  // While free, new fixes no longer move the map, however far away they are.
  fix(7.2, 46.1);
  EXPECT_EQ(centre().lon, after.lon);
  EXPECT_TRUE(is_free());
  // A tap on a drawn segment end ties the map and selects that point.
  const std::int32_t index = app.ui([this] {
    const auto& segments = app.main_form()->stats_track().track_layer().segments();
    return segments[segments.size() / 2].to.index;
  });
  const Pixel at = pixel_of_point(index);
  ASSERT_TRUE(at.inside);
  app.ui([&] { app.driver().tap(at.at); });
  app.ui([] {});
  EXPECT_FALSE(is_free());
  EXPECT_EQ(selected(), index);
  EXPECT_NE(info(L"frmSpeed"), L"");
  exit();
}

// Enter, menuFollowTrack and menuStayOnTrack from each state of the map (tied or free; following
// the newest point or staying on a chosen one), with the entries' check marks before each event:
// a free map is tied again; Enter on a tied map switches between following and staying; an entry
// already checked frees the map, the other one switches to itself.
TEST_P(MapPageTest, EnterAndTheFollowAndStayEntriesTieFreeOrSwitch) {
  struct Case {
    const char* event;
    bool free, following;
    bool free_after, following_after;
  };
  const Case cases[] = {
      {"Enter", true, true, false, true},
      {"Enter", true, false, false, false},
      {"Enter", false, true, false, false},
      {"Enter", false, false, false, true},
      {"menuFollowTrack", true, false, false, true},
      {"menuFollowTrack", false, true, true, true},
      {"menuFollowTrack", false, false, false, true},
      {"menuStayOnTrack", true, true, false, false},
      {"menuStayOnTrack", false, true, false, false},
      {"menuStayOnTrack", false, false, true, false},
  };
  open_trip("Ride", 30, 0.0004, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + (c.free ? " free" : " tied") + (c.following ? " following" : " staying"));
    app.ui([&] { Document::instance()->set_follow(c.following); });
    if (is_free()) app.key(pw::vk::enter);
    if (c.free) drag(map_corner(), 10, 10);
    ASSERT_EQ(is_free(), c.free);
    ASSERT_EQ(selected() == -1, c.following);
    const auto entries = app.menu_entries(L"menuMenu");
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::wstring(L"menuFollowTrack") + (!c.free && c.following ? L"*" : L""));
    EXPECT_EQ(entries[1], std::wstring(L"menuStayOnTrack") + (!c.free && !c.following ? L"*" : L""));
    EXPECT_EQ(entries[2], L"-");
    if (std::string(c.event) == "Enter")
      app.key(pw::vk::enter);
    else
      app.command(platform::text::from_utf8(c.event));
    EXPECT_EQ(is_free(), c.free_after);
    EXPECT_EQ(selected() == -1, c.following_after);
  }
  exit();
}

// A held arrow key pans a free map by a quarter of the map's width or height at once and every
// 0.1 s until it is released; from a tied, following map it frees the map first.
TEST_P(MapPageTest, HeldArrowKeysPanAFreeMapAQuarterEveryTenthOfASecond) {
  struct Case {
    const char* name;
    unsigned vk;
    int qx, qy;  // the pan in quarters of the map's width and height
  };
  const Case cases[] = {
      {"left", pw::vk::left, -1, 0}, {"right", pw::vk::right, 1, 0}, {"up", pw::vk::up, 0, 1}, {"down", pw::vk::down, 0, -1}};
  open_trip("Ride", 30, 0.0004, 0, 0);
  const skinner::Point size = map_size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (is_free()) app.key(pw::vk::enter);
    ASSERT_EQ(selected(), -1);
    // The same pans on a projection of the same view.
    atlas::engine::Transformation model = app.ui([this] { return atlas::engine::Transformation(app.main_form()->stats_track().transformation()); });
    app.ui([&] { app.driver().key_down(c.vk); });
    app.ui([] {});
    EXPECT_TRUE(is_free());
    app.advance(500);
    app.ui([&] { app.driver().key_up(c.vk); });
    app.ui([] {});
    app.advance(500);  // released: no more pans
    for (int i = 0; i < 6; ++i) model.pan(c.qx * (size.x / 4), c.qy * (size.y / 4));
    EXPECT_NEAR(centre().lon, model.longitude(), 1e-9);
    EXPECT_NEAR(centre().lat, model.latitude(), 1e-9);
  }
  exit();
}

// With a chosen point, Left and Right step along the track's drawn points while held.
TEST_P(MapPageTest, HeldLeftAndRightStepAlongTheTrackFromAChosenPoint) {
  open_trip("Ride", 120, 0.0002, 0.00005, 0);
  const std::int32_t start_index = app.ui([this] {
    const auto& segments = app.main_form()->stats_track().track_layer().segments();
    return segments[segments.size() / 2].to.index;
  });
  app.ui([&] { Document::instance()->select_point(start_index); });
  for (const unsigned vk : {pw::vk::right, pw::vk::left}) {
    SCOPED_TRACE(vk == pw::vk::right ? "right" : "left");
    const std::int32_t from = selected();
    std::int32_t expected = from;
    app.ui([&] {
      const auto& layer = app.main_form()->stats_track().track_layer();
      for (int i = 0; i < 4; ++i)
        expected = vk == pw::vk::right ? layer.next_point_index(expected) : layer.previous_point_index(expected);
    });
    ASSERT_NE(expected, -1);
    app.ui([&] { app.driver().key_down(vk); });
    app.ui([] {});
    app.advance(300);
    app.ui([&] { app.driver().key_up(vk); });
    app.ui([] {});
    app.advance(300);
    EXPECT_EQ(selected(), expected);
    EXPECT_FALSE(is_free());
  }
  exit();
}

// menuPlus and menuMinus walk the scale steps from 20000 down to 1 m per pixel and back, and stop
// at the ends; the entries are toolbar buttons with pictures or soft-key entries with captions.
TEST_P(MapPageTest, ZoomStepsThroughTheScalesAndStopsAtTheEnds) {
  start();
  app.command(L"menuTrackView");
  const bool toolbar = app.ui([] { return skinner::uses_toolbar_menu(); });
  const auto caption = [&](const wchar_t* name) {
    return app.ui([&] {
      auto* entry = AppDriver::find_as<skinner::MenuMainButton>(L"Main", name);
      return entry ? entry->caption() : std::wstring(L"(none)");
    });
  };
  const auto translated = [&](const wchar_t* key) {
    return app.ui([&] { return app.main_form()->properties().translate_text(key); });
  };
  EXPECT_EQ(caption(L"menuMinus"), toolbar ? L"" : translated(L"menuZoomOut"));
  EXPECT_EQ(caption(L"menuPlus"), toolbar ? L"" : translated(L"menuZoomIn"));
  std::vector<double> in, out;
  for (int i = 0; i < 16; ++i) {
    app.command(L"menuPlus");
    in.push_back(centre().scale);
  }
  for (int i = 0; i < 16; ++i) {
    app.command(L"menuMinus");
    out.push_back(centre().scale);
  }
  const std::vector<double> steps(std::begin(skinner::scale_steps), std::end(skinner::scale_steps));
  std::vector<double> down(steps.rbegin(), steps.rend());
  down.push_back(1);
  down.push_back(1);
  std::vector<double> up(steps.begin() + 1, steps.end());
  while (up.size() < 16) up.push_back(20000);
  EXPECT_EQ(in, down);
  EXPECT_EQ(out, up);
  exit();
}

// A trip without points opens at the stored start position; a number that is no position (too
// large, beyond the poles or the date line) gives the default centre, text that is no number
// leaves that coordinate at 0.
TEST_P(MapPageTest, ATripWithoutPointsOpensAtTheStoredStartPosition) {
  struct Case {
    const char* lon;
    const char* lat;
    double want_lon, want_lat;
  };
  const Case cases[] = {
      {"11.654321", "47.123456", 11.654321, 47.123456},
      {"-122.5", "-33.25", -122.5, -33.25},
      {"abc", "47", 0, 47},
      {"nan", "47", 0, 47},
      {"1e400", "47", 83, 55},
      {"11", "95", 83, 55},
      {"181", "47", 83, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lon) + " " + c.lat);
    store_setting("StartPositionLongitude", c.lon);
    store_setting("StartPositionLatitude", c.lat);
    start();
    add_trip(std::string("Empty") + c.lon, 0, 0, 0, 0);
    app.command(L"menuTrackView");
    EXPECT_DOUBLE_EQ(centre().lon, c.want_lon);
    EXPECT_DOUBLE_EQ(centre().lat, c.want_lat);
    EXPECT_TRUE(std::isfinite(centre().scale));
    exit();
  }
}

// At shut-down the map centre goes into the two settings with six decimals, and the next start
// shows a trip without points there.
TEST_P(MapPageTest, ShutDownStoresTheMapCentreForTheNextStart) {
  open_trip("Ride", 30, 0.0004, 0.0001, 0);
  drag(map_corner(), -37, 23);
  const Centre moved = centre();
  exit();
  char lon[64], lat[64];
  std::snprintf(lon, sizeof lon, "%f", moved.lon);
  std::snprintf(lat, sizeof lat, "%f", moved.lat);
  EXPECT_EQ(stored_setting("StartPositionLongitude"), lon);
  EXPECT_EQ(stored_setting("StartPositionLatitude"), lat);
  EXPECT_TRUE(std::regex_match(stored_setting("StartPositionLatitude"), std::regex("-?[0-9]+\\.[0-9]{6}")));
  open_trip("Empty", 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(centre().lon, std::stod(lon));
  EXPECT_DOUBLE_EQ(centre().lat, std::stod(lat));
  exit();
}

// The values page chooses a value's point and asks for the map: the map page shows with that point
// on the map, tied to it, whatever part of the track was shown before.
TEST_P(MapPageTest, TheValuesPagesJumpLandsOnThatValuesPoint) {
  // Climbing eastwards: the lowest point is the first one.
  open_trip("Ride", 200, 0.0005, 0, 0);
  for (int i = 0; i < 6; ++i) app.command(L"menuPlus");
  // On the values page, the minimum altitude chosen with the keys and opened with Enter.
  app.command(L"menuStatisticView");
  const std::int32_t row = app.ui([] {
    const std::vector<std::wstring>& keys = *Document::instance()->current_value_keys();
    return static_cast<std::int32_t>(std::find(keys.begin(), keys.end(), L"ValueMinAltitude") - keys.begin());
  });
  const std::int32_t point = app.ui([] {
    return document::value_point(Document::instance()->current_statistic()->get(L"ValueMinAltitude"));
  });
  ASSERT_GE(point, 0);
  ASSERT_FALSE(pixel_of_point(point).inside) << "the start of the trip lies off the map at this scale";
  app.key(pw::vk::home);
  for (std::int32_t i = 0; i < row; ++i) app.key(pw::vk::down);
  app.key(pw::vk::enter);
  EXPECT_TRUE(app.ui([this] { return app.main_form()->current_page() == &app.main_form()->stats_track(); }));
  EXPECT_EQ(selected(), point);
  EXPECT_TRUE(pixel_of_point(point).inside);
  EXPECT_FALSE(is_free());
  // The information panel describes that point.
  EXPECT_EQ(info(L"frmHeight"), app.ui([&] {
    GPSPoint p;
    Document::instance()->current_statistic()->track().read_point(point, p);
    return Document::instance()->format_short_distance(p.height, 1);
  }));
  exit();
}

// The first update can come before the form's layout, when the map has no width: the scale stays
// a number and the trip's fitting scale is set at the map's first layout (not the largest step
// that a width of 0 would give).
TEST_P(MapPageTest, ATripShownBeforeTheMapHasASizeGetsItsScaleAtTheFirstLayout) {
  start();
  const skinner::Point size = map_size();
  app.ui([this] {
    app::StatsTrack& p = app.main_form()->stats_track();
    p.map().set_bounds(p.map().position(), skinner::Point{0, 0});
  });
  add_trip("Ride", 60, 0.0005, 0.00017, 0);
  EXPECT_TRUE(std::isfinite(centre().scale));
  const double radius = app.ui([] {
    GPSPoint c;
    double r = -1;
    Document::instance()->current_statistic()->track().bounding_box(c, r, 500);
    return r;
  });
  app.ui([&] {
    app::StatsTrack& p = app.main_form()->stats_track();
    p.map().set_bounds(p.map().position(), size);
  });
  EXPECT_EQ(centre().scale, skinner::next_scale_step(radius * 2.0 / std::min(size.x, size.y)));
  exit();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryDeviceKind, MapPageTest, every_device_kind(), app_device_name);
// The landscape screens: a map wider than high.
INSTANTIATE_TEST_SUITE_P(Landscape, MapPageTest,
                         ::testing::Values(AppDevice{"PocketPC", pw::Config::pocket_pc().with_screen(320, 240)},
                                           AppDevice{"Smartphone", pw::Config::smartphone().with_screen(220, 176)}),
                         app_device_name);

}  // namespace montaro::testing
