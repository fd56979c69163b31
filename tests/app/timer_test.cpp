// The main form's timer in the running program: fixes from the receiver reach the first page (the
// big display follows the speed; Left and Right rotate the three displays), position messages go
// out at the SMS period (never more often than once a minute) and only when the position changed,
// a recording trip keeps the device awake, and a trip whose autosave fails is reported once (and
// once more when it fails again after a save that succeeded).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/FormGPSScanner.h"
#include "app/MainForm.h"
#include "app/DialogSendSMS.h"
#include "app/StatsList.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "gps/Driver.h"
#include "gps/NmeaDecoder.h"
#include "maps/GPSWidgets.h"
#include "platform/window/Types.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

class TimerTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  TimerTest() : app(GetParam().config) {}

  void start_with_receiver() {
    app.write_registry(L"COM0:", 9600);
    receiver = std::make_unique<FakeReceiver>(L"COM0:", 9600);
    app.start_to_main_form();
  }
  static std::wstring speed_text(double knots) {
    return Document::instance()->format_speed(knots * 1852.0 / 3600.0, 1);
  }
  static std::wstring translated(const wchar_t* key) { return Document::instance()->translator().translate_text(key); }
  std::size_t outbox_count() const {
    const fs::path outbox = app.folder() / "data" / "montaro" / "messages" / "SMS" / "Outbox";
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(outbox, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  // A new trip in the documents folder, recording.
  Statistic* add_recording_trip(const fs::path& folder) {
    return app.ui([&] {
      fs::create_directories(folder);
      Document& document = *Document::instance();
      document.statistics().push_back(
          std::make_unique<Statistic>(ProgramFolder::wide(folder / "Ride.stat"), document.trip_settings()));
      Statistic* trip = document.statistics().back().get();
      trip->resume();
      document.update(Hint{false, true});
      return trip;
    });
  }

  AppDriver app;
  std::unique_ptr<FakeReceiver> receiver;
};

TEST_P(TimerTest, TheBigDisplayFollowsTheSpeedAndLeftAndRightRotateTheDisplays) {
  receiver = nullptr;
  start_with_receiver();
  receiver->set_speed_knots(10);
  ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == speed_text(10); }))
      << platform::text::to_utf8(app.text_of(L"Main", L"lcdBig"));
  receiver->set_speed_knots(20);
  ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == speed_text(20); }));
  // What the page holds shows on the screen (no page the skin lists lies over it).
  for (const wchar_t* name : {L"lcdBig", L"lcd1", L"lcd2", L"Speedometer", L"frmBigName", L"GPSText"})
    EXPECT_TRUE(app.drawn(L"Main", name)) << platform::text::to_utf8(name);
  const std::wstring speed_name = app.ui([] { return translated(L"Speed"); });
  const std::wstring height_name = app.ui([] { return translated(L"Height"); });
  const std::wstring acceleration_name = app.ui([] { return translated(L"Acceleration"); });
  EXPECT_EQ(app.text_of(L"Main", L"frmBigName").rfind(speed_name + L": ", 0), 0u);
  EXPECT_EQ(app.text_of(L"Main", L"frmLCD2Name"), height_name);

  const auto mode = [&] { return app.ui([&] { return app.main_form()->stats_list().display_mode(); }); };
  app.key(pw::vk::right);
  EXPECT_EQ(mode(), 1);
  EXPECT_EQ(app.text_of(L"Main", L"frmBigName").rfind(acceleration_name + L": ", 0), 0u);
  app.key(pw::vk::right);
  app.key(pw::vk::right);
  EXPECT_EQ(mode(), 0);
  app.key(pw::vk::left);
  EXPECT_EQ(mode(), 2);
  EXPECT_EQ(app.text_of(L"Main", L"frmBigName").rfind(height_name + L": ", 0), 0u);
  receiver->set_height(1234);
  EXPECT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == L"1234"; }))
      << platform::text::to_utf8(app.text_of(L"Main", L"lcdBig"));

  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

// A receiver that queues fixes faster than the program handles them: a tick takes at most a full
// queue's worth and leaves the rest for the next ticks, so input and painting go on in between.
class FloodingReceiver : public gps::Driver {
 public:
  explicit FloodingReceiver(std::int32_t fixes) : m_left(fixes) {}
  GPSState state() const override { return POSITION; }
  std::int32_t queued_fix_count() const override { return m_left; }
  std::optional<gps::QueuedFix> pop_fix() override {
    if (m_left == 0) return std::nullopt;
    --m_left;
    gps::QueuedFix fix;
    fix.point.latitude = 46.5;
    fix.point.longitude = 9.8 + m_left * 1e-5;
    fix.point.height = 2000;
    fix.state = POSITION;
    return fix;
  }
  GPSPoint current_fix() const override { return GPSPoint{}; }
  std::vector<Satellite> satellites() const override { return {}; }
  std::int32_t left() const { return m_left; }

 private:
  std::int32_t m_left;
};

TEST_P(TimerTest, AReceiverFasterThanTheTicksDoesNotHoldTheProgram) {
  app.start_to_main_form();
  constexpr auto per_tick = static_cast<std::int32_t>(gps::NmeaDecoder::max_queued_fixes);
  FloodingReceiver* receiver_fake = nullptr;
  app.ui([&] {
    auto driver = std::make_unique<FloodingReceiver>(3 * per_tick + 10);
    receiver_fake = driver.get();
    app.main_form()->set_driver(std::move(driver));
  });
  app.advance(100);
  const std::int32_t after_one = app.ui([&] { return receiver_fake->left(); });
  EXPECT_GE(after_one, per_tick + 10) << "a tick takes at most a full queue";
  EXPECT_LT(after_one, 3 * per_tick + 10);
  EXPECT_TRUE(app.wait_advancing([&] { return receiver_fake->left() == 0; })) << "the next ticks take the rest";
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(TimerTest, PositionMessagesGoOutAtLeastAMinuteApartAndOnlyWhenThePositionChanged) {
  start_with_receiver();
  receiver->set_speed_knots(5);
  app.ui([] {
    Settings& settings = Document::instance()->settings();
    // A period below a minute (a hand-edited file) counts as a minute; the last number has no
    // separator after it and is still a recipient.
    settings[L"SMS"][L"Period"].set(L"5");
    settings[L"SMS"][L"Address"].set(L"+4100|*separator*||*separator*|+4200");
  });
  // A fix with a position has come through the filter (it shows on the page).
  ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == speed_text(5); }));
  app.advance(30000);
  EXPECT_EQ(outbox_count(), 0u) << "not before a minute has passed";
  app.advance(31000);
  EXPECT_EQ(outbox_count(), 2u) << "one message for each recipient";

  // No position any more: the last valid position stays, and nothing more is sent.
  receiver->set_fix(false);
  ASSERT_TRUE(app.wait_advancing([&] { return app.main_form()->driver()->state() == NO_POSITION; }));
  app.advance(61000);  // the position it had until then may still go out once
  const std::size_t sent = outbox_count();
  app.advance(125000);
  EXPECT_EQ(outbox_count(), sent);
  // Moving again: the next tick sends.
  receiver->set_fix(true);
  EXPECT_TRUE(app.wait_advancing([&] { return outbox_count() == sent + 2; }));

  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(TimerTest, ARecordingTripKeepsTheDeviceAwakeAPausedOneDoesNot) {
  start_with_receiver();
  const int before = app.ui([&] { return app.driver().idle_resets(); });
  app.advance(2000);
  const int idle = app.ui([&] { return app.driver().idle_resets(); });
  EXPECT_EQ(idle, before) << "no trip records";
  Statistic* trip = add_recording_trip(app.folder() / "documents" / "My Montaro");
  app.advance(2000);
  const int recording = app.ui([&] { return app.driver().idle_resets(); });
  if (GetParam().config.is_smartphone())
    EXPECT_EQ(recording, idle) << "a Smartphone is never kept awake";
  else
    EXPECT_GT(recording, idle);
  app.ui([&] { trip->pause(); });
  app.advance(2000);
  const int paused = app.ui([&] { return app.driver().idle_resets(); });
  app.advance(2000);
  EXPECT_EQ(app.ui([&] { return app.driver().idle_resets(); }), paused);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(TimerTest, ATripWhoseAutosaveFailsIsReportedOnceAndTriedAgain) {
  start_with_receiver();
  const fs::path folder = app.folder() / "documents" / "My Montaro";
  Statistic* trip = add_recording_trip(folder);
  // The first point is taken (and the trip's file written, saying it records) before the folder
  // goes, so that nothing writes there meanwhile.
  ASSERT_TRUE(app.wait_advancing([&] { return app.ui([trip] { return trip->record_count() > 0; }); }));
  // The trip's folder is gone and a file stands in its place (a card taken out and another put in).
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  app.advance(101000);
  EXPECT_TRUE(app.wait_form(L"MessageOk"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  app.advance(101000);
  EXPECT_EQ(app.top_form(), L"Main") << "reported once, not at every autosave";
  const std::wstring log = app.log_text();
  const std::wstring line = L"cannot be saved";
  std::size_t failures = 0;
  for (std::size_t at = log.find(line); at != std::wstring::npos; at = log.find(line, at + 1)) ++failures;
  EXPECT_GE(failures, 2u) << "every failure is logged";
  fs::remove(folder);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(TimerTest, ATripSavedAgainAfterAReportedFailureIsReportedWhenItFailsOnceMore) {
  start_with_receiver();
  const fs::path folder = app.folder() / "documents" / "My Montaro";
  add_recording_trip(folder);
  const auto break_folder = [&] {
    fs::remove_all(folder);
    std::ofstream(folder) << "not a folder";
  };
  break_folder();
  app.advance(101000);
  ASSERT_TRUE(app.wait_form(L"MessageOk"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  // The folder back: the next autosave saves the trip, quietly.
  fs::remove(folder);
  fs::create_directories(folder);
  app.advance(101000);
  EXPECT_EQ(app.top_form(), L"Main");
  EXPECT_TRUE(fs::is_regular_file(folder / "Ride.stat"));
  // Gone again: a new failure, reported anew.
  break_folder();
  app.advance(101000);
  EXPECT_TRUE(app.wait_form(L"MessageOk")) << "the second failure is reported too";
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  fs::remove(folder);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

// The receiver widgets of the first page and the scanner: from no receiver (the saved port has no
// device) through a receiver found again by menuGPS and Scan, silent about its position, to a
// position with the satellites in view; the needle follows the speed.
TEST_P(TimerTest, TheReceiverStateGoesFromNoReceiverToPositionAndTheNeedleFollowsTheSpeed) {
  app.write_registry(L"COM0:", 9600);
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  const auto state = [&] {
    return app.ui([] {
      auto* gps = AppDriver::find_as<ControlGPSState>(L"Main", L"GPS");
      return gps ? gps->state() : -1;
    });
  };
  EXPECT_EQ(state(), NO_GPS);
  EXPECT_EQ(app.text_of(L"Main", L"GPSText"), app.ui([] { return translated(L"ControlGPSStateText_NO_GPS"); }));

  receiver = std::make_unique<FakeReceiver>(L"COM0:", 9600);
  receiver->set_fix(false);
  app.command(L"menuGPS");
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  ASSERT_TRUE(app.scan());
  // The sky view shows the satellites of the receiver the search found.
  EXPECT_TRUE(app.sky_view_shows(3));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.wait_advancing([&] { return state() == NO_POSITION; }));
  EXPECT_EQ(app.text_of(L"Main", L"GPSText"),
            app.ui([] { return translated(L"ControlGPSStateText_NO_POSITION"); }));

  receiver->set_speed_knots(10);
  receiver->set_fix(true);
  EXPECT_TRUE(app.wait_advancing([&] { return state() == POSITION; }));
  std::wstring position = app.ui([] { return translated(L"ControlGPSStateText_POSITION"); });
  const std::wstring placeholder = L"%ControlGPSStateText_SATELITES%";
  if (const std::size_t at = position.find(placeholder); at != std::wstring::npos)
    position.replace(at, placeholder.size(), L"3");
  EXPECT_EQ(app.text_of(L"Main", L"GPSText"), position);

  // Full scale from Navigation/SpeedometerScale (km/h, metric by default); the needle at 10 knots.
  ASSERT_TRUE(app.wait_advancing([&] { return app.text_of(L"Main", L"lcdBig") == speed_text(10); }));
  app.ui([] {
    auto* needle = AppDriver::find_as<skinner::ControlSpeedometer>(L"Main", L"Speedometer");
    ASSERT_NE(needle, nullptr);
    const double scale = Document::instance()->settings()[L"Navigation"][L"SpeedometerScale"].as_double(0);
    EXPECT_NEAR(needle->max_speed(), scale / 3.6, 1e-9);
    EXPECT_NEAR(needle->speed(), 10 * 1852.0 / 3600.0, 0.03);
  });
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, TimerTest, every_device_kind(), app_device_name);

TEST(SmsAddresses, EveryNonEmptyAddressInOrderALastOneWithoutItsSeparatorToo) {
  struct Case {
    std::wstring text;
    std::vector<std::wstring> addresses;
  };
  const Case cases[] = {
      {L"", {}},
      {L"|*separator*|", {}},
      {L"+41|*separator*||*separator*|", {L"+41"}},
      {L"+41|*separator*|+42|*separator*||*separator*|", {L"+41", L"+42"}},
      {L"+41|*separator*|+42", {L"+41", L"+42"}},
      {L"+41", {L"+41"}},
      {L"|*separator*||*separator*|+43|*separator*|", {L"+43"}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> list{L"kept"};
    app::DialogSendSMS::split_addresses(c.text, list);
    std::vector<std::wstring> expected{L"kept"};
    expected.insert(expected.end(), c.addresses.begin(), c.addresses.end());
    EXPECT_EQ(list, expected) << platform::text::to_utf8(c.text);
  }
}

}  // namespace
}  // namespace montaro::testing
