// The settings schema, the default values and the English language file that the program folder
// carries, checked against each other and against what the code reads.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/StringTranslator.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "document/Document.h"
#include "document/Units.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/SkinFakes.h"

using montaro::testing::FakeSkinHost;
using montaro::testing::ProgramFolder;
namespace units = document::units;

namespace {

struct Path {
  std::vector<std::wstring> names;
  const wchar_t* type;
  const wchar_t* value;  // after loading the default values
};

// Every setting a part of the program reads, with the type its editor needs and its default.
const std::vector<Path> read_paths = {
    {{L"Language"}, L"ComboBoxLanguage", L"%app_path%/English.lng"},
    {{L"View", L"Skin"}, L"ComboBoxSkin", L"%app_path%/skins/main/main.skin"},
    {{L"View", L"ShowLabels"}, L"CheckBox", L"true"},
    {{L"View", L"ShowLabelNames"}, L"CheckBox", L"true"},
    {{L"View", L"ShowGrid"}, L"CheckBox", L"false"},
    {{L"View", L"ShowScale"}, L"CheckBox", L"true"},
    {{L"Navigation", L"Units"}, L"ComboBox", L"0"},
    // Display units: not the speed editor, which stores m/s.
    {{L"Navigation", L"MinSpeed"}, L"ComboBox", L"1.000000"},
    {{L"Navigation", L"MinAngle"}, L"ComboBox", L"0.034907"},
    {{L"Navigation", L"Filter"}, L"ComboBox", L"FILTER_SMART"},
    {{L"Navigation", L"SpeedometerScale"}, L"ComboBox", L"100.000000"},
    {{L"Navigation", L"StartPositionLatitude"}, L"Edit", L"55.000000"},
    {{L"Navigation", L"StartPositionLongitude"}, L"Edit", L"83.000000"},
    {{L"Statistic", L"Activity"}, L"ComboBox", L"Skiing"},
    {{L"Statistic", L"Weight"}, L"WeightEdit", L"70.000000"},
    {{L"SMS", L"Period"}, L"ComboBox", L"0"},
    {{L"SMS", L"Address"}, L"Edit", L""},
    {{L"SMS", L"SMSReceive"}, L"ComboBox", L"0"},
    {{L"SMS", L"AcceptAll"}, L"CheckBox", L"false"},
    {{L"Power", L"DisplayOff"}, L"ComboBox", L"60"},
};

std::string label(const Path& p) {
  std::wstring out;
  for (const std::wstring& n : p.names) out += (out.empty() ? L"" : L"/") + n;
  return platform::text::to_utf8(out);
}

void for_each_node(const SettingNode& node, const std::function<void(const SettingNode&)>& visit) {
  visit(node);
  for (const SettingNode& child : node.children()) for_each_node(child, visit);
}

// The Params of a choice as (name, value) pairs.
std::vector<std::pair<std::wstring, std::wstring>> params(const SettingNode& node) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const liba::ComHolder& e = node.schema_element();
  for (int i = 0; i < liba::xml_child_count(e); ++i) {
    const liba::ComHolder child = liba::xml_child_at(e, i);
    if (liba::xml_node_name(child) != L"Param") continue;
    std::wstring name, value;
    liba::xml_get_attribute_text(child, L"name", name);
    liba::xml_get_attribute_text(child, L"value", value);
    out.emplace_back(name, value);
  }
  return out;
}

bool is_number(const std::wstring& text) {
  double ignored = 0;
  return !text.empty() && liba::from_string(text, ignored);
}

}  // namespace

TEST(SettingsSchema, EveryPathTheProgramReadsIsThereWithItsDefault) {
  ProgramFolder program;
  Settings settings(Document::settings_path, nullptr);
  ASSERT_TRUE(settings.has_schema());
  for (const Path& p : read_paths) {
    SCOPED_TRACE(label(p));
    const SettingNode* node = &settings;
    for (const std::wstring& name : p.names) {
      node = node->find(name);
      ASSERT_NE(node, nullptr);
    }
    EXPECT_EQ(node->type(), p.type);
    EXPECT_EQ(node->value(), p.value);
    EXPECT_FALSE(node->is_readonly());  // every one of them is written back or edited
  }
  // The readers of the document itself go through the same paths.
  FakeSkinHost host;
  Document document(host);
  EXPECT_TRUE(document.metric_units());
  EXPECT_NEAR(document.min_speed(), 1.0 / 3.6, 1e-12);
  EXPECT_DOUBLE_EQ(document.min_angle(), 0.034907);
}

// The default values file holds exactly what the schema's defaults give, so that a fresh start
// with it and one without it behave alike; the language is stored as the path of its file.
TEST(SettingsSchema, DefaultValuesMatchTheSchemaDefaults) {
  ProgramFolder program;
  Settings with_values(Document::settings_path, nullptr);
  std::filesystem::remove(program / "settings.ini");
  Settings from_schema(Document::settings_path, nullptr);
  std::vector<std::wstring> a, b;
  for_each_node(with_values, [&](const SettingNode& n) { a.push_back(n.name() + L"=" + n.value()); });
  for_each_node(from_schema, [&](const SettingNode& n) { b.push_back(n.name() + L"=" + n.value()); });
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].starts_with(L"Language=")) {
      EXPECT_EQ(b[i], L"Language=English");  // the base name; the language editor makes it a path
      EXPECT_TRUE(std::filesystem::is_regular_file(program / "English.lng"));
      continue;
    }
    EXPECT_EQ(a[i], b[i]);
  }

  // Saving what was loaded writes the same tree back.
  ASSERT_TRUE(with_values.save());
  Settings again(Document::settings_path, nullptr);
  std::vector<std::wstring> c;
  for_each_node(again, [&](const SettingNode& n) { c.push_back(n.name() + L"=" + n.value()); });
  EXPECT_EQ(c, a);
}

// A choice whose default names no Param would quietly fall back to its first Param; a stored
// value that is none of them would be replaced at every start.
TEST(SettingsSchema, ChoicesAreConsistent) {
  ProgramFolder program;
  Settings settings(Document::settings_path, nullptr);
  int choices = 0;
  for_each_node(settings, [&](const SettingNode& node) {
    if (node.type() != L"ComboBox") return;
    ++choices;
    SCOPED_TRACE(platform::text::to_utf8(node.name()));
    const auto items = params(node);
    ASSERT_FALSE(items.empty());
    const std::wstring d = node.schema_attribute(L"default");
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](const auto& p) { return p.first == d; }), 1);
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](const auto& p) { return p.second == node.value(); }), 1);
  });
  EXPECT_GT(choices, 0);

  // Only the program's activities can be stored, so the document never meets an unknown one.
  std::vector<std::wstring> activities;
  for (const auto& [name, value] : params(settings[L"Statistic"][L"Activity"])) {
    EXPECT_EQ(name, value);
    activities.push_back(value);
  }
  FakeSkinHost host;
  Document document(host);
  EXPECT_EQ(activities, document.activities());

  // Automatic sending and polling never run more often than once a minute.
  for (const wchar_t* name : {L"Period", L"SMSReceive"}) {
    for (const auto& [text, seconds] : params(settings[L"SMS"][name])) {
      const int s = std::stoi(seconds);
      EXPECT_TRUE(s == 0 || s >= 60) << platform::text::to_utf8(text);
    }
  }
  // The minimum angle is stored in radians and never negative.
  for (const auto& [text, radians] : params(settings[L"Navigation"][L"MinAngle"])) {
    EXPECT_GE(std::stod(radians), 0.0) << platform::text::to_utf8(text);
  }
}

// Every text the settings tree and the document show has its English translation: the names of
// the settings, the names of their choices (numbers stand for themselves), the unit labels, the
// activities and the value keys.
TEST(SettingsSchema, EnglishTranslatesEveryShownKey) {
  ProgramFolder program;
  Settings settings(Document::settings_path, nullptr);
  liba::StringTranslator english(L"");
  ASSERT_TRUE(english.load(ProgramFolder::wide(program / "English.lng")));

  std::set<std::wstring> keys;
  for_each_node(settings, [&](const SettingNode& node) {
    if (&node != &settings) keys.insert(node.name());
    for (const auto& [name, value] : params(node)) {
      if (!is_number(name)) keys.insert(name);
    }
  });
  for (const wchar_t* k : {units::speed_metric, units::speed_nautical, units::weight_metric, units::weight_nautical,
                           units::distance_metric, units::distance_nautical, units::short_distance_metric,
                           units::short_distance_nautical, units::time, units::angle, units::calories}) {
    keys.insert(k);
  }
  FakeSkinHost host;
  Document document(host);
  for (const std::wstring& a : document.activities()) keys.insert(a);
  for (const auto& list : document.value_key_lists()) keys.insert(list.begin(), list.end());
  for (const wchar_t* k : {L"ValueStartTime", L"ValueStopTime", L"ValueSlope", L"ValueAverageSlopeDistance",
                           L"ValueAverageLiftDistance", L"ValueCaloriesRollerSkating"}) {
    keys.insert(k);
  }
  for (const std::wstring& key : keys) {
    const std::wstring text = english.translate(key, L"\x1F");
    EXPECT_NE(text, L"\x1F") << "no English text for " << platform::text::to_utf8(key);
    EXPECT_FALSE(text.empty()) << platform::text::to_utf8(key);
  }
  // Stored as UTF-16, so texts beyond ASCII come through.
  EXPECT_EQ(english.translate(units::angle, L""), L"\u00B0");
  EXPECT_EQ(english.translate(units::speed_metric, L""), L"km/h");
}
