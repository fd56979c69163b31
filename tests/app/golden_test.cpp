// Golden snapshots of the running program on every device kind: the first page in each receiver
// state (no receiver, a receiver without data, no position, a position with a speed), the
// receiver form after a successful search (the sky view with its satellites), the message forms,
// the file-location form, and the trip list with one recording trip and with several trips whose
// names are too long for a row (the first page without a receiver shows the empty list). The wall
// clock is fixed and the stand-in receiver sends the same data at every run; the scanner's
// information list (raw receiver text whose amount follows the receiver's thread) is
// blanked before the comparison, its lines are tested by the scanner tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FormGPSScanner.h"
#include "app/StatsAltitude.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "maps/GPSWidgets.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"
#include "tests/app/SkiDay.h"
#include "tests/support/Golden.h"
#include "ui/FormMessage.h"

namespace montaro::testing {
namespace {


enum class Scene {
  NoReceiver, NoData, NoPosition, Position, Scanner, MessageOk, MessageYesNo, FileLocation, TripRecording, LongTrips,
  AltitudeProfile, SpeedProfile
};

struct Case {
  const char* name;
  Scene scene;
};
struct Param {
  Case scene;
  AppDevice device;
};
void PrintTo(const Param& p, std::ostream* os) { *os << p.scene.name << "-" << p.device.name; }

const Case scenes[] = {
    {"main-no-receiver", Scene::NoReceiver}, {"main-no-data", Scene::NoData},
    {"main-no-position", Scene::NoPosition}, {"main-position", Scene::Position},
    {"scanner-found", Scene::Scanner},       {"message-ok", Scene::MessageOk},
    {"message-yes-no", Scene::MessageYesNo}, {"file-location", Scene::FileLocation},
    {"trips-one-recording", Scene::TripRecording}, {"trips-long-names", Scene::LongTrips},
    {"altitude-profile", Scene::AltitudeProfile},
    {"speed-profile", Scene::SpeedProfile},
};

// A trip at the end of the document's list (the first page without a receiver shows the empty
// list): `points` fixes a minute and about 1 km apart from 10:00 on 2026-03-14, then paused unless
// `recording`.
void add_trip(const std::filesystem::path& folder, const std::string& name, int points, bool recording) {
  std::filesystem::create_directories(folder);
  Document& document = *Document::instance();
  document.statistics().push_back(std::make_unique<Statistic>(
      ProgramFolder::wide(folder / (name + ".stat")), document.trip_settings()));
  Statistic* trip = document.statistics().back().get();
  trip->resume();
  for (int i = 0; i < points; ++i) {
    GPSPoint p;
    p.latitude = 47.0 + 0.009 * i;
    p.longitude = 8.0;
    p.height = 500;
    p.speed = 10;
    p.satellites = 7;
    p.date = liba::DateTime(liba::SystemTime{2026, 3, 6, 14, static_cast<std::uint16_t>(10 + i / 60),
                                             static_cast<std::uint16_t>(i % 60), 0, 0});
    trip->process_point(POSITION, p, p.date);
  }
  if (!recording) trip->pause();
  document.update(Hint{false, true});
}

std::vector<Param> every_case() {
  std::vector<Param> out;
  const AppDevice devices[] = {{"pocketpc", pw::Config::pocket_pc()},
                               {"pocketpc-toolbar", pw::Config::pocket_pc(4)},
                               {"smartphone", pw::Config::smartphone()}};
  for (const Case& c : scenes)
    for (const AppDevice& d : devices) out.push_back({c, d});
  return out;
}

class GoldenTest : public ::testing::TestWithParam<Param> {
 protected:
  GoldenTest() : app(GetParam().device.config) {}

  GPSState state() {
    return app.ui([] {
      auto* gps = AppDriver::find_as<ControlGPSState>(L"Main", L"GPS");
      return gps ? static_cast<GPSState>(gps->state()) : NO_GPS;
    });
  }
  static std::wstring translated(const wchar_t* key) { return Document::instance()->translator().translate_text(key); }

  // The screen as its PNG holds it (the session keeps no alpha), with the named controls of
  // `form` filled with one colour.
  platform::gfx::Surface shown(const std::wstring& form = L"", const std::vector<std::wstring>& blanked = {}) {
    const platform::gfx::Surface screen = app.ui([&] {
      platform::gfx::Surface s = app.driver().screen();
      skinner::Form* f = form.empty() ? nullptr : AppDriver::form_named(form);
      for (const std::wstring& name : blanked) {
        skinner::Control* c = f ? AppDriver::find_in(*f, name) : nullptr;
        if (!c) {
          ADD_FAILURE() << "no control " << platform::text::to_utf8(name);
          continue;
        }
        skinner::Point at = c->position();
        if (&c->owner() != static_cast<skinner::Container*>(f)) at = at + c->owner().position();
        const platform::gfx::Point origin = pw::client_to_screen(f->window(), platform::gfx::Point{at.x, at.y});
        for (int y = 0; y < c->size().y; ++y)
          for (int x = 0; x < c->size().x; ++x)
            if (s.bounds().contains(platform::gfx::Point{origin.x + x, origin.y + y}))
              s.at(origin.x + x, origin.y + y) = 0xff808080u;
      }
      return s;
    });
    platform::image::DecodeOptions options;
    options.keep_alpha = true;
    platform::image::Decoded d = platform::image::decode(platform::image::encode_png(screen), options);
    EXPECT_TRUE(d.ok()) << d.error;
    return std::move(d.picture);
  }
  std::string golden() const {
    return std::string("tests/app/golden/") + GetParam().scene.name + "-" + GetParam().device.name + ".png";
  }
  // Dates and times in the same form on every machine.
  ScopedEnv locale{"LC_ALL", "C"};
  AppDriver app;
  std::unique_ptr<FakeReceiver> receiver;
};

TEST_P(GoldenTest, TheScreenMatchesItsGolden) {
  const Scene scene = GetParam().scene.scene;
  const bool with_receiver = scene == Scene::NoData || scene == Scene::NoPosition || scene == Scene::Position;
  app.write_registry(scene == Scene::Scanner ? L"" : L"COM0:", 9600);
  if (with_receiver || scene == Scene::Scanner) {
    receiver = std::make_unique<FakeReceiver>(L"COM0:", 9600);
    receiver->set_fix(scene != Scene::NoPosition);
    receiver->set_positions(scene != Scene::NoData);
    receiver->set_speed_knots(27);
    receiver->set_height(1234);
  }

  switch (scene) {
    case Scene::NoReceiver:
    case Scene::NoData:
    case Scene::NoPosition:
    case Scene::Position: {
      app.start_to_main_form();
      const GPSState wanted = scene == Scene::NoReceiver ? NO_GPS
                              : scene == Scene::NoData   ? NO_DATA
                              : scene == Scene::NoPosition ? NO_POSITION
                                                           : POSITION;
      if (wanted != NO_GPS) {
        ASSERT_TRUE(app.wait_advancing([&] { return state() == wanted; }));
      }
      if (scene == Scene::Position) {
        const std::wstring speed = app.ui([] { return Document::instance()->format_speed(27 * 1852.0 / 3600.0, 1); });
        ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == speed; }));
        // The acceleration of the first fix is its whole speed; how many fixes follow it within the
        // next seconds depends on the receiver's thread, so the screen is taken once a second fix
        // of the same speed shows none.
        ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcd1") == L"0.0"; }));
      }
      // The widgets settle on the state; the receiver's data stays the same from here on.
      app.advance(3000);
      EXPECT_EQ(state(), wanted);
      EXPECT_TRUE(app.visible(L"Main", L"panStatsList"));
      EXPECT_TRUE(matches_golden(shown(), golden()));
      break;
    }
    case Scene::Scanner: {
      app.start();
      ASSERT_TRUE(app.wait_form(L"GPSSettings"));
      ASSERT_TRUE(app.scan());
      ASSERT_TRUE(app.sky_view_shows(3));
      EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM0:");
      EXPECT_TRUE(matches_golden(shown(L"GPSSettings", {L"listInfo"}), golden()));
      app.click(L"btnOk");
      ASSERT_TRUE(app.wait_form(L"Main"));
      break;
    }
    case Scene::AltitudeProfile:
    case Scene::SpeedProfile: {
      // The generated ski day: the altitude profile follows its newest point, the speed profile
      // stands on a point a third of the way in.
      const bool speed = scene == Scene::SpeedProfile;
      ASSERT_TRUE(write_ski_day(app.folder() / "documents" / "My Montaro", "Ski day"));
      app.start_to_main_form();
      app.command(speed ? L"menuSpeedView" : L"menuAltitudeView");
      if (speed) {
        app.ui([&] {
          auto* page = dynamic_cast<app::StatsAltitude*>(app.main_form()->current_page());
          const auto& points = page->graph().points();
          Document::instance()->select_point(points[points.size() / 3].vertex.index);
        });
      }
      app.advance(300);
      EXPECT_TRUE(matches_golden(shown(), golden()));
      break;
    }
    case Scene::TripRecording:
    case Scene::LongTrips: {
      app.start_to_main_form();
      const std::filesystem::path folder = app.folder() / "documents" / "My Montaro";
      app.ui([&] {
        if (scene == Scene::TripRecording) {
          add_trip(folder, "Ride", 3, true);
          return;
        }
        // Names too long for a row end in an ellipsis; paused and recording, odd and even rows.
        add_trip(folder, "Morning descent through the forest to the lake", 12, false);
        add_trip(folder, "Second run on the glacier with the whole group", 5, true);
        add_trip(folder, "Lift queue and lunch at the hut near the summit", 0, false);
        add_trip(folder, "Evening", 2, false);
      });
      app.advance(1000);
      EXPECT_TRUE(matches_golden(shown(), golden()));
      break;
    }
    case Scene::MessageOk:
    case Scene::MessageYesNo: {
      // The texts the program gives them: the autosave failure (its trip under a fixed name, not
      // the test's temporary folder) and the question before a trip is deleted.
      app.start_to_main_form();
      const std::wstring form = scene == Scene::MessageOk ? L"MessageOk" : L"MessageYesNo";
      app.ui([&] {
        const bool ok = scene == Scene::MessageOk;
        skinner::FormMessage message(
            app.main_form(), Document::instance()->translator(),
            translated(ok ? L"AUTOSAVE_FAILED_CAPTION" : L"DELETE_TRIP_CAPTION"),
            ok ? translated(L"AUTOSAVE_FAILED") + L"\nMy Montaro/Ride.stat" : translated(L"DELETE_TRIP_TEXT"), form);
        message.do_modal();
      });
      ASSERT_TRUE(app.wait_form(form));
      EXPECT_TRUE(matches_golden(shown(), golden()));
      app.click(scene == Scene::MessageOk ? L"btnOk" : L"btnYes");
      ASSERT_TRUE(app.wait_form(L"Main"));
      break;
    }
    case Scene::FileLocation: {
      // The new trip's form with a storage card; the card's free space is the machine's own.
      std::filesystem::create_directories(app.folder() / "card");
      app.start_to_main_form();
      app.command(L"menuNew");
      ASSERT_TRUE(app.wait_form(L"FileLocation"));
      EXPECT_TRUE(matches_golden(shown(L"FileLocation", {L"frmFreeSpace"}), golden()));
      app.click(L"btnCancel");
      ASSERT_TRUE(app.wait_form(L"Main"));
      break;
    }
  }
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenTest, ::testing::ValuesIn(every_case()), [](const auto& info) {
  std::string name = std::string(info.param.scene.name) + "_" + info.param.device.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

}  // namespace
}  // namespace montaro::testing
