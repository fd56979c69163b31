// The small widgets: the centred picture, the LCD text drawn from glyph pictures, the rotated
// arrow, the multistate button and the progress bar, each with pictures of plain colours.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "tests/ui/FormTesting.h"
#include "tests/ui/Pictures.h"
#include "ui/widgets/Arrow.h"
#include "ui/widgets/ButtonMultistate.h"
#include "ui/widgets/Picture.h"
#include "ui/widgets/Progress.h"

namespace montaro::testing {
namespace {

namespace gfx = platform::gfx;
using skinner::Control;

const gfx::Pixel red = gfx::make_pixel(255, 0, 0);
const gfx::Pixel green = gfx::make_pixel(0, 255, 0);
const gfx::Pixel blue = gfx::make_pixel(0, 0, 255);
const gfx::Pixel white = gfx::make_pixel(255, 255, 255);

gfx::Surface plain(int w, int h, gfx::Pixel colour) { return gfx::Surface(w, h, colour); }

// Records value and click events that bubble up to the form.
class WidgetEvents : public OwnerRecorder {
 public:
  void on_value_changing(Control*, double v) override { journal.push_back(L"changing " + std::to_wstring(v)); }
  void on_value_changed(Control*) override { journal.push_back(L"changed"); }
};

const char* const widget_skin = R"(
<skin name="Widgets"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="200"/>
    <control name="lcd" type="LCD">
      <string key="Symbol">Lcd</string><string key="Text">12:21</string><string key="HAlignment">CENTER</string>
      <image key="Lcd1">0 0 0 0 4 6 4 6 s one</image>
      <image key="Lcd2">0 0 0 0 5 6 5 6 s two</image>
      <image key="LcdColon">0 0 0 0 2 3 2 3 s colon</image>
    </control>
    <control name="multi" type="Multi">
      <image key="State0Normal">0 0 0 0 4 4 4 4 s one</image>
      <image key="State1Normal">0 0 0 0 4 4 4 4 s two</image>
      <image key="State2Normal">0 0 0 0 2 3 2 3 s colon</image>
    </control>
    <control name="arrow" type="Arrow">
      <image key="Arrow">0 0 0 0 8 4 8 4 s halves</image>
      <pair key="ArrowPlacement" x="20" y="20"/>
    </control>
    <control name="bar" type="Progress">
      <image key="Background">0 0 0 0 4 4 4 4 s blue</image>
      <image key="Progress">0 0 0 0 4 4 4 4 s green</image>
      <image key="Track">0 0 0 0 4 4 4 4 s red</image>
      <image key="TrackDisabled">0 0 0 0 4 4 4 4 s white</image>
      <int key="TrackSize">10</int>
    </control>
  </form>
</skin>)";

class WidgetTest : public FormTest {
 protected:
  void SetUp() override {
    folder.write_bmp("one.bmp", plain(4, 6, red));
    folder.write_bmp("two.bmp", plain(5, 6, green));
    folder.write_bmp("colon.bmp", plain(2, 3, blue));
    folder.write_bmp("blue.bmp", plain(4, 4, blue));
    folder.write_bmp("green.bmp", plain(4, 4, green));
    folder.write_bmp("red.bmp", plain(4, 4, red));
    folder.write_bmp("white.bmp", plain(4, 4, white));
    gfx::Surface halves(8, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) halves.at(x, y) = x < 4 ? red : green;
    folder.write_bmp("halves.bmp", halves);
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create_from_image(host, compile_skin(widget_skin), folder.skin_path(), host.screen);
    ASSERT_TRUE(properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", &events);
    form->load();
  }
  void TearDown() override { form.reset(); }

  // Paints one control over a black surface of the form's size.
  gfx::Surface paint(Control& c) {
    gfx::Surface surface(240, 200);
    skinner::CanvasImpl impl(surface, Point{}, Point{240, 200});
    skinner::Canvas canvas(impl);
    c.paint(canvas, Point{}, Point{240, 200});
    return surface;
  }
  static gfx::Pixel rgb(const gfx::Surface& s, int x, int y) { return s.at(x, y) & 0xFFFFFFu; }
  // The colour a pixel shows, allowing for filtering: r g b w, . for black, ? for anything else.
  static char colour(const gfx::Surface& s, int x, int y) {
    const gfx::Pixel p = rgb(s, x, y);
    const bool r = gfx::pixel_r(p) > 240, g = gfx::pixel_g(p) > 240, b = gfx::pixel_b(p) > 240;
    const bool r0 = gfx::pixel_r(p) < 16, g0 = gfx::pixel_g(p) < 16, b0 = gfx::pixel_b(p) < 16;
    if (r && g && b) return 'w';
    if (r && g0 && b0) return 'r';
    if (g && r0 && b0) return 'g';
    if (b && r0 && g0) return 'b';
    return p == 0 ? '.' : '?';
  }
  // The colours along row y from x0 to x1 (excluded), one letter each: r g b w, or . for black.
  static std::string row(const gfx::Surface& s, int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x < x1; ++x) out += colour(s, x, y);
    return out;
  }
  static std::string column(const gfx::Surface& s, int x, int y0, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) out += row(s, y, x, x + 1);
    return out;
  }

  SkinFolder folder;
  WidgetEvents events;
  std::unique_ptr<skinner::Form> form;
};

TEST_F(WidgetTest, LcdMeasuresAndDrawsItsGlyphsSideBySideSkippingTheOnesItLacks) {
  skinner::ControlLCD lcd(*form, L"lcd", Control::from_skin);
  lcd.load();
  EXPECT_EQ(lcd.horizontal_alignment(), skinner::HAlignment::CENTER);
  EXPECT_EQ(lcd.text_width(), 4 + 5 + 2 + 5 + 4);
  EXPECT_EQ(lcd.text_height(), 6);
  lcd.set_bounds(Point{10, 10}, Point{25, 8});
  const gfx::Surface s = paint(lcd);
  // Centred with an odd difference of 5: two pixels left, three right.
  EXPECT_EQ(row(s, 10, 10, 35), "..rrrrgggggbbgggggrrrr...");
  EXPECT_EQ(row(s, 14, 10, 35), "..rrrrggggg..gggggrrrr...");  // the colon is 3 high
  EXPECT_EQ(row(s, 16, 10, 35), std::string(25, '.'));  // the glyphs are 6 high

  struct Case {
    const wchar_t* text;
    std::size_t lines;
    int width, height;
  };
  const Case cases[] = {
      {L"1/2", 1, 9, 6},       // the slash has no glyph and takes no room
      {L"12\n", 2, 9, 6},      // a trailing line feed gives an empty line of height 0
      {L"1\n:", 2, 4, 9},
      {L"", 1, 0, 0},
  };
  for (const Case& c : cases) {
    lcd.set_text(c.text);
    EXPECT_EQ(lcd.lines().size(), c.lines) << c.text;
    EXPECT_EQ(lcd.text_width(), c.width) << c.text;
    EXPECT_EQ(lcd.text_height(), c.height) << c.text;
  }
  lcd.set_text(L"1/2");
  EXPECT_EQ(row(paint(lcd), 12, 10, 35), "........rrrrggggg........");
  EXPECT_EQ(lcd.preferred_size(), (Point{9, 6}));  // the design size is 0 x 0
}

TEST_F(WidgetTest, LcdClipsToItsRectangleAndAlignsLeftAndRight) {
  skinner::ControlLCD lcd(*form, L"lcd", Control::from_skin);
  lcd.load();
  lcd.set_bounds(Point{10, 10}, Point{12, 4});
  const gfx::Surface s = paint(lcd);
  // Centred at x = 10 - 4: the first glyph is cut off, the second cut to the 4 rows.
  EXPECT_EQ(column(s, 12, 8, 16), "..gggg..");
  EXPECT_EQ(row(s, 11, 8, 24), "..gggggbbggggg..");
}

TEST_F(WidgetTest, PictureIsCentredAtItsOwnSizeWithTheOddPixelRightAndBelow) {
  skinner::ControlPicture picture(*form, L"pic", Control::without_kind);
  skinner::ImageRef ref;
  ASSERT_TRUE(ref.parse(L"0 0 0 0 5 6 5 6 s two", folder.skin_path(), 1.0));
  picture.set_picture(ref);
  picture.set_bounds(Point{20, 20}, Point{2, 3});
  const gfx::Surface s = paint(picture);
  // 5 wide over 2: trunc(-3 / 2) = -1, so one pixel left and two right; 6 high over 3: one above, two below.
  EXPECT_EQ(row(s, 21, 17, 26), "..ggggg..");
  EXPECT_EQ(column(s, 20, 17, 27), "..gggggg..");
}

TEST_F(WidgetTest, MultistateButtonAdvancesBeforeItsClickAndShowsTheStatesLooks) {
  skinner::ControlButtonMultistate b(3, *form, L"multi", Control::from_skin);
  b.load();
  EXPECT_EQ(b.get_looks().normal.picture.get_key()->name, L"one");
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    b.click(skinner::ClickInfo{});
    seen.push_back(b.get_state());
    EXPECT_EQ(b.get_looks().normal.picture.get_key()->name, b.state_looks(b.get_state()).normal.picture.get_key()->name);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_EQ(events.journal, (Journal{L"click multi", L"click multi", L"click multi"}));
  EXPECT_EQ(b.state_looks(2).normal.picture.get_key()->name, L"colon");
  struct Case {
    std::int32_t set, after;
  };
  for (const Case c : {Case{2, 2}, Case{3, 2}, Case{-1, 2}, Case{0, 0}}) {
    b.set_state(c.set);
    EXPECT_EQ(b.get_state(), c.after) << c.set;
  }
  skinner::ControlButtonMultistate single(1, *form, L"multi", Control::from_skin);
  single.click(skinner::ClickInfo{});
  EXPECT_EQ(single.get_state(), 0);
}

TEST_F(WidgetTest, ArrowTurnsClockwiseOnTheScreen) {
  skinner::ControlArrow arrow(*form, L"arrow", Control::from_skin);
  arrow.load();
  arrow.set_bounds(Point{0, 0}, Point{40, 40});
  EXPECT_EQ(arrow.pivot(), (Point{4, 2}));
  ASSERT_NE(arrow.arrow_bitmap(), nullptr);
  EXPECT_EQ(arrow.arrow_bitmap()->size(), (Point{8, 4}));
  // Unturned: red left of the pivot, green right of it.
  gfx::Surface s = paint(arrow);
  EXPECT_EQ(colour(s, 17, 20), 'r');
  EXPECT_EQ(colour(s, 22, 20), 'g');
  EXPECT_EQ(colour(s, 20, 16), '.');
  // A quarter turn: the right half now points down.
  arrow.set_angle(std::numbers::pi / 2);
  s = paint(arrow);
  EXPECT_EQ(colour(s, 20, 17), 'r');
  EXPECT_EQ(colour(s, 20, 22), 'g');
  EXPECT_EQ(colour(s, 16, 20), '.');
  EXPECT_EQ(colour(s, 23, 20), '.');
}

TEST_F(WidgetTest, ArrowFarOutsideItsControlDrawsNothingOutsideIt) {
  skinner::ControlArrow arrow(*form, L"arrow", Control::from_skin);
  arrow.load();
  arrow.set_bounds(Point{100, 100}, Point{10, 10});  // the placement (20, 20) lies outside
  arrow.set_angle(1.0);
  const gfx::Surface s = paint(arrow);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x) ASSERT_EQ(rgb(s, x, y), 0u) << x << "," << y;
}

TEST_F(WidgetTest, ProgressValueIsClampedAndAnnouncedOnlyWhenItChanges) {
  skinner::ControlProgress bar(*form, L"bar", Control::from_skin);
  bar.load();
  struct Case {
    double set, stored;
    bool announced;
  };
  const Case cases[] = {{1.7, 1.0, true}, {1.0, 1.0, false}, {-3.0, 0.0, true}, {0.25, 0.25, true},
                        {std::nan(""), 0.25, false}};
  for (const Case& c : cases) {
    events.journal.clear();
    bar.set_value(c.set);
    EXPECT_EQ(bar.get_value(), c.stored) << c.set;
    EXPECT_EQ(events.journal, c.announced ? Journal{L"changed"} : Journal{}) << c.set;
  }
}

TEST_F(WidgetTest, ProgressProposesTheValueUnderThePointerWithoutTakingIt) {
  skinner::ControlProgress bar(*form, L"bar", Control::from_skin);
  bar.load();
  EXPECT_EQ(bar.orientation(), 3);
  EXPECT_EQ(bar.track_size(), 10);
  bar.set_bounds(Point{20, 30}, Point{110, 50});
  bar.on_pointer_down(Point{75, 40}, false);
  bar.on_pointer_move(Point{22, 40});  // left of x + T / 2
  bar.on_pointer_up(Point{22, 40}, false);
  bar.on_pointer_move(Point{100, 40});  // released: no proposal
  bar.on_pointer_down(Point{100, 40}, true);  // a double click proposes nothing
  EXPECT_EQ(events.journal, (Journal{L"changing 0.500000", L"changing 0.000000"}));
  EXPECT_EQ(bar.get_value(), 0.0);
}

TEST_F(WidgetTest, ProgressValueAtEachOrientation) {
  skinner::ControlProgress bar(*form, L"bar", Control::from_skin);
  bar.load();
  bar.set_bounds(Point{20, 30}, Point{110, 50});  // T = 10: along x 100 pixels, along y 40
  // Orientations are skin values; the test sets them through a form whose skin says so.
  struct Case {
    int orientation;
    Point p;
    double value;
  };
  const Case cases[] = {
      {0, {50, 45}, 0.25}, {1, {125, 40}, 0.0},  {1, {75, 40}, 0.5},  {2, {50, 45}, 0.75},
      {3, {75, 40}, 0.5},  {3, {200, 40}, 1.0}, {7, {75, 40}, 0.0},
  };
  for (const Case& c : cases) {
    const std::string skin = std::string(R"(<skin name="O"><resolution width="240" height="320"/>
      <form name="F"><pair key="Size" x="240" y="200"/><control name="bar" type="Progress">
      <int key="Orientation">)") + std::to_string(c.orientation) + R"(</int><int key="TrackSize">10</int>
      </control></form></skin>)";
    auto props = skinner::Properties::create_from_image(host, compile_skin(skin), folder.skin_path(), host.screen);
    skinner::Form f(nullptr, *props, L"F", nullptr);
    skinner::ControlProgress b(f, L"bar", Control::from_skin);
    b.load();
    b.set_bounds(Point{20, 30}, Point{110, 50});
    EXPECT_DOUBLE_EQ(b.value_at(c.p), c.value) << c.orientation << " at " << c.p.x << "," << c.p.y;
  }
  // A control as long as its thumb has no track: every point proposes 0.
  bar.set_bounds(Point{20, 30}, Point{10, 50});
  EXPECT_EQ(bar.value_at(Point{29, 40}), 0.0);
}

TEST_F(WidgetTest, ProgressFillsAndPlacesTheThumbAlongTheTrack) {
  skinner::ControlProgress bar(*form, L"bar", Control::from_skin);
  bar.load();
  bar.set_bounds(Point{0, 0}, Point{110, 10});
  bar.set_value(0.5);
  gfx::Surface s = paint(bar);
  EXPECT_EQ(row(s, 5, 0, 110), std::string(50, 'g') + std::string(10, 'r') + std::string(50, 'b'));
  bar.set_enabled(false);
  s = paint(bar);
  EXPECT_EQ(row(s, 5, 45, 65), std::string(5, 'g') + std::string(10, 'w') + std::string(5, 'b'));
  // A thumb longer than the control: nothing to fill, no negative sizes; the thumb keeps its length.
  bar.set_enabled(true);
  bar.set_bounds(Point{0, 0}, Point{6, 10});
  s = paint(bar);
  EXPECT_EQ(row(s, 5, 0, 12), "rrrrrrrrrr..");
}

}  // namespace
}  // namespace montaro::testing
