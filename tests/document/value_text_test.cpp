// The values of a recorded trip as the values page shows them: the number in the user's units and
// the unit label, for every kind of value, in both unit systems.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "base/Text.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "document/ValueText.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/SkinFakes.h"

using montaro::testing::FakeSkinHost;
using montaro::testing::ProgramFolder;

namespace {

class ValueText : public ::testing::Test {
 protected:
  ValueText() {
    const std::filesystem::path path = program / "trip.stat";
    trip = std::make_unique<Statistic>(ProgramFolder::wide(path), document.trip_settings());
    trip->resume();
    // Two fixes 1000 m apart in latitude, 100 s apart, 200 m higher, at 10 m/s.
    GPSPoint a;
    a.latitude = 55;
    a.longitude = 83;
    a.height = 100;
    a.speed = 10;
    GPSPoint b = a;
    b.latitude = 55 + 1000.0 / 111195.0;
    b.height = 300;
    liba::DateTime t0, t1;
    EXPECT_TRUE(t0.set_date(2024, 2, 3) && t0.set_time(10, 0, 0));
    EXPECT_TRUE(t1.set_date(2024, 2, 3) && t1.set_time(10, 1, 40));
    a.date = t0;
    b.date = t1;
    trip->process_point(POSITION, a, t0);
    trip->process_point(POSITION, b, t1);
  }
  void set_units(const wchar_t* value) { document.settings()[L"Navigation"][L"Units"].set(std::wstring(value)); }
  std::wstring text(const wchar_t* key) { return document::value_text(trip->get(key), document); }
  std::wstring units(const wchar_t* key) { return document::value_units(trip->get(key), document, *properties); }

  ProgramFolder program;
  FakeSkinHost host;
  Document document{host};
  std::unique_ptr<Statistic> trip;
  std::unique_ptr<skinner::Properties> properties =
      skinner::Properties::create(host, Document::settings_skin_path, host.screen);
};

TEST_F(ValueText, EveryKindInBothSystems) {
  struct Case {
    const wchar_t* key;
    const wchar_t* metric_text;
    const wchar_t* metric_units;
    const wchar_t* nautical_text;
    const wchar_t* nautical_units;
  };
  const Case cases[] = {
      {L"ValueTopSpeed", L"36.0", L"Speed_UNITS", L"19.4", L"Speed_UNITS_GB"},
      {L"ValueMaxAltitude", L"300.0", L"ShortDistance_UNITS", L"984.3", L"ShortDistance_UNITS_GB"},
      {L"ValueNumberOfSlopes", L"0", L"", L"0", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::text::to_utf8(c.key));
    set_units(L"0");
    EXPECT_EQ(text(c.key), c.metric_text);
    EXPECT_EQ(units(c.key), c.metric_units);
    set_units(L"1");
    EXPECT_EQ(text(c.key), c.nautical_text);
    EXPECT_EQ(units(c.key), c.nautical_units);
  }
  // The other kinds through the document's formatters, whatever their numbers.
  set_units(L"1");
  EXPECT_EQ(units(L"ValueTotalDistance"), L"Distance_UNITS_GB");
  EXPECT_EQ(text(L"ValueTotalDistance"), document.format_distance(trip->get(L"ValueTotalDistance").number(), 1));
  EXPECT_EQ(units(L"ValueStartTime"), L"Time_UNITS");
  EXPECT_EQ(text(L"ValueStartTime"), document.format_time(trip->get(L"ValueStartTime").number()));
  EXPECT_EQ(units(L"ValueMaxSlopeAngle"), L"Slope_UNITS");
  EXPECT_EQ(text(L"ValueMaxSlopeAngle"), document.format_angle(trip->get(L"ValueMaxSlopeAngle").number()));
  // Calories: the number with one decimal and the translated label.
  const wchar_t* calories = L"ValueCaloriesSkiing";
  EXPECT_EQ(units(calories), L"Calories_UNITS");
  EXPECT_EQ(text(calories), liba::format_fixed(trip->get(calories).number(), 1));
}

TEST_F(ValueText, AFreshTripShowsZeros) {
  Statistic fresh(ProgramFolder::wide(program / "fresh.stat"), document.trip_settings());
  set_units(L"0");
  EXPECT_EQ(document::value_text(fresh.get(L"ValueTotalTime"), document), L"0:00:00");
  EXPECT_EQ(document::value_text(fresh.get(L"ValueTopSpeed"), document), L"0.0");
}

// A value keeps the track's record count when it was reached, one past its point's index; the
// pages select the point itself.
TEST_F(ValueText, ThePointOfAValueIsThePointItWasReachedAt) {
  const struct {
    const wchar_t* key;
    std::int32_t point;
  } cases[] = {
      {L"ValueTopSpeed", 0},        // the first fix: the second is not faster
      {L"ValueMinAltitude", 0},     // the first fix, 100 m
      {L"ValueMaxAltitude", 1},     // the second fix, 300 m
      {L"ValueTotalDistance", 1},   // counted last at the second fix
      {L"ValueTotalTime", -1},      // a sum: never reached at a point
      {L"ValueAverageSpeed", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::text::to_utf8(c.key));
    EXPECT_EQ(document::value_point(trip->get(c.key)), c.point);
    GPSPoint stored;
    if (c.point >= 0) {
      ASSERT_TRUE(trip->track().read_point(c.point, stored));
      EXPECT_EQ(stored.date, trip->get(c.key).time());
    }
  }
  Statistic fresh(ProgramFolder::wide(program / "fresh.stat"), document.trip_settings());
  EXPECT_EQ(document::value_point(fresh.get(L"ValueTopSpeed")), -1);
}

}  // namespace
