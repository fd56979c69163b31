// The serial-port driver and its reader thread: see DriverCommPort.h.
#include "gps/DriverCommPort.h"

#include <cstdint>

#include "base/Log.h"
#include "platform/serial/SerialPort.h"

namespace gps {

namespace {

// One write per line, so that lines of several threads never interleave.
void log_line(const std::wstring& line) { get_log() << line; }
void log_port(const std::wstring& name, std::wstring_view text) { log_line(name + L" " + std::wstring(text)); }

}  // namespace

DriverCommPort::DriverCommPort(const PortSettings& settings) : m_name(settings.name), m_baud(settings.baud) {
  log_port(m_name, L"DriverCommPort::DriverCommPort()\n");
  // A port that opened but has no reader is closed again, so the device is not held by a driver
  // that would never read from it.
  if (create_port(m_baud, 8, 1) && !start()) {
    log_port(m_name, L"cannot start the reader\n");
    m_port.reset();
  }
}

DriverCommPort::~DriverCommPort() {
  log_port(m_name, L"DriverCommPort::~DriverCommPort()\n");
  // The order matters: the stop flag is set before the port's wait is broken, so the woken reader
  // sees it and leaves its loop. The port is freed only after the join, because run() uses m_port
  // without a lock. m_port is null here when the port never opened.
  request_stop();
  if (m_port) m_port->stop();
  join();
  m_port.reset();
}

PortSettings DriverCommPort::settings() const { return PortSettings{m_name, m_baud}; }

bool DriverCommPort::create_port(std::int32_t baud, int byte_size, int stop_bits) {
  if (has_thread()) return false;  // the reader uses the open port
  log_line(L"start create file bod='" + std::to_wstring(baud) + L"' name='" + m_name + L"'\n");

  m_port.reset();
  const std::optional<std::filesystem::path> device = platform::serial::device_for_port(m_name);
  std::unique_ptr<platform::serial::Port> port = device ? platform::serial::Port::open(*device) : nullptr;
  if (!port) {
    log_line(L"cannot create file\n");
    return false;
  }
  log_port(m_name, L"create file\n");
  // Reads return whatever has arrived, as the device's zero time-outs made them.
  log_port(m_name, L"create_port 2\n");
  // The port stays in a local until it is configured, so a failure here closes it on return and
  // leaves m_port null.
  if (!port->configure(platform::serial::LineSettings{baud, byte_size, stop_bits})) return false;
  m_port = std::move(port);
  log_port(m_name, L"create_port 4\n");
  return true;
}

void DriverCommPort::run() {
  std::uint8_t buffer[receive_chunk_size];
  while (!is_stop_requested()) {
    const platform::serial::Port::ReadResult r = m_port->read(buffer);
    if (r.status == platform::serial::Port::Status::hung_up) {
      log_port(m_name, L"WaitCommEvent returned false\n");
      // Set before receiver_lost(), so a thread that sees the state fall to NO_GPS on a hang-up
      // already finds line_lost() true.
      m_lost = true;
      receiver_lost();
      return;
    }
    // The flag is checked again because a stop may arrive during the read; bytes from that read
    // are then dropped.
    if (r.status == platform::serial::Port::Status::stopped || is_stop_requested()) break;
    receive(reinterpret_cast<const char*>(buffer), r.count);
  }
  log_port(m_name, L"DriverCommPort::run exiting\n");
}

}  // namespace gps
