// The search for the receiver, so that the user need not know on which serial port and at which
// speed it talks. A thread of its own first tries the port and baud rate that worked last time,
// then every candidate port (DriverCommPort::enumerate_ports) at each of the six baud rates in turn,
// all ports of one rate at once. A port counts as found as soon as its driver understands position
// sentences (state above NO_DATA); the first such driver, in port order, is kept and every other
// one is closed. An attempt hears only what arrives after it set the line (Port::configure drops
// what waited there), so sentences sent before, at another rate, are never credited to its rate.
//
// Each attempt lasts `seconds` on the program's monotonic clock (platform/clock/Clock.h), so that
// tests move a fake clock instead of waiting; the search form gives 3 seconds. A search thus takes
// at most 7 attempts plus the time to open and close the ports.
//
// Threads: the search thread writes the step, the status text and the found driver; the UI thread
// reads progress() without a lock (the step is one atomic value) and the status text and the found
// driver under the finder's lock. Destroying the finder stops the search at its next look (within a
// millisecond or so, plus closing the ports of the attempt) and closes a found driver nobody took.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Mutex.h"
#include "base/Thread.h"
#include "gps/DriverCommPort.h"

namespace gps {

class DriverCommPort::Finder final : public liba::Thread {
 public:
  // One step per baud rate of the receivers (platform::serial::baud_rates, tried in that order).
  static constexpr std::int32_t step_count = 6;

  // Starts the search at once. `last` is tried first, alone, when it has a name and a baud rate
  // other than 0. A thread that cannot be started leaves a search that is over with nothing found.
  Finder(std::int32_t seconds, const PortSettings& last);
  ~Finder() override;

  // From 0 to 1 in sixths: the share of the baud rates tried; 1 when the search is over, found or
  // not.
  double progress() const;

  // While searching: the baud rate being tried, in decimal (empty while the last port is tried).
  // Once a receiver is found: the name of its port. Empty when the search ended without one.
  std::wstring status() const;

  // Hands over the found driver: null when none was found (or the search still runs), or when it
  // was taken already.
  std::unique_ptr<DriverCommPort> take_driver();

 protected:
  void run() override;

 private:
  enum class Outcome { found, timed_out, stopped };
  // Polls the candidates, in order, until one understands position sentences, the attempt's time is
  // up or a stop is requested. Found: that candidate, moved out of `candidates`.
  Outcome attempt(std::vector<std::unique_ptr<DriverCommPort>>& candidates, std::unique_ptr<DriverCommPort>& winner);
  void found(std::unique_ptr<DriverCommPort> driver);
  void set_status(std::wstring text);

  mutable Mutex m_lock;  // guards m_status and m_found
  std::wstring m_status;
  std::unique_ptr<DriverCommPort> m_found;

  const std::int32_t m_seconds;
  const PortSettings m_last;
  std::atomic<std::int32_t> m_step{0};
};

}  // namespace gps
