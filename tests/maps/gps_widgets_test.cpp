// The receiver widgets: the speedometer needle's angle, the receiver state picture and text, and
// the sky view, fed by a fake receiver through the listener registry as the main form feeds them.
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gps/Driver.h"
#include "maps/GPSWidgets.h"
#include "platform/window/Headless.h"
#include "tests/support/Golden.h"
#include "tests/support/SkinFakes.h"
#include "tests/support/SkinSources.h"
#include "tests/ui/Pictures.h"
#include "ui/Canvas.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Properties.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;
namespace pw = platform::window;
using skinner::Control;
using skinner::Point;

constexpr double pi = std::numbers::pi;

class FakeDriver : public gps::Driver {
 public:
  GPSState state() const override { return reported_state; }
  std::int32_t queued_fix_count() const override { return 0; }
  std::optional<gps::QueuedFix> pop_fix() override { return std::nullopt; }
  GPSPoint current_fix() const override { return GPSPoint{}; }
  std::vector<Satellite> satellites() const override { return in_view; }

  GPSState reported_state = NO_GPS;
  std::vector<Satellite> in_view;
};

// One plain colour per picture, so a pixel tells which picture is drawn there.
const gfx::Pixel state_colours[] = {gfx::make_pixel(200, 0, 0), gfx::make_pixel(0, 200, 0), gfx::make_pixel(0, 0, 200),
                                    gfx::make_pixel(200, 200, 0)};
gfx::Pixel satellite_colour(int level) { return gfx::make_pixel(10 + 20 * level, 0, 250 - 20 * level); }
const gfx::Pixel sky_colour = gfx::make_pixel(90, 90, 90);

const char* const gps_skin = R"(
<skin name="Gps"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="266"/>
    <control name="needle" type="Custom">
      <int key="max_speed">10</int><int key="start_angle">90</int><int key="stop_angle">270</int>
    </control>
    <control name="plain" type="Custom"/>
    <control name="state" type="Custom">
      <image key="NO_GPS">0 0 0 0 4 4 4 4 s state0</image>
      <image key="NO_DATA">0 0 0 0 4 4 4 4 s state1</image>
      <image key="NO_POSITION">0 0 0 0 4 4 4 4 s state2</image>
      <image key="POSITION">0 0 0 0 4 4 4 4 s state3</image>
    </control>
    <control name="text" type="Custom"/>
    <control name="sky" type="Custom">
      <image key="Background">0 0 0 0 225 225 225 225 s sky</image>
      <image key="satellite_0">0 0 0 0 3 3 3 3 s sat0</image>
      <image key="satellite_1">0 0 0 0 3 3 3 3 s sat1</image>
      <image key="satellite_2">0 0 0 0 3 3 3 3 s sat2</image>
      <image key="satellite_3">0 0 0 0 3 3 3 3 s sat3</image>
      <image key="satellite_4">0 0 0 0 3 3 3 3 s sat4</image>
      <image key="satellite_5">0 0 0 0 3 3 3 3 s sat5</image>
      <image key="satellite_6">0 0 0 0 3 3 3 3 s sat6</image>
      <image key="satellite_7">0 0 0 0 3 3 3 3 s sat7</image>
      <image key="satellite_8">0 0 0 0 3 3 3 3 s sat8</image>
      <image key="satellite_9">0 0 0 0 3 3 3 3 s sat9</image>
    </control>
    <control name="madeNeedle" type="Speedometer"/>
    <control name="madeState" type="GPSState"/>
    <control name="madeText" type="GPSStateText"/>
    <control name="madeSky" type="SkyView"/>
  </form>
</skin>)";

class GpsWidgetTest : public ::testing::Test {
 protected:
  GpsWidgetTest() : driver((skinner::forget_device_kind(), pw::Config{})) {}
  ~GpsWidgetTest() override { skinner::forget_device_kind(); }

  void SetUp() override {
    for (int i = 0; i < 4; ++i) folder.write_bmp("state" + std::to_string(i) + ".bmp", gfx::Surface(4, 4, state_colours[i]));
    for (int i = 0; i < 10; ++i) folder.write_bmp("sat" + std::to_string(i) + ".bmp", gfx::Surface(3, 3, satellite_colour(i)));
    folder.write_bmp("sky.bmp", gfx::Surface(225, 225, sky_colour));
    host.default_language = {
        {L"ControlGPSStateText_NO_GPS", L"none"},
        {L"ControlGPSStateText_NO_POSITION", L"searching %ControlGPSStateText_SATELITES%"},
        {L"ControlGPSStateText_POSITION", L"%ControlGPSStateText_SATELITES% in view, %ControlGPSStateText_SATELITES%"},
    };
    properties = skinner::Properties::create_from_image(host, compile_skin(gps_skin), folder.skin_path(), host.screen);
    ASSERT_TRUE(properties && properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", nullptr);
  }
  void TearDown() override {
    widgets.clear();
    form.reset();
  }

  template <class T>
  T& make(const wchar_t* name) {
    auto widget = std::make_unique<T>(*form, name, Control::from_skin);
    T& made = *widget;
    widgets.push_back(std::move(widget));
    made.load();
    return made;
  }

  // Paints one control over a black surface.
  static gfx::Surface paint(Control& c, Point size) {
    gfx::Surface surface(size.x, size.y);
    skinner::CanvasImpl impl(surface, Point{}, size);
    skinner::Canvas canvas(impl);
    c.paint(canvas, Point{}, size);
    return surface;
  }
  static gfx::Pixel rgb(const gfx::Surface& s, int x, int y) { return s.at(x, y) & 0xFFFFFFu; }

  pw::TestDriver driver;
  FakeSkinHost host;
  SkinFolder folder;
  std::unique_ptr<skinner::Properties> properties;
  std::unique_ptr<skinner::Form> form;
  std::vector<std::unique_ptr<Control>> widgets;
  FakeDriver receiver;
};

GPSPoint moving_at(double speed) {
  GPSPoint p;
  p.speed = speed;
  return p;
}

TEST_F(GpsWidgetTest, TheNeedleRunsFromTheStartToTheStopAngleAndStaysWithinThem) {
  auto& needle = make<skinner::ControlSpeedometer>(L"needle");
  EXPECT_EQ(needle.max_speed(), 10.0);
  EXPECT_DOUBLE_EQ(needle.start_angle(), pi / 2);
  EXPECT_DOUBLE_EQ(needle.stop_angle(), 3 * pi / 2);
  struct Case {
    double speed, angle;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{0, pi / 2},       {10, 3 * pi / 2}, {5, pi},      {2.5, 3 * pi / 4},
                        {20, 3 * pi / 2},  {-5, pi / 2},     {nan, pi / 2}, {inf, 3 * pi / 2}};
  for (const Case& c : cases) {
    gps::Listener::notify_position(&receiver, moving_at(c.speed), liba::DateTime{});
    EXPECT_DOUBLE_EQ(needle.get_angle(), c.angle) << c.speed;
  }
}

TEST_F(GpsWidgetTest, WithoutAFullScaleTheNeedleRestsAtItsStartAngle) {
  auto& needle = make<skinner::ControlSpeedometer>(L"needle");
  gps::Listener::notify_position(&receiver, moving_at(4), liba::DateTime{});
  for (const double scale : {0.0, -10.0, std::numeric_limits<double>::quiet_NaN()}) {
    needle.set_max_speed(scale);
    EXPECT_DOUBLE_EQ(needle.get_angle(), pi / 2) << scale;
  }
  // A full scale given later turns it at once.
  needle.set_max_speed(8);
  EXPECT_DOUBLE_EQ(needle.get_angle(), pi);
}

TEST_F(GpsWidgetTest, ASpeedometerWithoutSkinKeysKeepsItsFullScaleTruncated) {
  auto& needle = make<skinner::ControlSpeedometer>(L"plain");
  EXPECT_EQ(needle.max_speed(), 0.0);
  EXPECT_EQ(needle.get_angle(), 0.0);
  needle.set_max_speed(27.78);
  needle.load();  // a skin reload: no "max_speed" in the skin keeps the page's scale, truncated
  EXPECT_EQ(needle.max_speed(), 27.0);
}

TEST_F(GpsWidgetTest, TheStatePictureFollowsTheReceiverAndShowsNoReceiverWithoutOne) {
  auto& state = make<ControlGPSState>(L"state");
  EXPECT_FALSE(state.want_focus());
  state.set_bounds(Point{0, 0}, Point{8, 8});
  EXPECT_EQ(state.state(), NO_GPS);
  for (const GPSState s : {NO_DATA, NO_POSITION, POSITION, NO_GPS}) {
    receiver.reported_state = s;
    gps::Listener::notify_state_changed(&receiver);
    EXPECT_EQ(state.state(), s);
    const gfx::Surface drawn = paint(state, Point{8, 8});
    EXPECT_EQ(rgb(drawn, 0, 0), state_colours[s]) << s;
    EXPECT_EQ(rgb(drawn, 7, 7), state_colours[s]) << s;  // stretched over the whole control
  }
  receiver.reported_state = POSITION;
  gps::Listener::notify_state_changed(&receiver);
  gps::Listener::notify_state_changed(nullptr);
  EXPECT_EQ(state.state(), NO_GPS);
  EXPECT_EQ(rgb(paint(state, Point{8, 8}), 3, 3), state_colours[NO_GPS]);
  // A state the receiver does not know draws nothing.
  receiver.reported_state = static_cast<GPSState>(7);
  gps::Listener::notify_state_changed(&receiver);
  EXPECT_EQ(rgb(paint(state, Point{8, 8}), 3, 3), 0u);
}

TEST_F(GpsWidgetTest, TheStateTextIsTranslatedWithTheSatelliteCountPutIn) {
  auto& text = make<ControlGPSStateText>(L"text");
  struct Case {
    bool with_driver;
    GPSState state;
    std::size_t satellites;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {false, POSITION, 3, L"none"},                   // no driver: NO_GPS, no count
      {true, NO_GPS, 2, L"none"},                      // the text without a placeholder
      {true, NO_DATA, 2, L""},                         // no such key: empty
      {true, NO_POSITION, 0, L"searching "},           // an empty list: the placeholder goes
      {true, NO_POSITION, 4, L"searching 4"},          //
      {true, POSITION, 12, L"12 in view, 12"},         // every placeholder
      {true, static_cast<GPSState>(9), 5, L""},        // a state without a name
  };
  for (const Case& c : cases) {
    receiver.reported_state = c.state;
    receiver.in_view.assign(c.satellites, Satellite{1, 45, 90, 30});
    gps::Listener::notify_state_changed(c.with_driver ? &receiver : nullptr);
    EXPECT_EQ(text.text(), c.shown) << c.state << " " << c.satellites;
  }
}

// A position that came before the first satellite report (GSV every few seconds) must not keep
// the count blank while the state stays: the fixes after it bring the count in.
TEST_F(GpsWidgetTest, TheStateTextTakesUpTheSatellitesThatArriveWhileTheStateStays) {
  auto& text = make<ControlGPSStateText>(L"text");
  receiver.reported_state = POSITION;
  receiver.in_view.clear();
  gps::Listener::notify_state_changed(&receiver);
  EXPECT_EQ(text.text(), L" in view, ");
  const GPSPoint fix;
  const liba::DateTime time;
  for (const std::size_t satellites : {7u, 9u, 0u}) {
    receiver.in_view.assign(satellites, Satellite{1, 45, 90, 30});
    gps::Listener::notify_position(&receiver, fix, time);
    const std::wstring count = satellites ? std::to_wstring(satellites) : L"";
    EXPECT_EQ(text.text(), count + L" in view, " + count) << satellites;
  }
}

TEST_F(GpsWidgetTest, TheSignalStrengthPicksThePictureAndCountsBelowZeroAsZero) {
  struct Case {
    std::int32_t snr, index;
  };
  const Case cases[] = {{0, 0}, {9, 0}, {10, 1}, {55, 5}, {99, 9}, {100, 9}, {-1, 0}, {-40, 0}};
  for (const Case& c : cases) EXPECT_EQ(skinner::ControlSkyView::picture_index(c.snr), c.index) << c.snr;
}

TEST_F(GpsWidgetTest, TheSkyPlotHasTheZenithInTheCentreAndNorthUp) {
  struct Case {
    std::int32_t elevation, azimuth, height;
    Point offset;
  };
  const Case cases[] = {
      {90, 123, 225, {0, 0}},     // overhead
      {0, 0, 225, {0, -90}},      // north on the horizon: 0.4 of the height above the centre
      {0, 90, 225, {90, 0}},      // east right
      {0, 180, 225, {0, 90}},     // south below
      {0, 270, 225, {-90, 0}},    // west left
      {45, 45, 225, {31, -31}},   // halfway up, north-east
      {30, 0, 100, {0, -26}},     // a smaller background: 60 x 100 / 225, truncated
      {0, 0, 50, {0, -20}},       // smaller than 225 pixels still plots (a fractional factor)
  };
  for (const Case& c : cases)
    EXPECT_EQ(skinner::ControlSkyView::plot_offset(Satellite{1, c.elevation, c.azimuth, 40}, c.height), c.offset)
        << c.elevation << " " << c.azimuth << " " << c.height;
}

TEST_F(GpsWidgetTest, TheSkyViewDrawsEachSatelliteWithThePictureOfItsSignal) {
  auto& sky = make<skinner::ControlSkyView>(L"sky");
  sky.set_bounds(Point{0, 0}, Point{240, 240});
  receiver.in_view = {{1, 90, 0, 5}, {2, 0, 90, 45}, {3, 0, 270, 99}, {4, 0, 180, -3}};
  gps::Listener::notify_state_changed(&receiver);
  ASSERT_EQ(sky.satellites().size(), 4u);
  const gfx::Surface drawn = paint(sky, Point{240, 240});
  const int c = 112;  // the background's centre
  EXPECT_EQ(rgb(drawn, c, c), satellite_colour(0));
  EXPECT_EQ(rgb(drawn, c + 90, c), satellite_colour(4));
  EXPECT_EQ(rgb(drawn, c - 90, c), satellite_colour(9));
  EXPECT_EQ(rgb(drawn, c, c + 90), satellite_colour(0));
  EXPECT_EQ(rgb(drawn, c + 45, c), sky_colour);
  // Beyond the background the control is white.
  EXPECT_EQ(rgb(drawn, 230, 230), 0xFFFFFFu);

  // An empty list leaves the plain background; losing the receiver clears the copy.
  receiver.in_view.clear();
  gps::Listener::notify_state_changed(&receiver);
  EXPECT_EQ(rgb(paint(sky, Point{240, 240}), c, c), sky_colour);
  receiver.in_view = {{1, 90, 0, 5}};
  gps::Listener::notify_state_changed(&receiver);
  gps::Listener::notify_state_changed(nullptr);
  EXPECT_TRUE(sky.satellites().empty());
  EXPECT_EQ(rgb(paint(sky, Point{240, 240}), c, c), sky_colour);
}

TEST_F(GpsWidgetTest, SkinEntriesOfTheFourTypesMakeTheWidgets) {
  skinner::register_gps_controls();
  form->load();
  EXPECT_NE(dynamic_cast<skinner::ControlSpeedometer*>(form->find_control(L"madeNeedle")), nullptr);
  EXPECT_NE(dynamic_cast<ControlGPSState*>(form->find_control(L"madeState")), nullptr);
  EXPECT_NE(dynamic_cast<ControlGPSStateText*>(form->find_control(L"madeText")), nullptr);
  EXPECT_NE(dynamic_cast<skinner::ControlSkyView*>(form->find_control(L"madeSky")), nullptr);
  // Made by the skin, they listen as well.
  receiver.reported_state = POSITION;
  gps::Listener::notify_state_changed(&receiver);
  EXPECT_EQ(dynamic_cast<ControlGPSState*>(form->find_control(L"madeState"))->state(), POSITION);
}

// A form of one of the program's skins (`skin` below the program folder), its receiver widgets
// made by the skin; the named one is moved to the top-left corner, to be painted alone.
class ProgramSkinTest : public GpsWidgetTest {
 protected:
  template <class T>
  T* widget(const char* skin, const wchar_t* form_name, const wchar_t* name) {
    const std::filesystem::path path = std::filesystem::path(MONTARO_BINARY_DIR) / "program/skins" / skin;
    program_skin = skinner::Properties::create_from_image(host, read_test_file(path), path.wstring(), host.screen);
    if (!program_skin || !program_skin->has_skin()) return nullptr;
    skinner::register_gps_controls();
    program_form = std::make_unique<skinner::Form>(nullptr, *program_skin, form_name, nullptr);
    program_form->load();
    T* found = dynamic_cast<T*>(program_form->find_control(name));
    if (found) found->set_bounds(Point{0, 0}, found->size());
    return found;
  }
  void TearDown() override {
    program_form.reset();
    GpsWidgetTest::TearDown();
  }

  std::unique_ptr<skinner::Properties> program_skin;
  std::unique_ptr<skinner::Form> program_form;
};

// The receiver scanner's sky view in the program's dialog skin, with one satellite of each signal
// level around the sky and one overhead.
TEST_F(ProgramSkinTest, TheScannersSkyViewInTheDialogSkin) {
  auto* sky = widget<skinner::ControlSkyView>("settings/settings.skin", L"GPSSettings", L"SkyView");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->size(), (Point{100, 100}));
  receiver.in_view.clear();
  for (int level = 0; level < 10; ++level)
    receiver.in_view.push_back(Satellite{level + 1, 10 + 25 * (level % 3), 36 * level, 10 * level + 5});
  receiver.in_view.push_back(Satellite{20, 90, 0, 48});
  gps::Listener::notify_state_changed(&receiver);
  EXPECT_TRUE(matches_golden(paint(*sky, sky->size()), "tests/maps/golden/sky_view.png"));
}

// The speedometer of the program's main skin, its needle at 60 per cent of a 100 km/h scale: the
// needle turns about the dial's centre and points at the fourth long tick.
TEST_F(ProgramSkinTest, TheSpeedometerInTheMainSkin) {
  auto* needle = widget<skinner::ControlSpeedometer>("main/main.skin", L"PageRide", L"Speedometer");
  ASSERT_NE(needle, nullptr);
  needle->set_max_speed(100 / 3.6);
  gps::Listener::notify_position(&receiver, moving_at(60 / 3.6), liba::DateTime{});
  EXPECT_TRUE(matches_golden(paint(*needle, needle->size()), "tests/maps/golden/speedometer.png"));
}

}  // namespace
}  // namespace montaro::testing
