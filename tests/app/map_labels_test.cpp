// The map page's labels in the running program on every device kind: a new pushpin at the current
// point through "menuSetPushpin" (name selected, position and time shown, the icon picker), the
// labels dialog of "menuPushpins" (filter, ticks, removal after the question, edit, import and
// export through the file dialog, "Go to" and "Show direction" acting on the map), the direction
// arrow of "menuShowDirection" and "menuCancelShowDirection", the overlays' settings, and labels
// arriving by SMS while the labels dialog is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/StatsList.h"
#include "app/StatsTrack.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/SmsMessages.h"
#include "document/Statistic.h"
#include "maps/LabelDialogs.h"
#include "maps/MapOverlays.h"
#include "platform/messaging/MessageStore.h"
#include "platform/window/Overlays.h"
#include "tests/app/AppDriver.h"
#include "tests/support/FileContents.h"
#include "tests/support/Golden.h"
#include "tests/app/SkiDay.h"
#include "tests/app/DialogTesting.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

// Labels file text of labels at (lon, lat) with these names.
std::string labels_file(const std::vector<std::tuple<std::string, double, double>>& labels,
                        const std::string& height = "1500.000000") {
  std::string text = "<Labels>";
  for (const auto& [name, lon, lat] : labels)
    text += "<Label name=\"" + name + "\" icon=\"flag\" comment=\"\"><GPSPoint longitude=\"" + std::to_string(lon) +
            "\" altitude=\"" + std::to_string(lat) + "\" height=\"" + height + "\"/></Label>";
  return text + "</Labels>";
}

std::vector<std::wstring> store_names() {
  std::vector<std::wstring> out;
  for (const Label& l : Document::instance()->labels().labels()) out.push_back(l.name);
  return out;
}

class MapLabelsTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  MapLabelsTest() : app(GetParam().config) {}

  // The program with a trip of ten points walking east from (7.0, 46.0), current, its fifth point
  // chosen, on the map page.
  void start(const std::string& labels = "") {
    if (!labels.empty()) std::ofstream(app.folder() / "labels.lbl") << labels;
    app.write_registry(L"COM0:", 9600);
    ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
    app.ui([&] {
      const fs::path folder = app.folder() / "documents" / "My Montaro";
      fs::create_directories(folder);
      Document& document = *Document::instance();
      document.statistics().push_back(
          std::make_unique<Statistic>(ProgramFolder::wide(folder / "walk.stat"), document.trip_settings()));
      Statistic* trip = document.statistics().back().get();
      trip->resume();
      liba::DateTime time;
      time.set_date(2026, 3, 14);
      for (int i = 0; i < 10; ++i) {
        GPSPoint p;
        p.longitude = 7.0 + i * 0.0005;
        p.latitude = 46.0;
        p.height = 1500 + i;
        p.speed = 4;
        time.set_time(10, i, 0);
        p.date = time;
        trip->process_point(POSITION, p, time);
      }
      trip->pause();
      Hint found;
      found.statistics = true;
      document.update(found);
      const auto row = static_cast<std::int32_t>(document.statistics().size() - 1);
      app.main_form()->stats_list().trip_list().set_selected(row);
      document.select_statistic(row);
    });
    app.command(L"menuTrackView");
    app.ui([] { Document::instance()->select_point(4); });
  }
  void exit() {
    app.command(L"menuExit");
    EXPECT_EQ(app.wait_exit(), 0);
  }
  app::StatsTrack& page() { return app.main_form()->stats_track(); }
  template <class T>
  static T& on_top(const wchar_t* name) {
    skinner::Form* f = skinner::Form::current_modal();
    auto* c = dynamic_cast<T*>(f ? AppDriver::find_in(*f, name) : nullptr);
    if (!c) ADD_FAILURE() << "no control " << platform::text::to_utf8(name) << " on the top form";
    return *c;
  }
  template <class T>
  static T& top_as() {
    auto* f = dynamic_cast<T*>(skinner::Form::current_modal());
    if (!f) ADD_FAILURE() << "the top form is not of the expected class";
    return *f;
  }
  // Presses a button of the open message box of the window system (the file dialog's question)
  // and waits until what it started is done.
  void press_box(int id) {
    app.ui([&] {
      auto* box = app.driver().open_message_box();
      ASSERT_NE(box, nullptr);
      box->press(id);
    });
    app.ui([] {});  // runs once what the answer started is done
  }
  void answer_file(std::optional<std::wstring> path) {
    app.ui([&] {
      auto* dialog = app.driver().open_file_dialog();
      ASSERT_NE(dialog, nullptr);
      dialog->answer(path);
    });
    app.ui([] {});  // runs once what the answer started is done
  }
  fs::path labels_path() const { return app.folder() / "labels.lbl"; }

  AppDriver app;
};

TEST_P(MapLabelsTest, SetPushpinPlacesANewLabelAtTheCurrentPointOnTheMapAndInTheLabelsFile) {
  start();
  const GPSPoint point = app.ui([&] {
    GPSPoint p;
    Document::instance()->current_statistic()->track().read_point(4, p);
    return p;
  });
  app.command(L"menuSetPushpin");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  app.ui([&] {
    auto& name = on_top<skinner::ControlEdit>(L"edit_name");
    EXPECT_EQ(name.get_text(), L"New pushpin");
    EXPECT_EQ(name.anchor(), 0u);
    EXPECT_EQ(name.caret(), name.get_text().size());
    EXPECT_EQ(on_top<skinner::ControlFrame>(L"frmLat").text(), format_latitude(point.latitude));
    EXPECT_EQ(on_top<skinner::ControlFrame>(L"frmLong").text(), format_longitude(point.longitude));
    EXPECT_EQ(on_top<skinner::ControlFrame>(L"frmTime").text(),
              point.date.format_short_date() + L" " + point.date.format_time());
  });
  app.ui([&] { app.driver().type(L"Parking"); });
  app.ui([] {});
  // The icon picker: a key moves the selection, OK takes it.
  app.click(L"btnIcon");
  ASSERT_TRUE(app.wait_form(L"SelectIconDialog"));
  const std::wstring picked = app.ui([] {
    auto& picker = top_as<skinner::DialogSelectIcon>();
    picker.grid().set_focus();
    return picker.grid().names().at(1);
  });
  app.ui([] { top_as<skinner::DialogSelectIcon>().grid().set_selected(0, 0); });
  app.key(pw::vk::right);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  app.ui([&] {
    const Labels& labels = Document::instance()->labels();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].name, L"Parking");
    EXPECT_EQ(labels[0].icon, picked);
    EXPECT_EQ(labels[0].point.latitude, point.latitude);
    EXPECT_EQ(labels[0].point.longitude, point.longitude);
  });
  EXPECT_EQ(label_names_in(labels_path()), std::vector<std::wstring>{L"Parking"});
  EXPECT_TRUE(app.visible(L"Main", L"Labels"));
  exit();
}

TEST_P(MapLabelsTest, ANewPushpinOnAFreeMapGoesToTheMapCentreWithoutATime) {
  start();
  app.command(L"menuFollowTrack");  // tied and following: the entry frees the map
  app.command(L"menuFollowTrack");
  app.ui([&] { page().transformation().set_centre(8.5, 47.25); });
  ASSERT_TRUE(app.ui([&] { return page().is_free(); }));
  app.command(L"menuSetPushpin");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  EXPECT_EQ(app.text_of(L"AddLabelDialog", L"frmTime"), L"");
  EXPECT_EQ(app.text_of(L"AddLabelDialog", L"frmLat"), format_latitude(47.25));
  // Cancel adds nothing.
  app.click(L"btnCancel");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_EQ(app.ui([] { return Document::instance()->labels().size(); }), 0);
  app.command(L"menuSetPushpin");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  app.ui([] {
    const Label& l = Document::instance()->labels()[0];
    EXPECT_EQ(l.point.longitude, 8.5);
    EXPECT_EQ(l.point.latitude, 47.25);
    EXPECT_EQ(l.point.date, liba::DateTime{});
  });
  exit();
}

TEST_P(MapLabelsTest, ThePushpinsDialogFiltersTicksRemovesEditsAndActsOnTheMap) {
  start(labels_file({{"Upper Hut", 7.001, 46.001}, {"Lift base", 7.002, 46.0}, {"hut cellar", 7.003, 46.0},
                     {"Car", 7.004, 45.999}, {"Summit", 7.2, 46.2}}));
  app.command(L"menuPushpins");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  app.ui([] {
    auto& dialog = top_as<skinner::DialogLabels>();
    on_top<skinner::ControlEdit>(L"edtFilter").set_text(L"HUT");
    EXPECT_EQ(dialog.row_count(), 2);
    on_top<skinner::ControlEdit>(L"edtFilter").set_text(L"");
    EXPECT_EQ(dialog.row_count(), 5);
  });
  app.click(L"btnSelectAll");
  EXPECT_EQ(app.ui([] { return top_as<skinner::DialogLabels>().ticked().size(); }), 5u);
  app.click(L"btnClearSelection");
  app.ui([] {
    auto& dialog = top_as<skinner::DialogLabels>();
    EXPECT_TRUE(dialog.ticked().empty());
    dialog.grid().toggle(1);
    dialog.grid().toggle(3);
  });
  app.click(L"btnRemove");
  ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
  app.click(L"btnYes");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  EXPECT_EQ(app.ui([] { return store_names(); }), (std::vector<std::wstring>{L"Upper Hut", L"hut cellar", L"Summit"}));
  EXPECT_EQ(label_names_in(labels_path()), (std::vector<std::wstring>{L"Upper Hut", L"hut cellar", L"Summit"}));
  // Edit the summit and go to it: the map leaves the track and centres on it.
  app.ui([] { top_as<skinner::DialogLabels>().grid().set_selected(2); });
  app.click(L"btnEdit");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  app.ui([] { on_top<skinner::ControlEdit>(L"edit_comment").set_text(L"3000 m"); });
  app.click(L"btnGoto");
  ASSERT_TRUE(app.wait_form(L"Main"));
  app.ui([&] {
    EXPECT_TRUE(page().is_free());
    EXPECT_DOUBLE_EQ(page().transformation().longitude(), 7.2);
    EXPECT_DOUBLE_EQ(page().transformation().latitude(), 46.2);
    EXPECT_EQ(Document::instance()->labels()[2].comment, L"3000 m");
  });
  // Show direction: the arrow points at the label.
  app.command(L"menuPushpins");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  app.ui([] { top_as<skinner::DialogLabels>().grid().set_selected(0); });
  app.click(L"btnEdit");
  ASSERT_TRUE(app.wait_form(L"AddLabelDialog"));
  app.click(L"btnShowDirection");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.visible(L"Main", L"Destination"));
  app.ui([&] {
    auto* destination = AppDriver::find_as<skinner::ControlMapDestinationRouting>(L"Main", L"Destination");
    ASSERT_NE(destination, nullptr);
    EXPECT_DOUBLE_EQ(destination->destination().longitude, 7.001);
    EXPECT_TRUE(page().is_free());
  });
  EXPECT_EQ(app.menu_entries(L"menuMenu")[3], L"menuCancelShowDirection");
  exit();
}

TEST_P(MapLabelsTest, ThePushpinsDialogImportsAndExportsLabelFilesThroughTheFileDialog) {
  start(labels_file({{"Home", 7.001, 46.0}, {"Lift", 7.002, 46.0}}));
  const fs::path other = app.folder() / "friend.lbl";
  std::ofstream(other) << labels_file({{"Cafe", 7.01, 46.01}, {"Bar", 7.02, 46.02}});
  app.command(L"menuPushpins");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  app.click(L"btnImport");
  answer_file(ProgramFolder::wide(other));
  ASSERT_TRUE(app.wait_form(L"LabelsExport"));
  app.ui([] { top_as<skinner::DialogFindLabel>().grid().toggle(1); });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  EXPECT_EQ(app.ui([] { return store_names(); }), (std::vector<std::wstring>{L"Home", L"Lift", L"Bar"}));
  EXPECT_EQ(label_names_in(labels_path()), (std::vector<std::wstring>{L"Home", L"Lift", L"Bar"}));
  // Export the ticked ones to a name without extension, then over that file after the question.
  app.ui([] {
    top_as<skinner::DialogLabels>().grid().toggle(0);
    top_as<skinner::DialogLabels>().grid().toggle(2);
  });
  app.click(L"btnExport");
  answer_file(ProgramFolder::wide(app.folder() / "mine"));
  EXPECT_EQ(label_names_in(app.folder() / "mine.lbl"), (std::vector<std::wstring>{L"Home", L"Bar"}));
  app.ui([] { top_as<skinner::DialogLabels>().grid().toggle(0); });
  app.click(L"btnExport");
  answer_file(ProgramFolder::wide(app.folder() / "mine.lbl"));
  press_box(pw::IDYES);
  EXPECT_EQ(label_names_in(app.folder() / "mine.lbl"), std::vector<std::wstring>{L"Bar"});
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  exit();
}

TEST_P(MapLabelsTest, ShowDirectionPointsTheArrowAtALabelAndCancelHidesIt) {
  start(labels_file({{"Hut", 7.001, 46.001}, {"Far summit", 7.5, 46.5}}));
  EXPECT_FALSE(app.visible(L"Main", L"Destination"));
  EXPECT_EQ(app.menu_entries(L"menuMenu")[3], L"menuShowDirection");
  app.command(L"menuShowDirection");
  ASSERT_TRUE(app.wait_form(L"LabelsExport"));
  app.ui([] { top_as<skinner::DialogFindLabel>().grid().set_selected(1); });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.visible(L"Main", L"Destination"));
  app.ui([&] {
    auto* destination = AppDriver::find_as<skinner::ControlMapDestinationRouting>(L"Main", L"Destination");
    EXPECT_DOUBLE_EQ(destination->destination().latitude, 46.5);
    // The map keeps its state.
    EXPECT_FALSE(page().is_free());
    skinner::Point at;
    double angle = 0;
    EXPECT_TRUE(destination->arrow_placement(at, angle));  // far away: the arrow at the edge
  });
  EXPECT_EQ(app.menu_entries(L"menuMenu")[3], L"menuCancelShowDirection");
  app.command(L"menuCancelShowDirection");
  EXPECT_FALSE(app.visible(L"Main", L"Destination"));
  // A destination label removed later hides the arrow at the next labels hint.
  app.command(L"menuShowDirection");
  ASSERT_TRUE(app.wait_form(L"LabelsExport"));
  app.ui([] { top_as<skinner::DialogFindLabel>().grid().set_selected(0); });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  app.ui([] {
    Document::instance()->labels().remove(0);
    Hint hint;
    hint.labels = true;
    Document::instance()->update(hint);
  });
  EXPECT_FALSE(app.visible(L"Main", L"Destination"));
  exit();
}

TEST_P(MapLabelsTest, TheViewSettingsShowAndHideTheOverlays) {
  start(labels_file({{"Hut", 7.001, 46.0}}));
  struct Case {
    const wchar_t* setting;
    const wchar_t* layer;
  };
  for (const Case c : {Case{L"ShowLabels", L"Labels"}, Case{L"ShowGrid", L"Track"}, Case{L"ShowScale", L"Scale"}}) {
    for (const bool on : {true, false}) {
      app.ui([&] {
        Document::instance()->settings()[L"View"][c.setting].set(std::wstring(on ? L"true" : L"false"));
        Document::instance()->update(Hint{});
      });
      const bool shown = app.ui([&] {
        for (skinner::Control* child : page().inner().children())
          if (child->name() == c.layer && (std::wstring(c.layer) != L"Track" || dynamic_cast<skinner::ControlMapGrid*>(child)))
            return child->is_visible();
        return false;
      });
      EXPECT_EQ(shown, on) << platform::text::to_utf8(c.setting);
    }
  }
  app.ui([&] {
    Document::instance()->settings()[L"View"][L"ShowLabelNames"].set(std::wstring(L"true"));
    Document::instance()->update(Hint{});
    EXPECT_TRUE(AppDriver::find_as<skinner::ControlMapLabels>(L"Main", L"Labels")->show_names());
  });
  exit();
}

// Labels that arrive by SMS while the labels dialog is open, then a removal: the ticked label goes,
// not whatever came to stand at its index, and nothing crashes.
TEST_P(MapLabelsTest, AnSmsLabelArrivingWhileTheLabelsDialogIsOpenLeavesTheRightLabelToRemove) {
  // No height: a label message carries none, so the one arriving equals A.
  start(labels_file({{"A", 7.001, 46.0}, {"B", 7.002, 46.0}, {"C", 7.003, 46.0}}, "0.000000"));
  app.ui([] {
    SettingNode& sms = Document::instance()->settings()[L"SMS"];
    sms[L"Address"].set(L"+4912345" + std::wstring(liba::address_separator));
    sms[L"SMSReceive"].set(60);
  });
  app.command(L"menuPushpins");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  app.ui([] { top_as<skinner::DialogLabels>().grid().toggle(1); });  // B
  // A label equal to A arrives: A moves to the end, so B comes to stand at index 0.
  const Label a = app.ui([] { return Document::instance()->labels()[0]; });
  std::optional<platform::messaging::Folder> inbox = platform::messaging::Folder::open(L"SMS", L"Inbox");
  ASSERT_TRUE(inbox.has_value());
  ASSERT_TRUE(inbox->add(platform::messaging::Message{L"+4912345", L"", std::nullopt, make_label_message(a)}).has_value());
  app.advance(61000);
  EXPECT_EQ(app.ui([] { return store_names(); }), (std::vector<std::wstring>{L"B", L"C", L"A"}));
  app.click(L"btnRemove");
  ASSERT_TRUE(app.wait_form(L"MessageYesNo"));
  app.click(L"btnYes");
  ASSERT_TRUE(app.wait_form(L"LabelsDialog"));
  EXPECT_EQ(app.ui([] { return store_names(); }), (std::vector<std::wstring>{L"C", L"A"}));
  EXPECT_EQ(label_names_in(labels_path()), (std::vector<std::wstring>{L"C", L"A"}));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  exit();
}

// The map page with every overlay on: the ski day's track, labels with their names along it, the
// target on a chosen point, the arrow towards a far label, the grid, the scale and the compass.
TEST_P(MapLabelsTest, TheMapPageWithEveryOverlayOnASkiDay) {
  ASSERT_TRUE(write_ski_day(app.folder() / "documents" / "My Montaro", "ski-day", 120, 3));
  app.write_registry(L"COM0:", 9600);
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  ASSERT_EQ(app.ui([] { return Document::instance()->statistics().size(); }), 1u);
  app.ui([&] {
    app.main_form()->stats_list().trip_list().set_selected(0);
    Document::instance()->select_statistic(0);
  });
  app.command(L"menuTrackView");
  app.ui([&] {
    Document& document = *Document::instance();
    gps::Track& track = document.current_statistic()->track();
    const std::int32_t n = track.level_count(0);
    const wchar_t* names[] = {L"Lift", L"Hut", L"Car park"};
    const wchar_t* icons[] = {L"lift", L"hut", L"car"};
    for (int i = 0; i < 3; ++i) {
      Label label;
      track.read_point(n * (i + 1) / 4, label.point);
      label.name = names[i];
      label.icon = icons[i];
      document.labels().append(label);
    }
    Label far = document.labels()[0];
    far.name = L"Far away";
    far.point.longitude -= 0.3;
    far.point.latitude -= 0.05;
    document.labels().append(far);
    SettingNode& view = document.settings()[L"View"];
    for (const wchar_t* key : {L"ShowLabels", L"ShowLabelNames", L"ShowGrid", L"ShowScale"}) view[key].set(std::wstring(L"true"));
    document.select_point(n / 3);
    Hint hint;
    hint.labels = true;
    document.update(hint);
  });
  app.command(L"menuShowDirection");
  ASSERT_TRUE(app.wait_form(L"LabelsExport"));
  app.ui([] { top_as<skinner::DialogFindLabel>().grid().set_selected(3); });
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  for (const wchar_t* layer : {L"Target", L"Labels", L"Destination", L"Compas", L"Scale"})
    EXPECT_TRUE(app.visible(L"Main", layer)) << platform::text::to_utf8(layer);
  app.ui([&] {
    app.driver().run_until_idle();
    EXPECT_TRUE(matches_golden(shown_screen(app.driver()), std::string("tests/app/golden/map-overlays-") + GetParam().name + ".png"));
  });
  exit();
}

// The buttons of the main form's menu bar as "text/style/picture" (a style with BTNS_DROPDOWN
// opens its menu at a tap).
std::vector<std::string> bar_buttons(AppDriver& app) {
  return app.ui([&] {
    std::vector<std::string> out;
    const pw::BarHandle bar = pw::get_menu_bar(app.main_form()->window());
    for (int i = 0; i < pw::bar_button_count(bar); ++i) {
      const std::optional<pw::BarButton> b = pw::bar_button(bar, i);
      out.push_back(platform::text::to_utf8(b->text.value_or(L"")) + "/" + std::to_string(b->style) + "/" +
                    std::to_string(b->image));
    }
    return out;
  });
}

// A dialog that a page's command opens must not leave the menu bar rebuilt without the menus: the
// soft key "Menu" then did nothing at a tap.
TEST_P(MapLabelsTest, TheMenuKeysKeepTheirMenusAfterTheLabelDialogs) {
  start(labels_file({{"Hut", 7.001, 46.001}}));
  app.advance(1000);  // the toolbar takes the map's zoom buttons at a timer tick
  app.ui([] {});
  const std::vector<std::string> before = bar_buttons(app);
  // The Pocket PC's soft keys: "Menu" drops down the page's and the program's entries.
  if (!GetParam().config.is_smartphone() && GetParam().config.os_major > 4) {
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NE(std::stoi(before[1].substr(before[1].find('/') + 1)) & pw::BTNS_DROPDOWN, 0) << before[1];
  }
  struct Case {
    const wchar_t* command;
    const wchar_t* dialog;
    const wchar_t* button;
  };
  const Case cases[] = {{L"menuSetPushpin", L"AddLabelDialog", L"btnOk"},
                        {L"menuSetPushpin", L"AddLabelDialog", L"btnCancel"},
                        {L"menuPushpins", L"LabelsDialog", L"btnOk"},
                        {L"menuShowDirection", L"LabelsExport", L"btnOk"}};
  for (const Case& c : cases) {
    const std::string shown = platform::text::to_utf8(c.command) + " " + platform::text::to_utf8(c.button);
    app.command(c.command);
    ASSERT_TRUE(app.wait_form(c.dialog)) << shown;
    app.click(c.button);
    ASSERT_TRUE(app.wait_form(L"Main")) << shown;
    EXPECT_EQ(bar_buttons(app), before) << shown;
  }
  exit();
}

INSTANTIATE_TEST_SUITE_P(Devices, MapLabelsTest, every_device_kind(), app_device_name);

}  // namespace
}  // namespace montaro::testing
