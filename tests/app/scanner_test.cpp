// The receiver form in the running program, on every device kind, with a stand-in receiver on a
// pseudo-terminal registered as COM0: that talks at 9600 baud only: the search finds it (one line
// per baud rate tried, then success), OK saves port and rate, the next start opens that port;
// one at 4800 that talked before the search is saved at 4800 and handed over as found; a failed
// search keeps the saved port; a port chosen by hand works at once; the information list stays
// bounded and shows raw text with its control characters visible.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FormGPSScanner.h"
#include "document/Document.h"
#include "gps/Driver.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakeReceiver.h"

namespace montaro::testing {
namespace {

// The octets that wait in a receiver's line for a port to read them.
int waiting_octets(const platform::serial::PseudoTerminal& line) {
  int count = 0;
  const int fd = ::open(line.device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) count = 0;
  ::close(fd);
  return count;
}

class ScannerTest : public ::testing::TestWithParam<AppDevice> {
 protected:
  ScannerTest() : app(GetParam().config) {}

  static app::FormGPSScanner* scanner() {
    return dynamic_cast<app::FormGPSScanner*>(AppDriver::form_named(L"GPSSettings"));
  }
  std::vector<std::wstring> info_lines() {
    return app.ui([] { return scanner() ? scanner()->info_lines() : std::vector<std::wstring>{}; });
  }
  static std::wstring text(const wchar_t* key) { return Document::instance()->translator().translate_text(key); }
  // Waits, moving the clock, until the search is over.
  bool search_over() {
    return app.wait_advancing([] { return scanner() && !scanner()->searching(); }, 20, std::chrono::seconds(60));
  }
  GPSState main_driver_state() {
    return app.ui([&] {
      gps::Driver* d = app.main_form() ? app.main_form()->driver() : nullptr;
      return d ? d->state() : NO_GPS;
    });
  }

  AppDriver app;
};

TEST_P(ScannerTest, TheSearchFindsTheReceiverAndOkSavesItsPortForTheNextStart) {
  app.write_registry();
  FakeReceiver receiver(L"COM0:", 9600);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  app.click(L"btnScan");
  EXPECT_FALSE(app.visible(L"GPSSettings", L"btnScan"));
  EXPECT_TRUE(app.visible(L"GPSSettings", L"btnStop"));
  ASSERT_TRUE(search_over());

  // The start, one line for each rate tried (2400 and 4800 run their whole attempt; the line of
  // 9600 shows when a tick falls into its short attempt), then success; raw receiver text follows.
  const std::vector<std::wstring> attempted = app.ui([] {
    return std::vector<std::wstring>{text(L"GPS_SEARCH_START"), text(L"GPS_SEARCH_BAUDRATE") + L"2400",
                                     text(L"GPS_SEARCH_BAUDRATE") + L"4800"};
  });
  const std::wstring at_9600 = app.ui([] { return text(L"GPS_SEARCH_BAUDRATE") + L"9600"; });
  const std::wstring success = app.ui([] { return text(L"GPS_SEARCH_SUCCESS"); });
  std::vector<std::wstring> lines = info_lines();
  // A "waiting" line shows while the search has no rate yet (at most once, before the first rate).
  const std::wstring waiting = app.ui([] { return text(L"GPS_SEARCH_WAITING"); });
  if (lines.size() > 1 && lines[1] == waiting) lines.erase(lines.begin() + 1);
  if (lines.size() > 3 && lines[3] == at_9600) lines.erase(lines.begin() + 3);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::wstring>(lines.begin(), lines.begin() + 3), attempted);
  EXPECT_EQ(lines[3], success);
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM0:");
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbBaudRate"), L"9600");
  EXPECT_TRUE(app.visible(L"GPSSettings", L"btnScan"));
  EXPECT_NE(app.log_text().find(L"Hello, detected!\n"), std::wstring::npos);

  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_NE(app.registry_text().find("\"port\"=\"COM0:\""), std::string::npos) << app.registry_text();
  EXPECT_NE(app.registry_text().find("\"baudrate\"=dword:00002580"), std::string::npos) << app.registry_text();
  EXPECT_TRUE(app.wait_advancing([&] {
    gps::Driver* d = app.main_form()->driver();
    return d && d->state() == POSITION;
  }));
  app.command(L"menuExit");
  ASSERT_EQ(app.wait_exit(), 0);

  // The next start opens the saved port before the form shows: its sentences reach the list.
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM0:");
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbBaudRate"), L"9600");
  EXPECT_TRUE(app.wait_advancing([&] {
    for (const std::wstring& line : scanner()->info_lines())
      if (line.find(L"$GPRMC,") != std::wstring::npos) return true;
    return false;
  }));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.wait_advancing([&] { return app.main_form()->driver()->state() == POSITION; }));
  // menuGPS opens the form again with the main form's receiver, which comes back on OK.
  app.command(L"menuGPS");
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.wait_advancing([&] { return main_driver_state() == POSITION; }));
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ScannerTest, AReceiverThatTalkedBeforeTheSearchIsFoundAndSavedAtItsOwnRate) {
  // At 4800, the rate a new pseudo-terminal is set to, the receiver talks before any port has its
  // line: the search's first attempt, at 2400, must not take what waits there for its own.
  app.write_registry();
  FakeReceiver receiver(L"COM0:", 4800);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  ASSERT_TRUE(app.wait_until([&] { return waiting_octets(*receiver.line()) > 0; }));
  ASSERT_TRUE(app.scan());
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM0:");
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbBaudRate"), L"4800");
  const std::size_t found_at = app.log_text().find(L"Hello, detected!\n");
  ASSERT_NE(found_at, std::wstring::npos);

  // OK hands the found driver over as it is: its port is not opened again.
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_NE(app.registry_text().find("\"baudrate\"=dword:000012c0"), std::string::npos) << app.registry_text();
  EXPECT_TRUE(app.wait_advancing([&] { return main_driver_state() == POSITION; }));
  EXPECT_EQ(app.log_text().find(L"start create file", found_at), std::wstring::npos);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ScannerTest, AFailedSearchKeepsTheSavedPort) {
  app.write_registry(L"COM5:", 9600);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM5:");
  app.click(L"btnScan");
  ASSERT_TRUE(search_over());
  const std::vector<std::wstring> lines = info_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), app.ui([] { return text(L"GPS_SEARCH_FAILED"); }));
  // One line per rate tried (and one for the saved port tried first), not one per tick.
  EXPECT_LE(lines.size(), 9u);
  EXPECT_NE(app.log_text().find(L"Not, detected!\n"), std::wstring::npos);
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM5:");
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbBaudRate"), L"9600");
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_NE(app.registry_text().find("\"port\"=\"COM5:\""), std::string::npos) << app.registry_text();
  EXPECT_NE(app.registry_text().find("\"baudrate\"=dword:00002580"), std::string::npos);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ScannerTest, AStoppedSearchKeepsTheSavedPortToo) {
  app.write_registry(L"COM5:", 9600);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  app.click(L"btnScan");
  app.advance(3500);
  app.click(L"btnStop");
  EXPECT_EQ(info_lines().back(), app.ui([] { return text(L"GPS_SEARCH_ABORTED"); }));
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbPort"), L"COM5:");
  EXPECT_EQ(app.selected_item(L"GPSSettings", L"cmbBaudRate"), L"9600");
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_NE(app.registry_text().find("\"port\"=\"COM5:\""), std::string::npos);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ScannerTest, APortAndRateChosenByHandGiveAWorkingReceiverAtOnce) {
  app.write_registry();
  FakeReceiver receiver(L"COM0:", 9600);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  ASSERT_TRUE(app.select_item(L"GPSSettings", L"cmbPort", L"COM0:"));
  ASSERT_TRUE(app.select_item(L"GPSSettings", L"cmbBaudRate", L"9600"));
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  EXPECT_TRUE(app.wait_advancing([&] { return main_driver_state() == POSITION; }));
  EXPECT_NE(app.registry_text().find("\"port\"=\"COM0:\""), std::string::npos);
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

TEST_P(ScannerTest, TheInformationListStaysBounded) {
  app.write_registry(L"COM0:", 9600);
  FakeReceiver receiver(L"COM0:", 9600);
  app.start();
  ASSERT_TRUE(app.wait_form(L"GPSSettings"));
  ASSERT_TRUE(app.wait_advancing(
      [] { return scanner()->info_lines().size() >= app::FormGPSScanner::max_info_lines; }, 100,
      std::chrono::seconds(60)));
  app.advance(5000);
  EXPECT_EQ(info_lines().size(), app::FormGPSScanner::max_info_lines);
  app.click(L"btnOk");
  ASSERT_TRUE(app.wait_form(L"Main"));
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, ScannerTest, every_device_kind(), app_device_name);

TEST(ReceiverText, ControlCharactersAreShownAsTheirSymbolsAndLineEndsAsOneBlank) {
  struct Case {
    std::string raw;
    std::wstring shown;
  };
  const Case cases[] = {
      {"$GPRMC,1*00\r\n$GPGGA,2*00\r\n", L"$GPRMC,1*00 $GPGGA,2*00"},
      {"\x01\x1b[2J\x7f", L"\u2401\u241b[2J\u2421"},
      {"a\tb\0c", L"a\u2409b"},
      {"", L""},
      {"\xe9t\xe9", L"\u00e9t\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::visible_receiver_text(c.raw), c.shown) << c.raw;
}

}  // namespace
}  // namespace montaro::testing
