// The map's overlay layers on a headless canvas: where the target, the destination marker or its
// arrow, the grid and the labels land, the scale's text and the zoom steps.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maps/IconsCollection.h"
#include "maps/Labels.h"
#include "maps/MapOverlays.h"
#include "platform/text/Text.h"
#include "tests/ui/FormTesting.h"
#include "tests/support/Surfaces.h"
#include "tests/ui/Pictures.h"
#include "ui/Canvas.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;
using atlas::engine::TransformationFollow;
using skinner::Control;

// The background that paint() fills first. The other colours are each given to one picture or to
// the grid, so counting a colour on the finished surface tells which part of a layer was drawn.
const gfx::Pixel ground = gfx::make_pixel(250, 250, 250);
const gfx::Pixel red = gfx::make_pixel(255, 0, 0);
const gfx::Pixel green = gfx::make_pixel(0, 255, 0);
const gfx::Pixel blue = gfx::make_pixel(0, 0, 255);
const gfx::Pixel yellow = gfx::make_pixel(255, 255, 0);
const gfx::Pixel grid_colour = gfx::make_pixel(90, 90, 90);

// The full-size layers start at (0, 0), so their own coordinates are also surface coordinates;
// Scale and Compas are placed elsewhere. The control "Grid" has no GridSize and so shows the
// default step, while the other grids cover a dividing, an oversized, a zero and a negative one.
const char* const overlay_skin = R"(
<skin name="Overlays"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="260"/>
    <control name="Target"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <image key="Horiz">0 0 0 0 4 2 4 2 s horiz</image>
      <image key="Vert">0 0 0 0 2 4 2 4 s vert</image>
      <image key="Point">0 0 0 0 6 6 6 6 s point</image>
    </control>
    <control name="Destination"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <pair key="Margin" x="20" y="30"/>
      <image key="direction">0 0 0 0 9 9 9 9 s arrow</image>
      <image key="destination">0 0 0 0 8 8 8 8 s marker</image>
    </control>
    <control name="Labels"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <font key="fontLabel">12 0 0 0 DejaVu Sans</font>
      <color key="colorLabel" r="0" g="0" b="0"/>
    </control>
    <control name="Grid"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <color key="Grid" r="90" g="90" b="90"/>
    </control>
    <control name="Grid100"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <color key="Grid" r="90" g="90" b="90"/><int key="GridSize">100</int>
    </control>
    <control name="Grid300"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <color key="Grid" r="90" g="90" b="90"/><int key="GridSize">300</int>
    </control>
    <control name="Grid0"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <color key="Grid" r="90" g="90" b="90"/><int key="GridSize">0</int>
    </control>
    <control name="GridNegative"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <color key="Grid" r="90" g="90" b="90"/><int key="GridSize">-7</int>
    </control>
    <control name="Scale"><pair key="Position" x="10" y="230"/><pair key="Size" x="100" y="20"/>
      <font key="Scale">12 0 0 0 DejaVu Sans</font>
    </control>
    <control name="Compas"><pair key="Position" x="200" y="0"/><pair key="Size" x="40" y="40"/></control>
  </form>
</skin>)";

// Formats as the document does, in metric or nautical units.
class FakeFormat : public atlas::DistanceFormat {
 public:
  // The precision argument is ignored and one decimal is always given, so expected texts depend
  // only on the scale and the unit system.
  std::wstring format_distance(double metres, int) const override { return number(metres / (metric ? 1000.0 : 1852.0)); }
  std::wstring format_short_distance(double metres, int) const override { return number(metric ? metres : metres / 0.3048); }
  std::wstring distance_units(const skinner::Properties&) const override { return metric ? L"km" : L"nm"; }
  std::wstring short_distance_units(const skinner::Properties&) const override { return metric ? L"m" : L"ft"; }
  static std::wstring number(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.1f", v);
    return platform::text::from_utf8(b);
  }
  // Read at each call, so a test can switch units between two calls of the scale's text().
  bool metric = true;
};

// Builds a form with one control per overlay layer, all following one transformation. The layers
// hold pointers to follow, labels and format, so a test changes those members and then paints or
// asks the layer again, without rebuilding anything.
class OverlayTest : public FormTest {
 protected:
  void SetUp() override {
    folder.write_bmp("horiz.bmp", gfx::Surface(4, 2, red));
    folder.write_bmp("vert.bmp", gfx::Surface(2, 4, green));
    folder.write_bmp("point.bmp", gfx::Surface(6, 6, blue));
    folder.write_bmp("marker.bmp", gfx::Surface(8, 8, yellow));
    // Only the middle column is blue and the rest has the background's colour, so the arrow is a
    // one-pixel line that adds nothing else to the canvas at whatever angle it is turned.
    gfx::Surface arrow(9, 9, ground);
    for (int y = 0; y < 9; ++y) arrow.at(4, y) = blue;
    folder.write_bmp("arrow.bmp", arrow);
    icon_folder.write_bmp("pin.bmp", gfx::Surface(10, 10, red));
    // Only one IconsCollection may exist at a time, so each test makes its own here and TearDown
    // releases it before the next SetUp. The constructor wants a folder, hence parent_path().
    icons = std::make_unique<IconsCollection>(
        std::filesystem::path(icon_folder.skin_path()).parent_path().wstring());
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create_from_image(host, compile_skin(overlay_skin), folder.skin_path(), host.screen);
    // A failure here ends SetUp early and skips the test body, but TearDown still runs; resetting
    // pointers that were never filled does nothing.
    ASSERT_TRUE(properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", &events);
    target = std::make_unique<skinner::ControlMapTarget>(*form, L"Target", Control::from_skin, &follow);
    destination = std::make_unique<skinner::ControlMapDestinationRouting>(*form, L"Destination", Control::from_skin, &follow);
    labels_layer = std::make_unique<skinner::ControlMapLabels>(*form, L"Labels", Control::from_skin, &follow, &labels);
    // The order matters: GridLinesAtTheirStep pairs its cases with this vector by index, and
    // NoLayerTakesTaps takes the first one.
    for (const wchar_t* name : {L"Grid", L"Grid100", L"Grid300", L"Grid0", L"GridNegative"})
      grids.push_back(std::make_unique<skinner::ControlMapGrid>(*form, name, Control::from_skin));
    scale = std::make_unique<skinner::ControlMapScale>(*form, L"Scale", Control::from_skin, &follow, &format);
    compass = std::make_unique<skinner::ControlMapCompass>(*form, L"Compas", Control::from_skin, &follow);
    form->load();
    driver.run_until_idle();
    // Pixel (120, 130) is the middle of the 240 x 260 view and shows longitude 83, latitude 55 at
    // 10 m per pixel. offset() and point_at() have these same numbers written in, so they must
    // change together.
    follow.set_screen(0, 0, 120, 130, 240, 260);
    follow.set_centre(83, 55);
    follow.set_scale(10);
  }
  // The layers were built on a reference to the form, so they go before it.
  void TearDown() override {
    compass.reset();
    scale.reset();
    grids.clear();
    labels_layer.reset();
    destination.reset();
    target.reset();
    form.reset();
    icons.reset();
  }
  template <typename Layer>
  gfx::Surface paint(Layer& layer) {
    // Each call starts from a fresh surface, so nothing from an earlier paint or another layer is
    // counted. The canvas covers the whole surface, also for layers that occupy only a part of it.
    gfx::Surface s(240, 260, ground);
    skinner::CanvasImpl impl(s, skinner::Point{0, 0}, skinner::Point{240, 260});
    skinner::Canvas canvas(impl);
    layer.paint(canvas, skinner::Point{0, 0}, skinner::Point{240, 260});
    return s;
  }
  static GPSPoint at(double lon, double lat) {
    GPSPoint p;
    p.longitude = lon;
    p.latitude = lat;
    return p;
  }
  // The geographic point at a pixel offset from the centre at 10 m per pixel (dx east, dy south).
  static GPSPoint offset(double dx, double dy) {
    // A degree of latitude is taken as 111195 m, and a degree of longitude as that times the
    // cosine of 55 degrees. For example offset(30, -40) is 300 m east and 400 m north, about
    // (83.0047, 55.0036). The north part is subtracted because pixel y grows downward.
    return at(83 + dx * 10 / (111195.0 * std::cos(55 * 0.017453292519943295)), 55 - dy * 10 / 111195.0);
  }
  // A geographic point that projects exactly onto the pixel (x, y) of the layer (the projection is
  // close to, not exactly, linear, so it is found by a few corrections).
  GPSPoint point_at(int x, int y) {
    // The linear estimate is the starting guess; the loop then moves it by the pixel error that
    // the real projection shows.
    GPSPoint p = offset(x - 120, y - 130);
    for (int i = 0; i < 200; ++i) {
      const auto q = follow.project(p.longitude, p.latitude);
      if (q.visible && q.x == x && q.y == y) return p;
      // Each pass corrects 0.6 of the error, so being 10 pixels off moves the point by 6. offset()
      // returns a point near the centre and not a difference, so the centre's 83 and 55 are taken
      // off again below.
      const GPSPoint step = offset(0.6 * (x - q.x), 0.6 * (y - q.y));
      p.longitude += step.longitude - 83;
      p.latitude += step.latitude - 55;
    }
    // This marks the test as failed without stopping it; the caller goes on with the last
    // approximation.
    ADD_FAILURE() << "no point projects onto " << x << "," << y;
    return p;
  }
  // Turning the arrow can mix its blue with the background, so an exact colour match would miss
  // pixels. An even mix has red 125 and blue about 252 and still counts, while the plain
  // background has red 250 and does not.
  static bool bluish(gfx::Pixel p) { return gfx::pixel_b(p) > 200 && gfx::pixel_r(p) < 160; }
  static int count_bluish(const gfx::Surface& s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) n += bluish(s.at(x, y));
    return n;
  }

  SkinFolder folder;
  SkinFolder icon_folder;
  std::unique_ptr<IconsCollection> icons;
  OwnerRecorder events;
  TransformationFollow follow;
  Labels labels{L""};
  FakeFormat format;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<skinner::ControlMapTarget> target;
  std::unique_ptr<skinner::ControlMapDestinationRouting> destination;
  std::unique_ptr<skinner::ControlMapLabels> labels_layer;
  std::vector<std::unique_ptr<skinner::ControlMapGrid>> grids;
  std::unique_ptr<skinner::ControlMapScale> scale;
  std::unique_ptr<skinner::ControlMapCompass> compass;
};

TEST_F(OverlayTest, TargetCrossHairThroughThePoint) {
  target->set_point(at(83, 55));
  const gfx::Surface s = paint(*target);
  // The point's picture centred on the centre pixel, the bars along its row and column.
  EXPECT_TRUE(same_colour(s.at(120, 130), blue));
  // The 6 x 6 picture centred on (120, 130) begins 3 pixels up and left, at (117, 127).
  EXPECT_TRUE(same_colour(s.at(117, 127), blue));
  EXPECT_TRUE(same_colour(s.at(0, 130), red));
  // Column 116 is the last one before the point's picture, so the bar reaches it without a gap;
  // row 131 is the second row of the 2-pixel-high bar.
  EXPECT_TRUE(same_colour(s.at(116, 131), red));
  EXPECT_TRUE(same_colour(s.at(239, 130), red));
  EXPECT_TRUE(same_colour(s.at(120, 0), green));
  EXPECT_TRUE(same_colour(s.at(121, 259), green));
  EXPECT_TRUE(same_colour(s.at(10, 10), ground));
}

TEST_F(OverlayTest, TargetAtTheEdgesAndBeyond) {
  struct Case {
    int x, y;
    bool drawn;
  };
  // The layer's first and last column and row draw; one past them does not.
  const Case cases[] = {{0, 130, true},  {120, 0, true},   {239, 130, true}, {120, 259, true},
                        {240, 130, false}, {120, 260, false}, {-1, 130, false}, {120, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // point_at() is needed here: the cases differ by a single pixel at the border, and a rounding
    // error of offset() could turn the expected result round.
    target->set_point(point_at(c.x, c.y));
    const gfx::Surface s = paint(*target);
    EXPECT_EQ(count_colour(s, blue) > 0, c.drawn);
    // A drawn target needs at least one of its bars, but a hidden one may leave neither, even
    // though its row or column still crosses the layer.
    EXPECT_EQ(count_colour(s, red) + count_colour(s, green) > 0, c.drawn);
  }
  // Far away, and behind the globe.
  for (const GPSPoint& p : {offset(5000, 0), at(-97, -55)}) {
    // The first point is 50 km east on the centre's own row; the second is the exact opposite of
    // (83, 55) on the globe.
    target->set_point(p);
    const gfx::Surface s = paint(*target);
    EXPECT_EQ(count_colour(s, blue) + count_colour(s, red) + count_colour(s, green), 0);
  }
}

TEST_F(OverlayTest, DestinationInsideTheMarginBoxShowsItsMarker) {
  destination->set_destination(offset(30, -40));
  skinner::Point where;
  double angle = 0;
  // False means that no arrow is wanted; here the destination projects onto (150, 90), inside the
  // margin box.
  EXPECT_FALSE(destination->arrow_placement(where, angle));
  const gfx::Surface s = paint(*destination);
  EXPECT_TRUE(same_colour(s.at(150, 90), yellow));
  // All 8 x 8 pixels: the marker is neither scaled nor clipped.
  EXPECT_EQ(count_colour(s, yellow), 64);
}

TEST_F(OverlayTest, DestinationOutsideTheBoxGetsAnArrowOnTheEdgeTowardIt) {
  struct Case {
    int x, y;  // where the destination projects
    int edge_x, edge_y;  // the edge crossed: the x or y it lies on (-1: the other one)
    double angle;  // radians clockwise from up; above pi: none named
  };
  // Margin (20, 30) in a 240 x 260 layer: the box is x 20..220, y 30..230, its centre (120, 130).
  const double pi = 3.141592653589793;
  // The box reaches 100 pixels from its centre in both directions, so the larger offset decides
  // which edge is crossed. (520, -70) is 400 right and 200 up; a quarter of that line reaches x
  // 220 at y 80, on the right edge. Its angle of 4.0 only says that none is named.
  const Case cases[] = {
      {120, -270, -1, 30, 0.0},     // straight up: upright
      {520, 130, 220, -1, pi / 2},  // to the right
      {-280, 130, 20, -1, -pi / 2}, // to the left
      {120, 530, -1, 230, pi},      // straight down
      {520, -70, 220, -1, 4.0},     // up and right, more right than up: the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    destination->set_destination(point_at(c.x, c.y));
    skinner::Point where;
    double angle = 0;
    ASSERT_TRUE(destination->arrow_placement(where, angle));
    if (c.edge_x >= 0) {
      EXPECT_EQ(where.x, c.edge_x);
    } else {
      EXPECT_EQ(where.y, c.edge_y);
    }
    // Along the line from the centre to the destination.
    const double expected = -std::atan2(120.0 - c.x, 130.0 - c.y);
    // remainder() folds the difference into -pi..pi. Straight down may come out as pi or -pi,
    // which are the same direction but would fail a plain comparison.
    EXPECT_NEAR(std::remainder(angle - expected, 2 * pi), 0, 0.01);
    if (c.angle <= pi) {
      EXPECT_NEAR(std::remainder(angle - c.angle, 2 * pi), 0, 0.01);
    }
    const gfx::Surface s = paint(*destination);
    // The arrow replaces the marker; the two are not shown together.
    EXPECT_EQ(count_colour(s, yellow), 0);
    EXPECT_GT(count_bluish(s), 3);
  }
}

TEST_F(OverlayTest, FarDestinationAimsAlongTheGreatCircle) {
  // (37.6, 55.75) from (83, 55) is about 3000 km west-north-west: far outside the projection's
  // reach at 10 m per pixel, so the arrow follows the initial great-circle bearing, -69.4 degrees.
  destination->set_destination(at(37.6, 55.75));
  skinner::Point where;
  double angle = 0;
  ASSERT_TRUE(destination->arrow_placement(where, angle));
  // The bearing is more west than north, so the line leaves the box through its left edge.
  EXPECT_EQ(where.x, 20);
  EXPECT_NEAR(angle, -1.2114, 0.02);
  // Turning the map turns the arrow with it.
  follow.set_rotation(0.5);
  // The destination is not set again: the placement is worked out from the current rotation at
  // each call, -1.2114 - 0.5 = -1.7114.
  ASSERT_TRUE(destination->arrow_placement(where, angle));
  EXPECT_NEAR(angle, -1.7114, 0.02);
}

TEST_F(OverlayTest, NarrowLayerDrawsNoDestination) {
  // With a margin of 20 on each side a width of 39 leaves no box, since its left edge at 20 would
  // lie beyond its right edge at 19. The destination is at the map's centre, so only the width can
  // keep it from being drawn.
  destination->set_bounds(skinner::Point{0, 0}, skinner::Point{39, 260});
  destination->set_destination(at(83, 55));
  skinner::Point where;
  double angle = 0;
  EXPECT_FALSE(destination->arrow_placement(where, angle));
  const gfx::Surface s = paint(*destination);
  EXPECT_EQ(count_colour(s, yellow) + count_colour(s, blue), 0);
}

// The expected lines fit as many whole steps as the layer holds and halve what is left over. A
// width of 240 holds four steps of 50 and leaves 40, so the columns start at 20; a height of 260
// holds five, which makes six rows.
TEST_F(OverlayTest, GridLinesAtTheirStep) {
  struct Case {
    int step;
    std::vector<int> columns;  // x of the vertical lines in a 240-wide layer
    int rows;                  // horizontal lines in a 260-high layer
  };
  // In the order of the grids: the default step, then the skin's.
  const Case cases[] = {
      {50, {20, 70, 120, 170, 220}, 6},
      {100, {20, 120, 220}, 3},
      {300, {120}, 1},  // larger than the layer: one centred line each way
      {0, {}, 0},
      {-7, {}, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.step);
    // step() gives the skin's value as it is, also the zero and negative ones that draw nothing.
    EXPECT_EQ(grids[i]->step(), c.step);
    const gfx::Surface s = paint(*grids[i]);
    std::vector<int> columns;
    // Two pixels far apart must both have the grid's colour. Rows 3 and 250, like columns 3 and
    // 236 below, lie on none of the crossing lines, so those are not mistaken for lines of this
    // direction.
    for (int x = 0; x < 240; ++x)
      if (same_colour(s.at(x, 3), grid_colour) && same_colour(s.at(x, 250), grid_colour)) columns.push_back(x);
    EXPECT_EQ(columns, c.columns);
    int rows = 0;
    for (int y = 0; y < 260; ++y) rows += same_colour(s.at(3, y), grid_colour) && same_colour(s.at(236, y), grid_colour);
    EXPECT_EQ(rows, c.rows);
  }
}

// The switch compares metres in both unit systems: 25 m per pixel over 100 pixels is exactly 2500
// m and keeps the short unit, metres or feet (2500 / 0.3048 = 8202.1). Just above it, at 25.001,
// the long unit takes over.
TEST_F(OverlayTest, ScaleTextSwitchesUnitsAt2500Metres) {
  struct Case {
    double scale;
    bool metric;
    const wchar_t* text;
  };
  // The layer is 100 px wide.
  const Case cases[] = {{25, true, L"2500.0 m"}, {25.001, true, L"2.5 km"}, {1, true, L"100.0 m"},
                        {200, true, L"20.0 km"}, {25, false, L"8202.1 ft"}, {200, false, L"10.8 nm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    follow.set_scale(c.scale);
    format.metric = c.metric;
    EXPECT_EQ(scale->text(), c.text);
  }
  // And it is drawn.
  follow.set_scale(25);
  format.metric = true;
  const gfx::Surface s = paint(*scale);
  int ink = 0;
  // The Scale control's own rectangle in the skin: position (10, 230), size 100 x 20.
  for (int y = 230; y < 250; ++y)
    for (int x = 10; x < 110; ++x) ink += !same_colour(s.at(x, y), ground);
  EXPECT_GT(ink, 20);
}

TEST_F(OverlayTest, LabelsShowTheirIconsAndNames) {
  Label near_label;
  near_label.point = offset(-40, 20);
  near_label.name = L"Hut";
  near_label.icon = L"pin";
  Label far_label = near_label;
  far_label.point = at(-100, -30);  // the far side
  Label off_screen = near_label;
  off_screen.point = offset(400, 0);
  // The label on the far side comes first, so the test also shows that passing over one label does
  // not end the drawing of those after it.
  labels.append(far_label);
  labels.append(near_label);
  labels.append(off_screen);
  gfx::Surface s = paint(*labels_layer);
  // Exactly one 10 x 10 icon: neither the far label nor the one 400 pixels to the right adds a
  // pixel.
  EXPECT_EQ(count_colour(s, red), 100);
  EXPECT_TRUE(same_colour(s.at(80, 150), red));
  const int ink_without = 240 * 260 - count_colour(s, ground);
  labels_layer->set_show_names(true);
  s = paint(*labels_layer);
  int text_ink = 0;
  // The area right of the icon, around its centre row 150, where the name is expected. Red is left
  // out so that the icon cannot pass for text.
  for (int y = 140; y < 160; ++y)
    for (int x = 88; x < 130; ++x) text_ink += !same_colour(s.at(x, y), ground) && !same_colour(s.at(x, y), red);
  EXPECT_GT(text_ink, 10);
  EXPECT_GT(240 * 260 - count_colour(s, ground), ink_without);
}

TEST_F(OverlayTest, LabelsNearTheEdgeAreNotCulled) {
  // Just outside the view: the icon reaches in. A label far enough north to be culled by its
  // latitude alone does not.
  Label edge;
  // This projects near x 243, past the last column 239, but the icon's left half reaches about 5
  // pixels back into view.
  edge.point = offset(123, 0);
  edge.icon = L"pin";
  labels.append(edge);
  const gfx::Surface s = paint(*labels_layer);
  EXPECT_GT(count_colour(s, red), 0);
}

TEST_F(OverlayTest, CompassTurnsAgainstTheMap) {
  for (double r : {0.0, 0.5, -1.25, 3.0}) {
    follow.set_rotation(r);
    // Exact comparison is fine since negating a double does not round, and 0.0 equals -0.0.
    EXPECT_EQ(compass->get_angle(), -r);
  }
}

// Each point lies inside the layer it is tried on, so a false result comes from the layer refusing
// taps and not from a miss.
TEST_F(OverlayTest, NoLayerTakesTaps) {
  const skinner::Point centre{120, 130};
  EXPECT_FALSE(target->hit_test(centre));
  EXPECT_FALSE(destination->hit_test(centre));
  EXPECT_FALSE(labels_layer->hit_test(centre));
  EXPECT_FALSE(grids[0]->hit_test(centre));
  EXPECT_FALSE(scale->hit_test(skinner::Point{20, 240}));
  EXPECT_FALSE(compass->hit_test(skinner::Point{220, 20}));
}

TEST(ScaleSteps, NextAndPrevious) {
  struct Case {
    double x, next, previous;
  };
  // The steps run 1, 2, 5, 10 and so on up to 20000. A value on a step moves to its neighbour (1
  // to 2), one between steps to the nearest in that direction (7 to 10 or 5), and both functions
  // stay within 1 and 20000: 0.5 gives 1 as its previous step, and 100000 gives 20000 either way.
  const Case cases[] = {{5, 10, 2},       {20000, 20000, 10000}, {0.5, 1, 1},        {1, 2, 1},
                        {100000, 20000, 20000}, {7, 10, 5},      {10000, 20000, 5000}, {1.5, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(skinner::next_scale_step(c.x), c.next);
    EXPECT_EQ(skinner::previous_scale_step(c.x), c.previous);
  }
}

}  // namespace
}  // namespace montaro::testing
