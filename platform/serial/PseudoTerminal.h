// A pseudo-terminal that stands in for a receiver on a serial line: the port side is a real tty
// that a Port opens by its path, the receiver side writes what a receiver would send. Tests feed
// recorded logs through it, and a replay tool can offer it to the program as a serial port.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::serial {

class PseudoTerminal {
 public:
  // Both sides in raw mode, so that bytes pass unchanged also before a port sets the line (which
  // then discards what waits in it).
  [[nodiscard]] static std::unique_ptr<PseudoTerminal> open();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The port side's device path ("/dev/pts/N").
  const std::filesystem::path& device() const { return m_device; }

  // Sends all the octets as the receiver; blocks while the line's buffer is full (no program reads
  // the port). False once hung up, and, when `cancelled` is given, as soon as it answers true while
  // the write waits (it is asked at least every 100 ms and after every signal the process takes).
  bool write(std::string_view octets, const std::function<bool()>& cancelled = nullptr);

  // Closes the receiver side: readers of the port side see a hang-up.
  void hang_up();

  // The baud rate the port side is set to now (a pseudo-terminal keeps it without using it), so that
  // a stand-in receiver can answer only at its own rate.
  std::optional<int> port_baud() const;

 private:
  PseudoTerminal(int receiver_fd, int port_fd, std::filesystem::path device);

  int m_receiver_fd;
  int m_port_fd;  // kept open so the line keeps its settings while no Port has it
  std::filesystem::path m_device;
};

}  // namespace platform::serial
