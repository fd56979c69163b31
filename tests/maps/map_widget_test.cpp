// The map widget and its track layer in a headless form: dragging pans the projection, the track
// is drawn from the line walk on a canvas, taps find segment ends, and live fixes lengthen the
// drawn line only when the track stored them.
#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "gps/Track.h"
#include "maps/MapTrack.h"
#include "maps/MapWidget.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FormTesting.h"
#include "tests/ui/Pictures.h"
#include "ui/Canvas.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;
using atlas::engine::TransformationFollow;
using skinner::Control;
using skinner::ControlMap;
using skinner::ControlMapTrack;

const gfx::Pixel ground = gfx::make_pixel(250, 250, 250);
const gfx::Pixel track_colour = gfx::make_pixel(200, 30, 40);

// Compares just the low 24 bits, so the top byte of a painted pixel does not matter.
bool is_track(gfx::Pixel p) { return (p & 0xFFFFFF) == (track_colour & 0xFFFFFF); }

// The r, g and b of the Track colour repeat track_colour; if the two drift apart, is_track finds
// no line. Both controls start at 0,0 and fill the form, so a projected pixel is also a pixel of
// the surface that paint makes.
const char* const map_skin = R"(
<skin name="Map"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="260"/>
    <control name="Map"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/></control>
    <control name="Track"><pair key="Position" x="0" y="0"/><pair key="Size" x="240" y="260"/>
      <color key="Track" r="200" g="30" b="40"/>
      <image key="Cursor">0 0 0 0 5 5 5 5 s cursor</image>
    </control>
  </form>
</skin>)";

class MapWidgetTest : public FormTest {
 protected:
  // The cursor bitmap is written before the skin is loaded from that folder, and both controls are
  // made on the form before load runs. They share one follow, so a view changed through the map or
  // by a test is the view the layer draws with.
  void SetUp() override {
    folder.write_bmp("cursor.bmp", gfx::Surface(5, 5, gfx::make_pixel(0, 0, 255)));
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create_from_image(host, compile_skin(map_skin), folder.skin_path(), host.screen);
    ASSERT_TRUE(properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", &events);
    map = std::make_unique<ControlMap>(*form, L"Map", Control::from_skin, &follow, nullptr);
    layer = std::make_unique<ControlMapTrack>(*form, L"Track", Control::from_skin, &follow);
    form->load();
    driver.run_until_idle();
  }
  // The controls go before the form they were built on. The track lives until the fixture itself
  // is destroyed, so the layer never outlasts the track it was given.
  void TearDown() override {
    layer.reset();
    map.reset();
    form.reset();
  }

  // A straight walk north-east from (83, 55): `n` stored points `step` metres apart in latitude.
  void make_track(int n, double step = 100.0) {
    track = std::make_unique<gps::Track>(platform::text::from_utf8((dir.path() / "t").string()));
    // With step 100 each point lies 100 / 111000 = 0.0009 degrees north and 100 / 64000 = 0.0016
    // degrees east of the one before. At latitude 55 both are about 100 m, so the line climbs at
    // about 45 degrees. A refused point ends this helper, not the calling test.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(append(83.0 + i * step / 64000.0, 55.0 + i * step / 111000.0));
  }
  bool append(double lon, double lat, double course = 0.7) {
    GPSPoint p;
    p.longitude = lon;
    p.latitude = lat;
    p.course = course;
    p.speed = 3;
    return track->append_fix(POSITION, p);
  }
  void centre(double lon, double lat, double scale) {
    follow.set_centre(lon, lat);
    follow.set_scale(scale);
  }
  // The surface starts filled with ground, so a pixel that differs from ground was drawn by the
  // layer.
  gfx::Surface paint() {
    gfx::Surface s(240, 260, ground);
    skinner::CanvasImpl impl(s, skinner::Point{0, 0}, skinner::Point{240, 260});
    skinner::Canvas canvas(impl);
    layer->paint(canvas, skinner::Point{0, 0}, skinner::Point{240, 260});
    return s;
  }
  // Line points hold angle units, which must become degrees before they are projected. The pixel
  // is right for the view at the time of the call; ask again after centre or pan.
  skinner::Point pixel_of(const gps::Track::LinePoint& p) {
    const auto at = follow.project(gps::from_angle_units(p.longitude), gps::from_angle_units(p.latitude));
    EXPECT_TRUE(at.visible);
    return skinner::Point{at.x, at.y};
  }
  // The position passed is blank, so the end of a new segment has to come from the track and not
  // from the fix.
  void fix() { layer->on_position(nullptr, GPSPoint{}, liba::DateTime{}); }

  SkinFolder folder;
  TempDir dir;
  OwnerRecorder events;
  TransformationFollow follow;
  std::unique_ptr<skinner::Form> form;
  std::unique_ptr<ControlMap> map;
  std::unique_ptr<ControlMapTrack> layer;
  std::unique_ptr<gps::Track> track;
};

TEST_F(MapWidgetTest, FreshMapAndItsDrawingArea) {
  EXPECT_EQ(follow.longitude(), 83.0);
  EXPECT_EQ(follow.latitude(), 55.0);
  EXPECT_EQ(follow.scale(), 100000.0);
  EXPECT_EQ(follow.width(), 240);
  EXPECT_EQ(follow.height(), 260);
  EXPECT_EQ(follow.centre_x(), 120);
  EXPECT_EQ(follow.centre_y(), 130);
  // An odd size is halved downwards: 99 / 2 gives 49. The projection follows at once, as the
  // view's centre now falls on x 88.
  map->set_bounds(skinner::Point{0, 0}, skinner::Point{176, 99});
  EXPECT_EQ(follow.centre_x(), 88);
  EXPECT_EQ(follow.centre_y(), 49);
  EXPECT_EQ(follow.project(83, 55).x, 88);
}

TEST_F(MapWidgetTest, DraggingPansUnlessFollowingOrTurnedOff) {
  centre(83, 55, 100);
  struct Case {
    bool follow, drag_enabled, press;
    bool pans;
  };
  // The first case pans; each of the others changes one condition of it: no press, following on,
  // dragging off.
  const Case cases[] = {{false, true, true, true}, {false, true, false, false}, {true, true, true, false},
                        {false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.follow << c.drag_enabled << c.press);
    // A case that pans moves the shared view, so each case starts from the centre again.
    centre(83, 55, 100);
    follow.set_follow(c.follow);
    map->set_drag_enabled(c.drag_enabled);
    if (c.press) map->on_pointer_down(skinner::Point{100, 100}, false);
    map->on_pointer_move(skinner::Point{110, 90});  // 10 right, 10 up
    map->on_pointer_up(skinner::Point{110, 90}, false);
    if (c.pans) {
      EXPECT_LT(follow.longitude(), 83.0);  // the picture moved right: the centre went west
      EXPECT_LT(follow.latitude(), 55.0);   // and up: the centre went south
    } else {
      EXPECT_EQ(follow.longitude(), 83.0);
      EXPECT_EQ(follow.latitude(), 55.0);
    }
  }
  // The last case left dragging off. Without this reset the move below would be ignored for that
  // reason and would say nothing about the lifted stylus.
  follow.set_follow(false);
  map->set_drag_enabled(true);
  // After the stylus is lifted a move does nothing.
  centre(83, 55, 100);
  map->on_pointer_move(skinner::Point{0, 0});
  EXPECT_EQ(follow.longitude(), 83.0);
}

TEST_F(MapWidgetTest, FollowingRecentresOnEachFix) {
  GPSPoint p;
  p.longitude = 10;
  p.latitude = 20;
  p.course = 1.0;
  // The same fix is sent three times: ignored at first, then moving the centre once following is
  // on, and turning the map by its course only after set_rotate.
  gps::Listener::notify_position(nullptr, p, liba::DateTime{});
  EXPECT_EQ(follow.longitude(), 83.0);
  follow.set_follow(true);
  gps::Listener::notify_position(nullptr, p, liba::DateTime{});
  EXPECT_EQ(follow.longitude(), 10.0);
  EXPECT_EQ(follow.latitude(), 20.0);
  EXPECT_EQ(follow.rotation(), 0.0);
  follow.set_rotate(true);
  gps::Listener::notify_position(nullptr, p, liba::DateTime{});
  EXPECT_EQ(follow.rotation(), 1.0);
}

TEST_F(MapWidgetTest, DrawsTheTrackAndItsCursor) {
  make_track(10);
  // Ten points span about 900 m each way, or 150 pixels at 6 m per pixel, and this centre is near
  // their middle, so the whole line fits the picture.
  centre(83.007, 55.004, 6);
  layer->set_track(track.get());
  ASSERT_FALSE(layer->segments().empty());
  EXPECT_EQ(layer->segments().front().from.index, 0);
  EXPECT_EQ(layer->segments().back().to.index, 9);
  const gfx::Surface s = paint();
  // Every segment is drawn: the middle of each is the track colour (the walk may end with a
  // zero-length segment, which draws nothing).
  int drawn = 0, lines = 0;
  for (const auto& seg : layer->segments()) {
    const skinner::Point a = pixel_of(seg.from), b = pixel_of(seg.to);
    if (a == b) continue;
    ++lines;
    const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    // Halving in whole pixels can miss the drawn line by one, so the 3 by 3 square round the
    // middle is searched.
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) near = near || is_track(s.at(mx + dx, my + dy));
    drawn += near;
  }
  EXPECT_EQ(drawn, lines);
  EXPECT_GE(lines, 9);
  // The cursor's centre sits on the last point.
  const skinner::Point last = pixel_of(layer->segments().back().to);

  // The cursor is plain blue and the line has red 200, so high blue with low red shows that the
  // cursor was painted over the line's end.
  EXPECT_GE(gfx::pixel_b(s.at(last.x, last.y)), 240);  // filtered, so not always exactly 255
  EXPECT_LE(gfx::pixel_r(s.at(last.x, last.y)), 20);
}

TEST_F(MapWidgetTest, TapsFindSegmentEndsWithinNinePixels) {
  make_track(6, 200);
  centre(83.01, 55.005, 10);
  layer->set_track(track.get());
  ASSERT_GE(layer->segments().size(), 2u);
  const auto& first = layer->segments()[0];
  const skinner::Point a = pixel_of(first.from);
  struct Case {
    int dx, dy;
    bool hit;
  };
  // The distance is |dx| + |dy|, at most 9: (5, 4) sums to 9 and hits, while (5, 5) sums to 10 and
  // misses although it is only 7.1 pixels away in a straight line. Points lie about 20 pixels
  // apart on both axes, so no other end is in reach.
  const Case cases[] = {{0, 0, true}, {9, 0, true}, {0, -9, true}, {5, 4, true}, {10, 0, false}, {5, 5, false},
                        {-6, -4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    const skinner::Point tap{a.x + c.dx, a.y + c.dy};
    EXPECT_EQ(layer->hit_test(tap), c.hit);
    EXPECT_EQ(layer->point_index_at(tap), c.hit ? first.from.index : -1);
  }
  // The shared end of two consecutive segments is the to point of the first.
  const skinner::Point shared = pixel_of(first.to);
  EXPECT_EQ(layer->point_index_at(shared), first.to.index);
  // After a pan the same pixel is searched again.
  const int before = layer->point_index_at(a);
  // An answer remembered for this pixel from before the pan would still be the first point's index
  // and fail the check below.
  follow.pan(0, 200);
  EXPECT_NE(layer->point_index_at(a), before);
}

TEST_F(MapWidgetTest, StepsAlongTheSegments) {
  make_track(8, 200);
  centre(83.01, 55.005, 10);
  layer->set_track(track.get());
  const auto& segs = layer->segments();
  ASSERT_GE(segs.size(), 2u);
  const int first_to = segs.front().to.index, last_to = segs.back().to.index;
  // Stepping goes over the to ends, so the start of the first segment is not offered and stepping
  // back from first_to gives -1. As input, -1 means before the first end.
  EXPECT_EQ(layer->next_point_index(-1), first_to);
  EXPECT_EQ(layer->next_point_index(last_to), -1);
  EXPECT_EQ(layer->previous_point_index(first_to), -1);
  EXPECT_EQ(layer->previous_point_index(last_to + 5), last_to);
  EXPECT_EQ(last_to, 7);
  EXPECT_EQ(layer->previous_point_index(last_to), 6);
}

TEST_F(MapWidgetTest, StoredFixesLengthenTheLineUntilTheNextWalk) {
  make_track(1);
  centre(83.0, 55.0, 5);
  layer->set_track(track.get());
  // A fix the track did not store (a paused trip, no position) adds nothing.
  fix();
  EXPECT_EQ(layer->segments().size(), 0u);
  // A second stored point makes the first segment (the walk of one point gave none).
  ASSERT_TRUE(append(83.0005, 55.0005));
  fix();
  ASSERT_EQ(layer->segments().size(), 1u);
  EXPECT_EQ(layer->segments()[0].to.index, 1);
  // Nine appended in all, the tenth waits for the next walk.
  for (int i = 2; i <= 10; ++i) {
    ASSERT_TRUE(append(83.0 + 0.0005 * i, 55.0 + 0.0005 * i));
    fix();
  }
  EXPECT_EQ(layer->segments().size(), 9u);
  EXPECT_EQ(layer->segments().back().to.index, 9);
  paint();  // walks again
  EXPECT_EQ(layer->segments().back().to.index, 10);
}

TEST_F(MapWidgetTest, FirstStoredFixOfAnEmptyTrackIsAZeroLengthSegment) {
  make_track(0);
  centre(83.0, 55.0, 5);
  layer->set_track(track.get());
  ASSERT_TRUE(append(83.0, 55.0));
  fix();
  // With no earlier point to start from, the segment begins and ends at index 0, so users of
  // segments() must accept equal ends.
  ASSERT_EQ(layer->segments().size(), 1u);
  EXPECT_EQ(layer->segments()[0].from.index, 0);
  EXPECT_EQ(layer->segments()[0].to.index, 0);
}

TEST_F(MapWidgetTest, WithoutATrackNothingIsDrawnOrHit) {
  // No set_track call comes first, so the fix, the paint and both lookups run without a track.
  centre(83.0, 55.0, 5);
  fix();
  EXPECT_TRUE(layer->segments().empty());
  const gfx::Surface s = paint();
  for (int y = 0; y < 260; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(s.at(x, y), ground);
  EXPECT_FALSE(layer->hit_test(skinner::Point{120, 160}));
  EXPECT_EQ(layer->point_index_at(skinner::Point{120, 160}), -1);
}

TEST_F(MapWidgetTest, SegmentsToPointsItCannotShowAreSkipped) {
  make_track(3, 100);
  ASSERT_TRUE(append(0.0, 0.0));  // a bogus fix far away
  centre(83.0, 55.001, 2);
  layer->set_track(track.get());
  bool far_end = false;
  // The segment to the far point, index 3, must be in the list, or the pixel checks below would
  // pass without testing anything.
  for (const auto& seg : layer->segments()) far_end = far_end || seg.to.index == 3;
  ASSERT_TRUE(far_end);
  const gfx::Surface s = paint();
  // A point that cannot be shown projects to (0, 0) with visible false. A line drawn without
  // looking at that flag would run into this corner.
  EXPECT_FALSE(is_track(s.at(0, 0)));
  EXPECT_FALSE(is_track(s.at(1, 1)));
}

}  // namespace
}  // namespace montaro::testing
