// Serial ports, as the device's communication ports were: one program at a time opens a port by
// name ("COM3:"), sets its line to 8N1 with RTS/CTS at one of the receiver's baud rates, and a reader
// thread waits for bytes until it is told to stop or the line goes away.
//
// On Linux a port is a tty device opened with O_NOCTTY (a receiver must never become the program's
// controlling terminal, whose hang-up would end the process), in raw mode (no CR/LF translation,
// which would break NMEA framing), for exclusive use: flock, which also holds against root, plus
// TIOCEXCL against programs that do not lock. A wake-up descriptor lets another thread end a
// blocked read at once; a hang-up (device unplugged, Bluetooth link lost, the other end of a
// pseudo-terminal closed) ends reading instead of spinning.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace platform::registry {
class Registry;
}

namespace platform::serial {

// The baud rates of the receivers; a port accepts no others.
inline constexpr int baud_rates[] = {2400, 4800, 9600, 19200, 38400, 57600};

struct LineSettings {
  int baud = 4800;
  int data_bits = 8;  // 5 to 8
  int stop_bits = 1;  // 1 or 2
};

enum class OpenError {
  none,
  no_such_device,  // nothing there, or the device is gone
  not_a_terminal,  // something that is not a tty: never opened for use
  in_use,          // another program, or another port object, has it
  system,          // any other failure of the system
};

class Port {
 public:
  // Opens `device` for exclusive use. Nothing else is changed on the line until configure().
  [[nodiscard]] static std::unique_ptr<Port> open(const std::filesystem::path& device, OpenError* error = nullptr);
  ~Port();
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // Raw mode, the given data and stop bits, no parity, RTS/CTS handshake, reads that return what
  // has arrived. Input waiting in the line is discarded, so reads give only what arrives after the
  // line is set. False (and the line as it was) for a baud rate, data or stop bits not offered.
  [[nodiscard]] bool configure(const LineSettings& settings);

  enum class Status {
    data,     // `count` octets were read
    stopped,  // stop() was called
    hung_up,  // the line hung up or failed: nothing more will come
  };
  struct ReadResult {
    Status status;
    std::size_t count = 0;
  };
  // Waits until octets arrive and reads as many as fit, or until stop() or a hang-up. Octets that
  // are ready when the line hangs up are read first, as far as the system still hands them out.
  ReadResult read(std::span<std::uint8_t> buffer);

  // From any thread: a blocked read returns `stopped` at once, and so does every later one.
  void stop();

  const std::filesystem::path& device() const { return m_device; }

 private:
  Port(std::filesystem::path device, int fd, int wake_fd);

  std::filesystem::path m_device;
  int m_fd;
  int m_wake_fd;
  std::atomic<bool> m_stopped{false};
};

// The device a port name stands for. The names of the list of loaded serial drivers
// (HKEY_LOCAL_MACHINE\Drivers\Active, see platform/registry/SerialDevices.h: "COM1:" and so on, and
// registered ports) resolve to the device that their entry names, compared without regard to case;
// an absolute path names a device itself. Nothing for any other name.
std::optional<std::filesystem::path> device_for_port(std::wstring_view port_name);
std::optional<std::filesystem::path> device_for_port(std::wstring_view port_name, registry::Registry& registry);

// Adds a port to the list of loaded serial drivers under the key `key`: "Name" = `port_name`,
// "Device" = `device` (a replayed receiver's pseudo-terminal), and this process as the one that keeps
// it. Its entry is left out of the list once the device is gone or this process has ended, however
// it ended; unregister_port removes it. A key that a running process keeps is not taken over: false,
// with `held_by` (when given) set to that process's id (-1 for an entry that names no process). An
// entry left by an ended process is replaced.
[[nodiscard]] bool register_port(registry::Registry& registry, std::wstring_view key, std::wstring_view port_name,
                                 const std::filesystem::path& device, pid_t* held_by = nullptr);
// Removes the entry that this process made, and the list's key when nothing else is stored under it.
// An entry that another process keeps now stays: false.
[[nodiscard]] bool unregister_port(registry::Registry& registry, std::wstring_view key);

}  // namespace platform::serial
