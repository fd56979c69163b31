// The values page of the running program, on every device kind, with a trip of a generated ski day
// (tools/nmea-daygen, then tools/trip-stats --stat) in the documents' trips folder: one row per
// value of the activity, in the chosen units, with the date of each value that was reached; the
// large display and the picture of the value's kind follow the selected row; Enter or a double
// tap selects the track point at which the value was reached and shows it on the map page.
// The dates are shown in the C locale, so the texts do not depend on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/StatsValues.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "document/Units.h"
#include "gps/GPSPoint.h"
#include "tests/app/AppDriver.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

// A ski day of two hours, made once for every test of this program.
struct SkiDay {
  TempDir dir;
  fs::path trip;        // the folder holding "ski-day.stat" and its track
  std::string summary;  // trip-stats' lines "key<TAB>value" of the whole trip
};

const SkiDay& ski_day() {
  static const std::unique_ptr<SkiDay> day = [] {
    auto d = std::make_unique<SkiDay>();
    const ToolOutput log = run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "5", "--duration", "120"}, d->dir.path());
    EXPECT_EQ(log.status, 0) << log.err;
    const fs::path nmea = d->dir.path() / "day.nmea";
    std::ofstream(nmea, std::ios::binary) << log.out;
    d->trip = d->dir.path() / "trip";
    fs::create_directories(d->trip);
    const ToolOutput stats = run_tool_in(
        TRIP_STATS_TOOL, {nmea.string(), "--activity", "Skiing", "--stat", (d->trip / "ski-day.stat").string()},
        d->dir.path());
    EXPECT_EQ(stats.status, 0) << stats.err;
    d->summary = stats.out;
    return d;
  }();
  return *day;
}

double summary_number(const std::string& key) {
  const std::string& text = ski_day().summary;
  const std::size_t at = text.find(key + "\t");
  return at == std::string::npos ? NAN : std::stod(text.substr(at + key.size() + 1));
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::wstring fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return widen(buffer);
}
std::wstring hours_minutes_seconds(double seconds) {
  const long s = static_cast<long>(seconds);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return widen(buffer);
}
// The short date and the time without seconds of the C locale.
std::wstring c_locale_stamp(const liba::DateTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d", t.get_month(), t.get_day(), t.get_year() % 100,
                t.get_hour(), t.get_minute());
  return widen(buffer);
}

enum class Units { metric, nautical };

// What the page shows for a value: its number in the user's units and the unit label, worked out
// here from the SI number with the units' definitions.
struct Shown {
  std::wstring text, units;
};
Shown expected(const Statistic::Value& value, Units units) {
  const double n = value.number();
  const bool metric = units == Units::metric;
  const std::wstring& key = value.key();
  if (key == L"ValueTopSpeed" || key == L"ValueAverageSpeed" || key == L"ValueMaxSlopeSpeed")
    return {fixed(metric ? n * 3.6 : n * 3600 / 1852, 1), metric ? L"km/h" : L"kn"};
  if (key == L"ValueTotalDistance" || key == L"ValueLongestSlopeDistance")
    return {fixed(metric ? n / 1000 : n / 1852, 1), metric ? L"km" : L"nmi"};
  if (key == L"ValueMinAltitude" || key == L"ValueMaxAltitude")
    return {fixed(metric ? n : n / 0.3048, 1), metric ? L"m" : L"ft"};
  if (key == L"ValueTotalTime" || key == L"ValueLiftTime" || key == L"ValueStartTime")
    return {hours_minutes_seconds(n), L"h:mm:ss"};
  if (key == L"ValueMaxSlopeAngle") return {fixed(n * 180 / 3.141592653589793, 0), L"°"};
  if (key == L"ValueNumberOfLifts") return {fixed(std::trunc(n), 0), L""};
  if (key == L"ValueCaloriesSkiing") return {fixed(n, 1), L"kcal"};
  ADD_FAILURE() << "no expectation for this key";
  return {};
}

// The keys of a few values of every kind, with the category picture each shows.
struct KindCase {
  const wchar_t* key;
  const wchar_t* category;  // "" for none
};
const KindCase kind_cases[] = {
    {L"ValueTopSpeed", L"Speed"},         {L"ValueTotalDistance", L"Distance"},
    {L"ValueMaxAltitude", L"Altitude"},   {L"ValueTotalTime", L"Time"},
    {L"ValueMaxSlopeAngle", L"Angle"},    {L"ValueNumberOfLifts", L""},
    {L"ValueCaloriesSkiing", L"Calories"}, {L"ValueMinAltitude", L"Altitude"},
};

class ValuesPage : public ::testing::TestWithParam<AppDevice> {
 protected:
  ValuesPage() : app(GetParam().config) {}

  // The program with the ski day among its trips (or none), the trip current and the values page
  // shown.
  void start(bool with_trip = true) {
    const fs::path trips = app.folder() / "documents" / "My Montaro";
    fs::create_directories(trips);
    if (with_trip)
      for (const auto& entry : fs::directory_iterator(ski_day().trip))
        fs::copy_file(entry.path(), trips / entry.path().filename());
    app.write_registry(L"COM0:", 9600);
    ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
    ASSERT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), with_trip ? 1u : 0u);
    // The page shows the trip selected in the trip list, which it makes the current one.
    ASSERT_EQ(app.ui([] { return Document::instance()->current_statistic_index(); }), -1);
    app.command(L"menuStatisticView");
    ASSERT_EQ(app.ui([] { return Document::instance()->current_statistic(); }) != nullptr, with_trip);
    ASSERT_TRUE(app.visible(L"Main", L"panStatsValues"));
    EXPECT_FALSE(app.visible(L"Main", L"panStatsList"));
    // The View menu marks the page shown.
    const std::vector<std::wstring> view = app.menu_entries(L"menuView");
    EXPECT_NE(std::find(view.begin(), view.end(), L"menuStatisticView*"), view.end());
    EXPECT_EQ(std::find(view.begin(), view.end(), L"menuRideView*"), view.end());
  }
  void finish() {
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }
  void set(const wchar_t* activity, Units units) {
    app.ui([&] {
      Document& document = *Document::instance();
      document.settings()[L"Statistic"][L"Activity"].set(std::wstring(activity));
      document.settings()[L"Navigation"][L"Units"].set(std::wstring(units == Units::metric ? L"0" : L"1"));
      Hint hint;
      hint.activity = true;
      document.update(hint);
    });
  }
  static app::ControlValuesGrid& grid() { return app_page().values(); }
  static app::StatsValues& app_page() {
    return *AppDriver::find_as<app::StatsValues>(L"Main", L"panStatsValues");
  }
  // A control of the values page (other pages have controls of the same names).
  template <class T>
  static T* on_page(const wchar_t* name) {
    return dynamic_cast<T*>(AppDriver::find_in(app_page().inner(), name));
  }
  std::wstring text_on_page(const wchar_t* name) {
    return app.ui([name]() -> std::wstring {
      if (auto* lcd = on_page<skinner::ControlLCD>(name)) return lcd->text();
      if (auto* frame = on_page<skinner::ControlFrame>(name)) return frame->text();
      ADD_FAILURE() << "no text control " << platform::text::to_utf8(name) << " on the values page";
      return L"";
    });
  }
  static const Statistic& trip() { return *Document::instance()->current_statistic(); }
  std::int32_t row_of(const wchar_t* key) {
    return app.ui([key] {
      const std::vector<std::wstring>& keys = *Document::instance()->current_value_keys();
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<std::int32_t>(i);
      return -1;
    });
  }
  std::int32_t selected_row() {
    return app.ui([] { return grid().get_selected(); });
  }
  // Moves the selection with the keys, as the user does.
  void select_row(std::int32_t row) {
    app.key(pw::vk::home);
    for (std::int32_t i = 0; i < row; ++i) app.key(pw::vk::down);
    ASSERT_EQ(selected_row(), row);
  }
  // The centre of a row in the list on the screen; the row must be in view.
  platform::gfx::Point row_on_screen(std::int32_t row) {
    return app.ui([row] {
      app::ControlValuesGrid& g = grid();
      const skinner::Control& cells = g.painter();
      const std::int32_t height = g.row_height(row);
      const skinner::Point at{cells.position().x + cells.size().x / 4,
                              cells.position().y + (row - g.get_top_row()) * height + height / 2};
      EXPECT_LT(at.y, cells.position().y + cells.size().y) << "row " << row << " is not in view";
      return pw::client_to_screen(AppDriver::form_named(L"Main")->window(), platform::gfx::Point{at.x, at.y});
    });
  }
  // Whether the map page shows (the main form's answer to the page's request for the map).
  bool map_shown() {
    return app.ui([&] {
      skinner::ControlPanel* page = app.main_form()->current_page();
      return page && page->name() == L"panStatsTrack";
    });
  }

  ScopedEnv locale{"LC_ALL", "C"};
  AppDriver app;
};

TEST_P(ValuesPage, EveryValueOfTheActivityInBothUnitSystemsWithTheDatesOfTheValuesReached) {
  start();
  EXPECT_EQ(text_on_page(L"ViewTitle"), L"Values - ski-day");

  // The trip the program loaded is the tool's.
  EXPECT_NEAR(app.ui([] { return trip().get(L"ValueTopSpeed").number(); }), summary_number("ValueTopSpeed"), 1e-6);
  const struct {
    const wchar_t* activity;
    std::int32_t rows;
  } activities[] = {{L"Skiing", 24}, {L"Cycling", 23}};
  for (const auto& a : activities) {
    for (Units units : {Units::metric, Units::nautical}) {
      SCOPED_TRACE(::testing::Message() << platform::text::to_utf8(a.activity)
                                      << (units == Units::metric ? " metric" : " nautical"));
      set(a.activity, units);
      app.ui([&] {
        const app::ControlValuesGrid& g = grid();
        const std::vector<std::wstring>& keys = *Document::instance()->current_value_keys();
        ASSERT_EQ(g.row_count(), a.rows);
        ASSERT_EQ(static_cast<std::int32_t>(keys.size()), a.rows);
        for (std::int32_t row = 0; row < a.rows; ++row) {
          const Statistic::Value& value = trip().get(keys[static_cast<std::size_t>(row)]);
          SCOPED_TRACE(platform::text::to_utf8(value.key()));
          EXPECT_EQ(g.cell_text(0, row), Document::instance()->translator().translate_text(value.key()));
          const bool reached = value.time() != liba::DateTime();
          EXPECT_EQ(g.cell_text(2, row), reached ? c_locale_stamp(value.time()) : L"");
        }
        for (const KindCase& c : kind_cases) {
          const auto at = std::find(keys.begin(), keys.end(), c.key);
          if (at == keys.end()) {
            // Only the calorie value of Skiing is not among Cycling's (it has none).
            EXPECT_EQ(std::wstring(c.key), L"ValueCaloriesSkiing");
            continue;
          }
          const Shown shown = expected(trip().get(c.key), units);
          EXPECT_EQ(g.cell_text(1, static_cast<std::int32_t>(at - keys.begin())), shown.text + L" " + shown.units)
              << platform::text::to_utf8(c.key);
        }
      });
    }
  }
  // The values that were reached at a moment show it; sums and averages have none.
  set(L"Skiing", Units::metric);
  for (const wchar_t* key : {L"ValueTopSpeed", L"ValueMaxAltitude", L"ValueMinAltitude", L"ValueTotalDistance"})
    EXPECT_NE(app.ui([&] { return grid().cell_text(2, row_of(key)); }), L"") << platform::text::to_utf8(key);
  for (const wchar_t* key : {L"ValueTotalTime", L"ValueMovingTime", L"ValueAverageSpeed", L"ValueCaloriesSkiing"})
    EXPECT_EQ(app.ui([&] { return grid().cell_text(2, row_of(key)); }), L"") << platform::text::to_utf8(key);
  // The distance was last counted at the day's last fix, the trip's stop time as the tool gives it.
  const std::string stop = ski_day().summary.substr(ski_day().summary.find("ValueStopTime\t") + 14, 19);
  liba::DateTime stop_time;
  ASSERT_TRUE(liba::from_string(std::string_view(stop), stop_time)) << stop;
  EXPECT_EQ(app.ui([&] { return grid().cell_text(2, row_of(L"ValueTotalDistance")); }), c_locale_stamp(stop_time));
  finish();
}

TEST_P(ValuesPage, TheLargeDisplayAndThePictureFollowTheSelectedRow) {
  start();
  set(L"Skiing", Units::metric);
  // At first row 0: Skiing's calorie value.
  EXPECT_EQ(selected_row(), 0);
  EXPECT_EQ(row_of(L"ValueCaloriesSkiing"), 0);
  EXPECT_EQ(text_on_page(L"lcdValue"), app.ui([] { return expected(trip().get(L"ValueCaloriesSkiing"), Units::metric).text; }));
  EXPECT_EQ(text_on_page(L"frmName"), L"Calories");
  for (Units units : {Units::metric, Units::nautical}) {
    set(L"Skiing", units);
    for (const KindCase& c : kind_cases) {
      SCOPED_TRACE(platform::text::to_utf8(c.key));
      select_row(row_of(c.key));
      const Shown shown = app.ui([&] { return expected(trip().get(c.key), units); });
      EXPECT_EQ(text_on_page(L"lcdValue"), shown.text);
      EXPECT_EQ(text_on_page(L"frmUnits"), shown.units);
      EXPECT_EQ(text_on_page(L"frmName"),
                app.ui([&] { return Document::instance()->translator().translate_text(c.key); }));
      app.ui([&] {
        auto* icon = on_page<skinner::ControlPicture>(L"Icon");
        ASSERT_TRUE(icon);
        if (*c.category == 0) {
          EXPECT_TRUE(icon->picture().empty());
        } else {
          const skinner::ImageRef wanted = icon->get_image(c.category, L"");
          ASSERT_FALSE(wanted.empty()) << "the skin has no picture " << platform::text::to_utf8(c.category);
          EXPECT_EQ(icon->picture().get_image(), wanted.get_image());
        }
      });
    }
  }
  // A tap moves the selection, and the display follows it; it asks for no map.
  select_row(0);
  const std::int32_t top_speed = row_of(L"ValueTopSpeed");
  app.driver().tap(row_on_screen(top_speed));
  app.ui([] {});
  EXPECT_EQ(selected_row(), top_speed);
  EXPECT_EQ(text_on_page(L"frmName"), L"Top speed");
  EXPECT_EQ(app.ui([] { return Document::instance()->selected_point(); }), -1);
  EXPECT_FALSE(map_shown());

  // A selection beyond the rows of a shorter list: row 0's value until the selection moves
  // (Cycling has no calorie value, its first row is the top speed).
  select_row(23);
  set(L"Cycling", Units::metric);
  EXPECT_EQ(selected_row(), 23);
  EXPECT_EQ(row_of(L"ValueTopSpeed"), 0);
  EXPECT_EQ(text_on_page(L"frmName"), L"Top speed");
  EXPECT_EQ(text_on_page(L"lcdValue"), app.ui([] { return expected(trip().get(L"ValueTopSpeed"), Units::metric).text; }));
  finish();
}

TEST_P(ValuesPage, EnterOrADoubleTapSelectsThePointOfTheValueAndAsksForTheMap) {
  start();
  set(L"Skiing", Units::metric);
  // The extremes were reached at fixes the track stored; the distance was last counted at the
  // day's last fix, standing still at the base, which the track did not store (it keeps a point
  // only a metre away from the last), so its point is the newest stored one and older than it.
  const struct {
    const wchar_t* key;
    bool double_tap;
    bool stored_at_its_time;
  } cases[] = {
      {L"ValueTopSpeed", false, true},     {L"ValueMaxAltitude", true, true},
      {L"ValueMinAltitude", false, true},  {L"ValueMaxSlopeSpeed", true, true},
      {L"ValueMaxLiftSpeed", false, true}, {L"ValueTotalDistance", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << platform::text::to_utf8(c.key) << (c.double_tap ? " double tap" : " Enter"));
    app.ui([] { Document::instance()->select_point(-1); });
    // Back to the values page for each case (the map page, where there is one, takes over).
    app.command(L"menuStatisticView");
    select_row(row_of(c.key));
    if (c.double_tap) {
      const platform::gfx::Point at = row_on_screen(row_of(c.key));
      app.driver().tap(at);
      app.driver().tap(at);
      app.ui([] {});
    } else {
      app.key(pw::vk::enter);
    }
    app.ui([&] {
      const Statistic::Value& value = trip().get(c.key);
      const std::int32_t point = Document::instance()->selected_point();
      // The point itself: one before the record count the value kept, and the very fix.
      EXPECT_EQ(point, value.point_index() - 1);
      GPSPoint stored;
      ASSERT_TRUE(Document::instance()->current_statistic()->track().read_point(point, stored));
      if (c.stored_at_its_time) {
        EXPECT_EQ(stored.date, value.time());
      } else {
        EXPECT_LT(stored.date.get_count(), value.time().get_count());
        EXPECT_EQ(point, Document::instance()->current_statistic()->track().level_count(0) - 1);
      }
      if (c.key == std::wstring(L"ValueTopSpeed")) {
        EXPECT_NEAR(stored.speed, value.number(), 0.01);
      }
      if (c.key == std::wstring(L"ValueMaxAltitude")) {
        EXPECT_NEAR(stored.height, value.number(), 0.01);
      }
    });
    // The map shows that point of the same trip.
    EXPECT_TRUE(map_shown());
    EXPECT_EQ(app.ui([] { return Document::instance()->current_statistic_index(); }), 0);
  }
  finish();
}

TEST_P(ValuesPage, WithoutATripTheListIsEmptyAndEnterDoesNothing) {
  start(false);
  set(L"Skiing", Units::metric);
  EXPECT_EQ(app.ui([] { return grid().row_count(); }), 0);
  EXPECT_EQ(text_on_page(L"ViewTitle"), L"Values");
  // The large display keeps what it showed.
  const std::wstring shown = text_on_page(L"lcdValue");
  app.key(pw::vk::down);
  app.key(pw::vk::enter);
  EXPECT_EQ(text_on_page(L"lcdValue"), shown);
  EXPECT_FALSE(map_shown());
  EXPECT_TRUE(app.visible(L"Main", L"panStatsValues"));
  finish();
}

INSTANTIATE_TEST_SUITE_P(Devices, ValuesPage, every_device_kind(), app_device_name);

// The page on the screen, as the user sees it on each device kind and on the landscape screens of
// both (every variant of the page's template): the ski day, Skiing, metric, the top speed selected.
class ValuesGolden : public ValuesPage {};

TEST_P(ValuesGolden, TheValuesPageMatchesItsGolden) {
  start();
  set(L"Skiing", Units::metric);
  select_row(row_of(L"ValueTopSpeed"));
  app.advance(1000);
  const platform::gfx::Surface screen = app.ui([&] { return app.driver().screen(); });
  platform::image::DecodeOptions options;
  options.keep_alpha = true;
  platform::image::Decoded shown = platform::image::decode(platform::image::encode_png(screen), options);
  ASSERT_TRUE(shown.ok()) << shown.error;
  EXPECT_TRUE(matches_golden(shown.picture, std::string("tests/app/golden/values-") + GetParam().name + ".png"));
  finish();
}

INSTANTIATE_TEST_SUITE_P(Screens, ValuesGolden,
                         ::testing::Values(AppDevice{"pocketpc", pw::Config::pocket_pc()},
                                           AppDevice{"pocketpc-toolbar", pw::Config::pocket_pc(4)},
                                           AppDevice{"pocketpc-landscape", pw::Config::pocket_pc().with_screen(320, 240)},
                                           AppDevice{"smartphone", pw::Config::smartphone()},
                                           AppDevice{"smartphone-landscape", pw::Config::smartphone().with_screen(220, 176)}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace montaro::testing
