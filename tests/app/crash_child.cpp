// The program under the test driver as a child process of the crash test (crash_test.cpp), which
// kills it with SIGKILL while it records. One run: start the program with its trips in the
// folder MONTARO_CRASH_DOCUMENTS, answer what the start shows (the receiver form, an INVALID_TRACK
// message), report what it found, make the trip "Ride" when there is none, let it record from a
// stand-in receiver on a pseudo-terminal and report, after every 0.1 s of the program's clock,
// how many points the trip's track holds. Every report is one line "crash: ..." on standard
// output, written at once, so that the lines before the kill all reach the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/StatisticGrid.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

void report(const std::string& line) {
  const std::string text = "crash: " + line + "\n";
  if (::write(1, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
}

TEST(CrashChild, RecordsUntilKilled) {
  const char* documents = std::getenv("MONTARO_CRASH_DOCUMENTS");
  ASSERT_NE(documents, nullptr);
  AppDriver app(pw::Config::pocket_pc());
  // The trips outlive this run's temporary program folder.
  ScopedEnv trips("XDG_DOCUMENTS_DIR", documents);
  app.write_registry(L"COM0:", 9600);
  FakeReceiver receiver(L"COM0:", 9600);
  receiver.set_stride(100);  // about 18.5 m a second: every fix is a stored point
  receiver.set_speed_knots(36);
  app.start();

  // What the start shows until the main form waits: the receiver form, and a message for a track
  // whose levels disagree with level 0.
  bool invalid_shown = false;
  const std::wstring invalid_text = app.ui([] { return Document::instance()->translator().translate_text(L"INVALID_TRACK"); });
  for (;;) {
    ASSERT_TRUE(app.wait_until([] { return skinner::Form::current_modal() != nullptr; }));
    const std::wstring top = app.top_form();
    if (top == L"Main") break;
    if (top == L"GPSSettings") {
      app.click(L"btnOk");
    } else if (top == L"MessageOk") {
      const std::wstring text = app.text_of(L"MessageOk", L"frmText");
      if (text.find(invalid_text) != std::wstring::npos) invalid_shown = true;
      app.click(L"btnOk");
    } else {
      FAIL() << "unexpected form " << platform::text::to_utf8(top);
    }
    app.ui([] {});
  }
  const std::string found = app.ui([&] {
    Document& document = *Document::instance();
    std::string line = "start invalid=" + std::to_string(invalid_shown ? 1 : 0) +
                       " trips=" + std::to_string(document.statistics().size());
    if (!document.statistics().empty()) {
      Statistic& trip = *document.statistics().front();
      line += " consistent=" + std::to_string(trip.track().check_consistency() ? 1 : 0) +
              " count=" + std::to_string(trip.record_count()) + " paused=" + std::to_string(trip.is_paused() ? 1 : 0) +
              " row=" + platform::text::to_utf8(app::ControlStatisticGrid::first_line(
                            trip, AppDriver::find_control(L"Main", L"lstStats")->get_properties()));
    }
    return line;
  });
  report(found);

  app.ui([&] {
    Document& document = *Document::instance();
    if (!document.statistics().empty()) return;
    const fs::path folder = fs::path(documents) / "My Montaro";
    fs::create_directories(folder);
    document.statistics().push_back(
        std::make_unique<Statistic>(ProgramFolder::wide(folder / "Ride.stat"), document.trip_settings()));
    EXPECT_TRUE(document.statistics().back()->save());
    document.update(Hint{false, true});
  });
  // Play: the trip records (its row is selected; the page's command resumes it).
  if (app.ui([] { return Document::instance()->statistics().front()->is_paused(); })) app.command(L"menuTogglePause");
  ASSERT_FALSE(app.ui([] { return Document::instance()->statistics().front()->is_paused(); }));
  report("recording");
  for (;;) {
    app.advance(100);
    const std::string tick = app.ui([] {
      return "t=" + std::to_string(platform::monotonic_ms()) +
             " n=" + std::to_string(Document::instance()->statistics().front()->record_count());
    });
    report(tick);
  }
}

}  // namespace
}  // namespace montaro::testing
