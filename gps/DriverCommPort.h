// The receiver driver of the program: an NMEA driver on one serial port (a built-in port or a
// Bluetooth serial port) at a given baud rate, with a reader thread that moves every received byte
// into it in the order received. A port that cannot be opened or set up leaves a driver without a
// thread whose state stays NO_GPS, which the receiver search takes for "no receiver here".
//
// The reader ends when the driver is destroyed (the destructor wakes it from its wait at once and
// joins it before anything it uses goes away) or when the line hangs up (device unplugged, link
// lost); a lost line also sets the state back to NO_GPS.
//
// Log lines, in this order for a port that works: "<name> DriverCommPort::DriverCommPort()",
// "start create file bod='<baud>' name='<name>'", "<name> create file", "<name> create_port 2",
// "<name> create_port 4"; "cannot create file" when the port does not open; "<name> WaitCommEvent
// returned false" when the line hangs up, "<name> DriverCommPort::run exiting" when the reader is
// stopped, "<name> DriverCommPort::~DriverCommPort()" on destruction.
#pragma once

#include <atomic>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Thread.h"
#include "gps/DriverNMEALogging.h"

namespace platform::serial {
class Port;
}

namespace gps {

struct PortSettings {
  std::wstring name;      // "COM3:", a name of the list of loaded serial drivers, or a device path
  std::int32_t baud = 0;
};

// Final: the constructor starts the reader, whose body is a virtual of this class.
class DriverCommPort final : public DriverNMEALogging, public liba::Thread {
 public:
  // Opens the port with 8 data bits and 1 stop bit and starts the reader when that succeeds.
  explicit DriverCommPort(const PortSettings& settings);
  ~DriverCommPort() override;

  PortSettings settings() const;

  // The search for a receiver over ports and baud rates: see DriverCommPortFinder.h.
  class Finder;
  // The candidate port names of the search: "COM0:" to "COM7:", then the names of the list of loaded
  // serial drivers that begin with "COM" or "BTC", in the list's order, each name once.
  static std::vector<std::wstring> enumerate_ports();

  // Opens and configures the port: exclusive use, a raw line with the given data and stop bits, no
  // parity and RTS/CTS at `baud`. False, with the port closed, when it cannot be opened or set up,
  // and while the reader runs (the constructor is its one caller).
  bool create_port(std::int32_t baud, int byte_size, int stop_bits);

  // Whether the line hung up: the reader has ended and this driver hears nothing any more (a
  // driver on the same port made anew opens the line again).
  bool line_lost() const { return m_lost.load(); }

 protected:
  void run() override;

 private:
  std::unique_ptr<platform::serial::Port> m_port;  // null while closed
  const std::wstring m_name;
  const std::int32_t m_baud;
  std::atomic<bool> m_lost{false};
};

}  // namespace gps
