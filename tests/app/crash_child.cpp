// The program under the test driver as a child process of the crash test (crash_test.cpp), which
// kills it with SIGKILL while it records. One run: start the program with its trips in the
// folder MONTARO_CRASH_DOCUMENTS, answer what the start shows (the receiver form, an INVALID_TRACK
// message), report what it found, make the trip "Ride" when there is none, let it record from a
// stand-in receiver on a pseudo-terminal and report, after every 0.1 s of the program's clock,
// how many points the trip's track holds. Every 2 s of that clock it also writes the
// user's other files the way the program keeps them: one label more into the labels store, the
// same number into the settings (SMS Address) and into the registry, each saved at once, and the
// trip every 4 s. MONTARO_CRASH_CARRY names the program folder of the killed run before: its
// labels, settings and registry are taken over, as the same device would find them. The program
// folder is reported first ("crash: folder <path>") so the test can look at the files it leaves.
// Every report is one line "crash: ..." on standard
// output, written at once, so that the lines before the kill all reach the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/StatisticGrid.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"
#include "maps/Labels.h"
#include "platform/registry/Registry.h"

namespace montaro::testing {
namespace {

namespace fs = std::filesystem;

namespace reg = platform::registry;
constexpr const wchar_t* crash_key = L"Software\\Kelvora\\Crash";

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
  if (const char* carry = std::getenv("MONTARO_CRASH_CARRY")) {
    for (const char* name : {"labels.lbl", "settings.ini"})
      if (fs::exists(fs::path(carry) / name))
        fs::copy_file(fs::path(carry) / name, app.folder() / name, fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(carry) / "config" / "montaro" / "registry.reg", app.registry_file(),
                  fs::copy_options::overwrite_existing);
  }
  report("folder " + app.folder().path().string());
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
                       " trips=" + std::to_string(document.statistics().size()) +
                       " labels=" + std::to_string(document.labels().size());
    const std::wstring address = document.settings()[L"SMS"][L"Address"].value();
    line += " address=" + (address.empty() ? std::string("-1") : platform::text::to_utf8(address));
    const std::optional<reg::Value> written = reg::user_registry().get_value(reg::Root::current_user, crash_key, L"writes");
    line += " registry=" + (written && written->data.size() == 4
                                ? std::to_string(written->data[0] | written->data[1] << 8 | written->data[2] << 16 |
                                                 written->data[3] << 24)
                                : std::string("-1"));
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
  for (long long step = 1;; ++step) {
    app.advance(100);
    if (step % 20 == 0) {
      app.ui([step] {
        Document& document = *Document::instance();
        const int writes = document.labels().size() + 1;
        Label label;
        label.point.latitude = 55 + writes * 1e-4;
        label.point.longitude = 83;
        label.name = L"Write " + std::to_wstring(writes);
        label.comment = std::wstring(40, L'x');
        document.labels().add(label);
        EXPECT_TRUE(document.labels().save());
        document.settings()[L"SMS"][L"Address"].set(std::to_wstring(writes));
        EXPECT_TRUE(document.settings().save());
        EXPECT_TRUE(reg::user_registry().create_key(reg::Root::current_user, crash_key));
        EXPECT_TRUE(reg::user_registry().set_value(reg::Root::current_user, crash_key, L"writes",
                                                   reg::Value::dword(static_cast<std::uint32_t>(writes))));
        if (step % 40 == 0) {
          EXPECT_TRUE(document.statistics().front()->save());
        }
        document.update(Hint{.labels = true});
      });
    }
    const std::string tick = app.ui([] {
      return "t=" + std::to_string(platform::monotonic_ms()) +
             " n=" + std::to_string(Document::instance()->statistics().front()->record_count()) +
             " w=" + std::to_string(Document::instance()->labels().size());
    });
    report(tick);
  }
}

}  // namespace
}  // namespace montaro::testing
