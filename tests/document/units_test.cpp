/*
 * Checks how the document turns stored SI quantities into text and how it reads its speed and
 * angle thresholds, in metric and in nautical units. The tests write the settings as text under
 * Navigation and then call the document, which looks the values up at each call, so one document
 * can switch systems back and forth. The unit setting decides the number, the label and also the
 * unit in which the minimum speed is stored.
 */
#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/Document.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/SkinFakes.h"

using montaro::testing::FakeSkinHost;
using montaro::testing::ProgramFolder;

namespace {

// The members are built in this order: the program folder and the host exist before the document,
// which is constructed with the host, and outlive it.
class Units : public ::testing::Test {
 protected:
  // Takes text, as the setting is stored, so tests can also pass values that are no number.
  void set_units(const std::wstring& value) { document.settings()[L"Navigation"][L"Units"].set(value); }
  void set_navigation(const wchar_t* name, const std::wstring& value) {
    document.settings()[L"Navigation"][name].set(value);
  }

  ProgramFolder program;
  FakeSkinHost host;
  Document document{host};
};

using Format = std::function<std::wstring(const Document&)>;

}  // namespace

// Every quantity in both systems, as the values and pages print it. The setting is read at every
// call, so one document serves all rows.
TEST_F(Units, EveryQuantityFormatsInBothSystems) {
  // One quantity with its expected text in each system; the format call gets the document after
  // the units were set.
  struct Case {
    const char* what;
    Format format;
    const wchar_t* metric;
    const wchar_t* nautical;
  };
  // Speeds go in as m/s: 10 gives 36.0 km/h or 19.4 knots. Distances go in as metres and come out
  // in kilometres or nautical miles, so 1852 m is 1.9 or exactly 1.0. Numbers are rounded, as 0.5
  // rad is 28.65 degrees and prints 29, but time drops its fraction: 59.99 s prints 0:00:59. Time
  // and angle look the same in both systems.
  const std::vector<Case> cases = {
      {"10 m/s", [](const Document& d) { return d.format_speed(10, 1); }, L"36.0", L"19.4"},
      {"speed, no decimals", [](const Document& d) { return d.format_speed(1, 0); }, L"4", L"2"},
      {"speed, three decimals", [](const Document& d) { return d.format_speed(-2.5, 3); }, L"-9.000", L"-4.860"},
      {"1852 m", [](const Document& d) { return d.format_distance(1852, 1); }, L"1.9", L"1.0"},
      {"1852 m for the map's scale", [](const Document& d) { return d.distance_format().format_distance(1852, 1); },
       L"1.9", L"1.0"},
      {"100 m for the map's scale",
       [](const Document& d) { return d.distance_format().format_short_distance(100, 1); }, L"100.0", L"328.1"},
      {"250 m", [](const Document& d) { return d.format_distance(250, 2); }, L"0.25", L"0.13"},
      // A foot is 0.3048 m: 100 m are 328.08 ft.
      {"a height of 100 m", [](const Document& d) { return d.format_short_distance(100, 1); }, L"100.0", L"328.1"},
      {"a height of -30.48 m", [](const Document& d) { return d.format_short_distance(-30.48, 0); }, L"-30",
       L"-100"},
      {"70 kg", [](const Document& d) { return d.format_weight(70, 1); }, L"70.0", L"154.3"},
      {"3725 s", [](const Document& d) { return d.format_time(3725); }, L"1:02:05", L"1:02:05"},
      {"ten hours", [](const Document& d) { return d.format_time(36000); }, L"10:00:00", L"10:00:00"},
      {"a fraction of a second", [](const Document& d) { return d.format_time(59.99); }, L"0:00:59", L"0:00:59"},
      {"-0.1 rad", [](const Document& d) { return d.format_angle(-0.1); }, L"-6", L"-6"},
      {"0.5 rad", [](const Document& d) { return d.format_angle(0.5); }, L"29", L"29"},
  };
  // Each row goes back from nautical to metric, so a value remembered from the previous row would
  // fail here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_units(L"0");
    EXPECT_TRUE(document.metric_units());
    EXPECT_EQ(c.format(document), c.metric);
    set_units(L"1");
    EXPECT_FALSE(document.metric_units());
    EXPECT_EQ(c.format(document), c.nautical);
  }
}

TEST_F(Units, AnyOtherUnitsValueIsNauticalAndAnUnreadableOneMetric) {
  // Any number other than zero selects nautical units, and blanks around it do not matter. Text
  // that gives no number counts as zero, which is metric.
  for (const wchar_t* value : {L"1", L"2", L"-1", L" 7 "}) {
    set_units(value);
    EXPECT_FALSE(document.metric_units()) << platform::text::to_utf8(value);
  }
  for (const wchar_t* value : {L"0", L"", L"metric", L" 0"}) {
    set_units(value);
    EXPECT_TRUE(document.metric_units()) << platform::text::to_utf8(value);
  }
}

TEST_F(Units, NumbersIgnoreTheLocale) {
  // Returns null if the locale is missing. German writes a decimal comma, so locale-dependent code
  // would print 36,0 and read the stored 1.5 as 1.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  set_units(L"0");
  const std::wstring speed = document.format_speed(10, 1);
  const std::wstring distance = document.format_distance(1500, 3);
  set_navigation(L"MinSpeed", L"1.5");
  const double min_speed = document.min_speed();
  // The locale belongs to the whole process, so it is put back before the checks; the results were
  // taken while the German one was active.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(speed, L"36.0");
  EXPECT_EQ(distance, L"1.500");
  EXPECT_DOUBLE_EQ(min_speed, 1.5 / 3.6);
}

TEST_F(Units, LabelsAreTheTranslatedKeysOfTheSystem) {
  // Only three keys are translated, so the other labels show which key was asked for. Nautical
  // labels use the key with _GB added, except time and angle, which keep one key for both systems.
  host.default_language = {{L"Speed_UNITS", L"km/h"}, {L"Speed_UNITS_GB", L"kn"}, {L"Time_UNITS", L"h:m:s"}};
  const std::unique_ptr<skinner::Properties> properties =
      skinner::Properties::create(host, Document::settings_skin_path, host.screen);
  set_units(L"0");
  EXPECT_EQ(document.speed_units(*properties), L"km/h");
  EXPECT_EQ(document.weight_units(*properties), L"Weight_UNITS");  // untranslated keys show as themselves
  EXPECT_EQ(document.distance_units(*properties), L"Distance_UNITS");
  EXPECT_EQ(document.short_distance_units(*properties), L"ShortDistance_UNITS");
  EXPECT_EQ(document.time_units(*properties), L"h:m:s");
  EXPECT_EQ(document.angle_units(*properties), L"Slope_UNITS");
  set_units(L"1");
  EXPECT_EQ(document.speed_units(*properties), L"kn");
  EXPECT_EQ(document.weight_units(*properties), L"Weight_UNITS_GB");
  EXPECT_EQ(document.distance_units(*properties), L"Distance_UNITS_GB");
  EXPECT_EQ(document.short_distance_units(*properties), L"ShortDistance_UNITS_GB");
  EXPECT_EQ(document.time_units(*properties), L"h:m:s");
  EXPECT_EQ(document.angle_units(*properties), L"Slope_UNITS");
}

// The minimum speed is stored in the display unit and floored; the minimum angle in radians.
TEST_F(Units, Thresholds) {
  struct Case {
    const wchar_t* units;
    const wchar_t* min_speed;
    double expected;  // m/s
  };
  // The floor is 0.138888889 in the display unit, so it differs in m/s: about 0.0386 for km/h and
  // 0.0714 for knots. Zero, 0.1, a negative value and unreadable text all end at the floor. Above
  // it the value is just converted: 3.6 km/h is 1 m/s.
  const std::vector<Case> cases = {
      {L"0", L"0", 0.138888889 * 0.2777777777777778},  // 0.0385802469
      {L"0", L"0.1", 0.138888889 * 0.2777777777777778},
      {L"0", L"-3", 0.138888889 * 0.2777777777777778},
      {L"0", L"not a number", 0.138888889 * 0.2777777777777778},
      {L"0", L"3.6", 1.0},
      {L"1", L"0", 0.138888889 * 0.5144444444444445},
      {L"1", L"2", 2 * 0.5144444444444445},
  };
  for (const Case& c : cases) {
    set_units(c.units);
    set_navigation(L"MinSpeed", c.min_speed);
    EXPECT_NEAR(document.min_speed(), c.expected, 1e-12) << platform::text::to_utf8(c.min_speed);
  }
  // Checks the table's own factor against the floor written out in m/s.
  EXPECT_NEAR(0.138888889 * 0.2777777777777778, 0.0385802469, 1e-10);

  // The angle is used as stored, without conversion: 0.034907 rad is about 2 degrees.
  set_navigation(L"MinAngle", L"0.034907");
  EXPECT_DOUBLE_EQ(document.min_angle(), 0.034907);
  // A negative threshold would count level ground as both slope and lift.
  for (const wchar_t* unusable : {L"-0.1", L"", L"steep"}) {
    // Negative, empty and unreadable values all become zero.
    set_navigation(L"MinAngle", unusable);
    EXPECT_EQ(document.min_angle(), 0.0) << platform::text::to_utf8(unusable);
  }
  EXPECT_EQ(document.version(), L"1.21");
}
