// The profile page's widgets in a headless form over a real document and trip: the graph's bounds
// and points, its growth by stored fixes, where points land and which point a tap or a key finds,
// the cursor, and the range and scale bars.
#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "app/ControlInfoPanel.h"
#include "app/ProfileWidgets.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "platform/window/Headless.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/SkinFakes.h"
#include "tests/support/SkinSources.h"
#include "tests/support/Surfaces.h"
#include "tests/ui/Pictures.h"
#include "ui/Canvas.h"
#include "ui/Form.h"
#include "ui/Properties.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;
namespace pw = platform::window;
using skinner::Control;
using skinner::Point;

const gfx::Pixel ground = gfx::make_pixel(250, 250, 250);
const gfx::Pixel red = gfx::make_pixel(255, 0, 0);
const gfx::Pixel green = gfx::make_pixel(0, 255, 0);
const gfx::Pixel blue = gfx::make_pixel(0, 0, 255);
const gfx::Pixel yellow = gfx::make_pixel(255, 255, 0);

const char* const profile_skin = R"(
<skin name="Profiles"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="260"/>
    <control name="Track"><pair key="Position" x="20" y="10"/><pair key="Size" x="200" y="100"/>
      <color key="Track" r="0" g="0" b="255"/>
      <image key="CursorLine">0 0 0 0 3 4 3 4 s line</image>
      <image key="CursorPoint">0 0 0 0 6 6 6 6 s point</image>
    </control>
    <control name="Speed"><pair key="Position" x="20" y="120"/><pair key="Size" x="200" y="60"/></control>
    <control name="Range"><pair key="Position" x="10" y="200"/><pair key="Size" x="100" y="8"/>
      <image key="Background">0 0 0 0 4 4 4 4 s green</image>
      <image key="Range">0 0 0 0 4 4 4 4 s red</image>
    </control>
    <control name="Scale"><pair key="Position" x="150" y="190"/><pair key="Size" x="10" y="32"/>
      <image key="Top">0 0 0 0 4 2 4 2 s red</image>
      <image key="Center">0 0 0 0 4 3 4 3 s blue</image>
      <image key="Bottom">0 0 0 0 4 2 4 2 s yellow</image>
      <image key="Space">0 0 0 0 4 4 4 4 s green</image>
    </control>
    <control name="PanelInfo"><pair key="Position" x="0" y="228"/><pair key="Size" x="240" y="32"/>
      <string key="FormTemplate">Info</string>
    </control>
  </form>
  <form name="Info"><pair key="Size" x="240" y="32"/>
    <control name="frmSpeed"><pair key="Position" x="0" y="0"/><pair key="Size" x="40" y="32"/></control>
    <control name="frmSpeedUnits"><pair key="Position" x="40" y="0"/><pair key="Size" x="40" y="32"/></control>
    <control name="frmHeight"><pair key="Position" x="80" y="0"/><pair key="Size" x="40" y="32"/></control>
    <control name="frmHeightUnits"><pair key="Position" x="120" y="0"/><pair key="Size" x="40" y="32"/></control>
    <control name="frmTime"><pair key="Position" x="160" y="0"/><pair key="Size" x="80" y="16"/></control>
    <control name="frmDate"><pair key="Position" x="160" y="16"/><pair key="Size" x="80" y="16"/></control>
  </form>
</skin>)";

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write_bmp("line.bmp", gfx::Surface(3, 4, red));
    folder.write_bmp("point.bmp", gfx::Surface(6, 6, yellow));
    folder.write_bmp("red.bmp", gfx::Surface(4, 4, red));
    folder.write_bmp("green.bmp", gfx::Surface(4, 4, green));
    folder.write_bmp("blue.bmp", gfx::Surface(4, 4, blue));
    folder.write_bmp("yellow.bmp", gfx::Surface(4, 4, yellow));
    std::filesystem::create_directories(program / "Documents" / "My Montaro");
    document = std::make_unique<Document>(host);
    properties = skinner::Properties::create_from_image(host, compile_skin(profile_skin), folder.skin_path(), host.screen);
    ASSERT_TRUE(properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
    graph = std::make_unique<app::ControlAltitudeTrack>(*form, L"Track", Control::from_skin);
    speed = std::make_unique<app::ControlSpeedTrack>(*form, L"Speed", Control::from_skin);
    range = std::make_unique<app::ControlRange>(*form, L"Range", Control::from_skin);
    scale = std::make_unique<app::ControlScale>(*form, L"Scale", Control::from_skin);
    info = std::make_unique<app::ControlInfoPanel>(*form);
    form->load();
    driver.run_until_idle();
    const auto path = ProgramFolder::wide(program / "Documents" / "My Montaro" / "trip.stat");
    document->statistics().push_back(std::make_unique<Statistic>(path, document->trip_settings()));
    trip = document->statistics().back().get();
    trip->resume();
  }
  void TearDown() override {
    info.reset();
    scale.reset();
    range.reset();
    speed.reset();
    graph.reset();
    form.reset();
    trip = nullptr;
    document.reset();
  }

  // Stores a fix 20 m north of the one before, with this height and speed.
  void record(double height, double speed_mps = 5) {
    GPSPoint p;
    p.latitude = 55 + 0.00018 * stored;
    p.longitude = 83;
    p.height = height;
    p.speed = speed_mps;
    trip->process_point(POSITION, p, liba::DateTime());
    ++stored;
  }
  void notify() { gps::Listener::notify_position(nullptr, GPSPoint{}, liba::DateTime{}); }
  template <typename Widget>
  gfx::Surface paint(Widget& w) {
    gfx::Surface s(240, 260, ground);
    skinner::CanvasImpl impl(s, Point{0, 0}, Point{240, 260});
    skinner::Canvas canvas(impl);
    w.paint(canvas, Point{0, 0}, Point{240, 260});
    return s;
  }

  ProgramFolder program;
  ScopedEnv documents{"XDG_DOCUMENTS_DIR", (program / "Documents").string()};
  pw::TestDriver driver;
  FakeSkinHost host;
  SkinFolder folder;
  std::unique_ptr<Document> document;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<app::ControlAltitudeTrack> graph;
  std::unique_ptr<app::ControlSpeedTrack> speed;
  std::unique_ptr<app::ControlRange> range;
  std::unique_ptr<app::ControlScale> scale;
  std::unique_ptr<app::ControlInfoPanel> info;
  Statistic* trip = nullptr;
  int stored = 0;
};

TEST_F(ProfileTest, BoundsArePaddedByAQuarterOfTheirSpan) {
  struct Case {
    std::vector<double> values;
    bool speeds;
    double lower, upper;
  };
  const Case cases[] = {
      {{100, 100, 100}, false, 98.5, 101.5},
      {{100, 150, 200}, false, 75, 225},
      {{0, 5, 10}, true, 0, 12.5},  // raised from -2.5
      {{7}, true, 0, 1.5},  // one point makes no line: no values, bounds round zero
  };
  int trips = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    for (double v : c.values) c.speeds ? record(100, v) : record(v);
    document->select_statistic(-1);
    document->select_statistic(0);
    app::ControlAltitudeTrack& w = c.speeds ? *speed : *graph;
    w.set_track(&trip->track());
    EXPECT_DOUBLE_EQ(w.lower_bound(), c.lower);
    EXPECT_DOUBLE_EQ(w.upper_bound(), c.upper);
    w.set_track(nullptr);
    // A fresh trip for the next case.
    document->statistics().clear();
    const auto path = ProgramFolder::wide(program / "Documents" / "My Montaro" / ("t" + std::to_string(++trips) + ".stat"));
    document->statistics().push_back(std::make_unique<Statistic>(path, document->trip_settings()));
    trip = document->statistics().back().get();
    trip->resume();
    stored = 0;
  }
}

TEST_F(ProfileTest, TheGraphSpansItsShareOfTheWindow) {
  document->select_statistic(0);  // an empty trip: the window is [0, 100)
  ASSERT_EQ(document->window_first(), 0);
  ASSERT_EQ(document->window_last(), 100);
  for (int i = 0; i < 50; ++i) record(100 + i);
  graph->set_track(&trip->track());
  ASSERT_FALSE(graph->points().empty());
  EXPECT_EQ(graph->points().front().vertex.index, 0);
  EXPECT_EQ(graph->points().back().vertex.index, 49);
  // 200 px wide at x 20: point 49 of a window of 100 lands at 20 + trunc(200 * 0.49); the lowest
  // value at the bottom edge less the padding, the highest near the top.
  const Point last = graph->screen_position(graph->points().size() - 1);
  EXPECT_EQ(last.x, 20 + 98);
  EXPECT_EQ(graph->screen_position(0).x, 20);
  EXPECT_EQ(graph->screen_position(0).y, 10 + static_cast<int>(100 * (1 - 12.25 / 73.5)));
  // Taps find the point at or right of them; past the graph, its last point.
  EXPECT_EQ(graph->point_at(20), 0);
  EXPECT_EQ(graph->point_at(21), graph->next_point(0));
  EXPECT_EQ(graph->point_at(200), 49);
  // Steps along the graph's points; before the first, its index minus one.
  EXPECT_EQ(graph->next_point(49), -1);
  EXPECT_EQ(graph->previous_point(0), -1);
  EXPECT_EQ(graph->previous_point(49), 48);
}

TEST_F(ProfileTest, StoredFixesGrowTheGraphUntilItRebuilds) {
  for (int i = 0; i < 5; ++i) record(100 + i);
  document->select_statistic(0);
  graph->set_track(&trip->track());
  const std::size_t walked = graph->points().size();
  // A fix the track did not store (the trip paused) adds nothing.
  trip->pause();
  record(102);
  --stored;
  notify();
  EXPECT_EQ(graph->points().size(), walked);
  trip->resume();
  record(102);
  notify();
  ASSERT_EQ(graph->points().size(), walked + 1);
  EXPECT_EQ(graph->points().back().vertex.index, 5);
  EXPECT_DOUBLE_EQ(graph->points().back().value, 102);
  // A value beyond the bounds rebuilds at once.
  const double upper = graph->upper_bound();
  record(upper + 1);
  notify();
  EXPECT_GT(graph->upper_bound(), upper + 1);
}

TEST_F(ProfileTest, TheThirtiethFixRebuilds) {
  record(100);
  record(200);
  document->select_statistic(0);
  graph->set_track(&trip->track());
  const std::size_t walked = graph->points().size();
  for (int i = 1; i < 30; ++i) {
    record(150);
    notify();
  }
  EXPECT_EQ(graph->points().size(), walked + 29);
  record(150);
  notify();  // the thirtieth: walks the track again over the window
  EXPECT_EQ(graph->points().back().vertex.index, stored - 1);
}

TEST_F(ProfileTest, TheCursorIsAFullLineWhileFollowingAndSplitAtAChosenPoint) {
  for (int i = 0; i < 20; ++i) record(100 + (i % 5) * 10);
  document->select_statistic(0);
  graph->set_track(&trip->track());
  gfx::Surface s = paint(*graph);
  EXPECT_GT(count_colour(s, blue), 50);  // the graph line
  // Following: the newest point; the cursor line runs the whole height.
  const Point newest = graph->screen_position(graph->points().size() - 1);
  EXPECT_EQ(count_colour(s, red, newest.x - 1, 10, newest.x + 2, 110), 3 * 100);
  EXPECT_EQ(count_colour(s, yellow), 0);
  // A chosen point: the line is split by the point's picture.
  document->select_point(10);
  std::size_t i10 = 0;
  while (graph->points()[i10].vertex.index < 10) ++i10;
  const Point chosen = graph->screen_position(i10);
  s = paint(*graph);
  EXPECT_EQ(count_colour(s, yellow), 36);
  EXPECT_TRUE(same_colour(s.at(chosen.x, chosen.y), yellow));
  EXPECT_TRUE(same_colour(s.at(chosen.x, 10), red));
  EXPECT_TRUE(same_colour(s.at(chosen.x, 109), red));
  // Near the top edge the upper part has no room: nothing is drawn above the widget.
  EXPECT_EQ(count_colour(s, red, 0, 0, 240, 10), 0);
}

TEST_F(ProfileTest, WithoutATrackNothingIsDrawnAndFixesAreIgnored) {
  record(100);
  notify();
  EXPECT_TRUE(graph->points().empty());
  const gfx::Surface s = paint(*graph);
  EXPECT_EQ(count_colour(s, ground), 240 * 260);
  EXPECT_EQ(graph->point_at(50), -1);
  EXPECT_EQ(graph->previous_point(3), -1);
}

TEST_F(ProfileTest, RangeBar) {
  struct Case {
    double a, b, low, high;
    int x, width;  // of the bar in a 100 px control at x 10
  };
  const Case cases[] = {{0.75, 0.25, 0.25, 0.75, 35, 51}, {-1, 2, 0, 1, 10, 100}, {0.5, 0.5, 0.5, 0.5, 60, 1},
                        {0, 1, 0, 1, 10, 100}, {1, 1, 1, 1, 109, 1}};  // the last pixel, not one past it
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " " << c.b);
    range->set_range(c.a, c.b);
    EXPECT_EQ(range->low(), c.low);
    EXPECT_EQ(range->high(), c.high);
    const gfx::Surface s = paint(*range);
    int first = -1, width = 0;
    for (int x = 0; x < 240; ++x)
      if (same_colour(s.at(x, 204), red)) {
        if (first < 0) first = x;
        ++width;
      }
    EXPECT_EQ(first, c.x);
    EXPECT_EQ(width, c.width);
    // Everything inside the control, nothing outside it.
    EXPECT_EQ(count_colour(s, red, 10, 200, 110, 208) + count_colour(s, green, 10, 200, 110, 208), 100 * 8);
    EXPECT_EQ(count_colour(s, ground), 240 * 260 - 100 * 8);
  }
}

TEST_F(ProfileTest, ScaleMarksWithEvenSpacersAndTheOddPixelLeftBelow) {
  // 32 px: marks of 2 + 3 + 2, two spacers of 12, the odd pixel left unpainted below the bottom mark.
  const gfx::Surface s = paint(*scale);
  const gfx::Pixel expected[] = {red,   red,   green, green, green, green, green, green, green, green,
                                 green, green, green, green, blue,  blue,  blue,  green, green, green,
                                 green, green, green, green, green, green, green, green, green, yellow,
                                 yellow, ground};
  for (int y = 0; y < 32; ++y) EXPECT_TRUE(same_colour(s.at(152, 190 + y), expected[y])) << "row " << y;
}

}  // namespace
}  // namespace montaro::testing

namespace montaro::testing {
namespace {

// The six texts of the information panel, in skin order.
std::vector<std::wstring> info_texts(skinner::Container& form) {
  std::vector<std::wstring> out;
  for (const wchar_t* name : {L"frmSpeed", L"frmSpeedUnits", L"frmHeight", L"frmHeightUnits", L"frmTime", L"frmDate"}) {
    auto* frame = dynamic_cast<skinner::ControlFrame*>(form.find_control(name));
    out.push_back(frame ? frame->text() : L"<missing>");
  }
  return out;
}

TEST_F(ProfileTest, TheInformationPanelShowsThePointInTheChosenUnitsAndClears) {
  ScopedEnv locale{"LC_ALL", "C"};
  GPSPoint p;
  p.speed = 10;        // 36 km/h, 19.4 knots
  p.height = 1234.56;  // 4050.4 ft
  liba::SystemTime when;
  when.year = 2026;
  when.month = 3;
  when.day = 14;
  when.hour = 9;
  when.minute = 5;
  when.second = 42;
  p.date = liba::DateTime(when);
  struct Case {
    int units;
    const wchar_t* speed;
    const wchar_t* height;
  };
  const Case cases[] = {{0, L"36.0", L"1234.6"}, {1, L"19.4", L"4050.4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    document->settings()[L"Navigation"][L"Units"].set(c.units);
    info->show_point(p);
    EXPECT_EQ(info_texts(info->inner()),
              (std::vector<std::wstring>{c.speed, document->speed_units(*properties), c.height,
                                         document->short_distance_units(*properties), L"09:05", L"03/14/26"}));
  }
  EXPECT_NE(document->speed_units(*properties), std::wstring());
  info->clear();
  EXPECT_EQ(info_texts(info->inner()), std::vector<std::wstring>(6));
}

}  // namespace
}  // namespace montaro::testing
