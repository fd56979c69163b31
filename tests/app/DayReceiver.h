// The generated day (nmea-daygen, seed 4) as a receiver on a pseudo-terminal: its log cut into
// seconds, a receiver that sends the next second whenever the program's clock has moved on by a
// second, and the test's loop that moves the clock until the receiver has sent up to a second.
// The including test defines NMEA_DAYGEN_TOOL.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"
#include "tests/app/AppDriver.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace montaro::testing {

// The rate of the day's receiver: its busiest second is some 330 octets, more than 2400 baud carries.
// A new pseudo-terminal is set to it, so the receiver talks before the program opens its line.
constexpr int day_baud = 4800;
constexpr const wchar_t* day_port = L"COM0:";

// The generated day's receiver log, one entry per second (from its GGA to the next).
inline std::vector<std::string> day_seconds(int minutes) {
  TempDir work;
  const ToolOutput day =
      run_tool_in(NMEA_DAYGEN_TOOL, {"--seed", "4", "--duration", std::to_string(minutes)}, work.path());
  EXPECT_EQ(day.status, 0) << day.err;
  std::vector<std::string> seconds;
  std::size_t at = 0;
  while (at < day.out.size()) {
    std::size_t end = day.out.find('\n', at);
    end = end == std::string::npos ? day.out.size() : end + 1;
    const std::string line = day.out.substr(at, end - at);
    if (seconds.empty() || line.rfind("$GPGGA", 0) == 0) seconds.emplace_back();
    seconds.back() += line;
    at = end;
  }
  return seconds;
}

// A receiver on a pseudo-terminal, registered as a serial port, that sends the next second of the
// day's log whenever the program's clock has moved on by a second, and only at its baud rate.
class DayReceiver {
 public:
  DayReceiver(const std::wstring& port, std::vector<std::string> seconds, std::size_t from = 0)
      : m_seconds(std::move(seconds)), m_next(from) {
    m_pty = platform::serial::PseudoTerminal::open();
    if (!m_pty) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    EXPECT_TRUE(platform::serial::register_port(platform::registry::user_registry(), L"app-test-receiver", port,
                                                m_pty->device()));
    m_thread = std::thread([this] { run(); });
  }
  ~DayReceiver() { unplug(); }
  DayReceiver(const DayReceiver&) = delete;
  DayReceiver& operator=(const DayReceiver&) = delete;

  // The number of the next second to send.
  std::size_t next() const { return m_next.load(); }
  bool done() const { return m_next.load() >= m_seconds.size(); }
  // The line hangs up, as when the receiver is pulled out.
  void unplug() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_pty) m_pty->hang_up();
  }

 private:
  void run() {
    std::uint64_t due = 0;
    std::uint64_t last = 0;
    while (!m_stop && !done()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::uint64_t now = platform::monotonic_ms();
      if (now < last) due = now;  // the program's test clock was put in
      last = now;
      if (now < due || m_pty->port_baud() != day_baud) continue;
      due = std::max(due + 1000, now - now % 1000);
      if (!m_pty->write(m_seconds[m_next.load()], [this] { return m_stop.load(); })) return;
      ++m_next;
    }
  }

  std::vector<std::string> m_seconds;
  std::unique_ptr<platform::serial::PseudoTerminal> m_pty;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<std::size_t> m_next{0};
};

// Moves the clock a second at a time until the receiver has sent up to `second` (or all).
inline void play_day_until(AppDriver& app, DayReceiver& receiver, std::size_t second) {
  while (!receiver.done() && receiver.next() < second) {
    const std::size_t before = receiver.next();
    app.advance(1000);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (receiver.next() == before && !receiver.done() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_GT(receiver.next(), before) << "the receiver stopped sending";
  }
  app.advance(300);  // the last second read and handled
}

}  // namespace montaro::testing
