// A stand-in GPS receiver on a pseudo-terminal registered as a serial port: a thread of its own
// sends one second of NMEA (RMC, GGA and a GSV report of three satellites) for every second of the
// program's clock (the tests' fake clock), as a receiver does, but only while the port is set to
// the receiver's baud rate, so that a search finds it at that rate alone. The position, speed and height of the next seconds can be changed; with
// no fix it sends void sentences (the receiver talks but has no position); it can also send the
// satellites alone.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialPort.h"

namespace montaro::testing {

// "$" + body + "*" + checksum + CR LF.
inline std::string nmea_sentence(const std::string& body) {
  unsigned sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

class FakeReceiver {
 public:
  FakeReceiver(const std::wstring& port_name, int baud) : m_baud(baud) {
    m_pty = platform::serial::PseudoTerminal::open();
    if (!m_pty) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    EXPECT_TRUE(platform::serial::register_port(platform::registry::user_registry(), L"app-test-receiver", port_name,
                                                m_pty->device()));
    m_thread = std::thread([this] { run(); });
  }
  ~FakeReceiver() {
    m_stop = true;
    if (m_pty) m_pty->hang_up();
    if (m_thread.joinable()) m_thread.join();
  }
  FakeReceiver(const FakeReceiver&) = delete;
  FakeReceiver& operator=(const FakeReceiver&) = delete;

  void set_fix(bool has_fix) { m_fix = has_fix; }
  void set_speed_knots(double knots) { m_knots = knots; }
  void set_height(double metres) { m_height = metres; }
  // How far north it moves each second, in ten-thousandths of a minute of latitude (1, about
  // 0.19 m, unless set; 100 is about 18.5 m).
  void set_stride(int stride) { m_stride = stride; }
  // Without positions it sends only the satellites in view (a receiver with data but no RMC or GGA).
  void set_positions(bool send) { m_positions = send; }
  // Stops talking (an unplugged receiver: the line hangs up).
  void unplug() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_pty) m_pty->hang_up();
  }
  const platform::serial::PseudoTerminal* line() const { return m_pty.get(); }

 private:
  void run() {
    int second = 0;
    std::uint64_t due = 0;
    std::uint64_t last = 0;
    while (!m_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::uint64_t now = platform::monotonic_ms();
      if (now < last) due = now;  // another clock was put in (the program's test clock)
      last = now;
      if (now < due || m_pty->port_baud() != m_baud) continue;
      // Once a second; after a jump of the clock, not a burst of the missed seconds.
      due = std::max(due + 1000, now - now % 1000);
      const int s = second++;
      char time[16];
      std::snprintf(time, sizeof time, "%02d%02d%02d.00", 9 + s / 3600 % 15, s / 60 % 60, s % 60);
      char latitude[16];
      const long long north = static_cast<long long>(s) * m_stride.load();
      std::snprintf(latitude, sizeof latitude, "47%02lld.%04lld", north / 10000 % 60, north % 10000);
      std::string text;
      char body[160];
      if (m_positions && m_fix) {
        std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,N,00800.0000,E,%.1f,45.0,140326,,,A", time, latitude,
                      m_knots.load());
        text += nmea_sentence(body);
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,N,00800.0000,E,1,07,1.0,%.1f,M,48.0,M,,", time, latitude,
                      m_height.load());
        text += nmea_sentence(body);
      } else if (m_positions) {
        std::snprintf(body, sizeof body, "GPRMC,%s,V,,,,,,,140326,,,N", time);
        text += nmea_sentence(body);
        std::snprintf(body, sizeof body, "GPGGA,%s,,,,,0,00,,,M,,M,,", time);
        text += nmea_sentence(body);
      }
      text += nmea_sentence("GPGSV,1,1,03,05,45,090,40,12,30,200,35,17,10,300,20");
      if (!m_pty->write(text, [this] { return m_stop.load(); })) return;
    }
  }

  int m_baud;
  std::unique_ptr<platform::serial::PseudoTerminal> m_pty;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_fix{true};
  std::atomic<bool> m_positions{true};
  std::atomic<double> m_knots{0};
  std::atomic<double> m_height{500};
  std::atomic<int> m_stride{1};
};

}  // namespace montaro::testing
