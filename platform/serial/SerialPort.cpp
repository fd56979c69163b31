#include "platform/serial/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/ProcessIdentity.h"
#include "platform/registry/Registry.h"
#include "platform/serial/BaudTable.h"
#include "platform/registry/SerialDevices.h"
#include "platform/text/Text.h"

namespace platform::serial {
namespace {

std::optional<tcflag_t> size_flag(int data_bits) {
  switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

void set(OpenError* out, OpenError e) {
  if (out) *out = e;
}

std::wstring text_of(const std::optional<registry::Value>& v) { return v ? v->text().value_or(L"") : L""; }

}  // namespace

Port::Port(std::filesystem::path device, int fd, int wake_fd)
    : m_device(std::move(device)), m_fd(fd), m_wake_fd(wake_fd) {}

std::unique_ptr<Port> Port::open(const std::filesystem::path& device, OpenError* error) {
  set(error, OpenError::none);
  // O_NONBLOCK: neither a modem line without carrier nor a Bluetooth link being set up may hang the
  // open; reads wait in poll anyway. Never O_CREAT: a port name must not make files.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    set(error, (e == ENOENT || e == ENXIO || e == ENODEV || e == EIO) ? OpenError::no_such_device
               : e == EBUSY                                          ? OpenError::in_use
                                                                     : OpenError::system);
    return nullptr;
  }
  auto fail = [&](OpenError e) -> std::unique_ptr<Port> {
    ::close(fd);
    set(error, e);
    return nullptr;
  };
  struct stat st {};
  termios tio {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::tcgetattr(fd, &tio) != 0) {
    return fail(OpenError::not_a_terminal);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? OpenError::in_use : OpenError::system);
  ::ioctl(fd, TIOCEXCL);  // best effort: root passes it anyway, the lock is what holds
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    ::ioctl(fd, TIOCNXCL);
    return fail(OpenError::system);
  }
  return std::unique_ptr<Port>(new Port(device, fd, wake_fd));
}

Port::~Port() {
  // The exclusive flag would outlive us while another descriptor of the line stays open (the
  // replay side of a pseudo-terminal), and then no one could open the port again.
  ::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);  // drops the lock too
  ::close(m_wake_fd);
}

bool Port::configure(const LineSettings& settings) {
  const auto speed = detail::speed_of(settings.baud);
  const auto size = size_flag(settings.data_bits);
  if (!speed || !size || (settings.stop_bits != 1 && settings.stop_bits != 2)) return false;
  termios tio {};
  if (::tcgetattr(m_fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= *size | CLOCAL | CREAD | CRTSCTS;
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  tio.c_cc[VMIN] = 0;  // a read returns at once with what has arrived
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) return false;
  // Octets waiting in the line came before these settings (at another rate, or while no port had the
  // line); read later, they would pass for what the line carries at this rate. Discarded just before
  // the change rather than after it, so that nothing sent once the new rate is in place is lost.
  if (::tcflush(m_fd, TCIFLUSH) != 0) return false;
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;
  // tcsetattr succeeds when any part of the change took; check the part that matters.
  termios now {};
  return ::tcgetattr(m_fd, &now) == 0 && ::cfgetispeed(&now) == *speed && (now.c_cflag & CSIZE) == *size;
}

Port::ReadResult Port::read(std::span<std::uint8_t> buffer) {
  while (true) {
    if (m_stopped.load(std::memory_order_acquire)) return {Status::stopped};
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return {Status::hung_up};
    }
    if (fds[1].revents != 0) return {Status::stopped};
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
      if (n > 0) return {Status::data, static_cast<std::size_t>(n)};
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return {Status::hung_up};  // 0 after a hang-up, EIO for a device that is gone
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return {Status::hung_up};
  }
}

void Port::stop() {
  m_stopped.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  // The counter cannot overflow from these writes; a failed write leaves the flag, seen at the next read.
  [[maybe_unused]] const ssize_t n = ::write(m_wake_fd, &one, sizeof one);
}

std::optional<std::filesystem::path> device_for_port(std::wstring_view port_name) {
  return device_for_port(port_name, registry::user_registry());
}

std::optional<std::filesystem::path> device_for_port(std::wstring_view port_name, registry::Registry& reg) {
  if (!port_name.empty() && port_name.front() == L'/') return std::filesystem::path(text::to_utf8(port_name));
  if (port_name.empty()) return std::nullopt;
  using registry::Root;
  const std::wstring list(registry::active_drivers_path);
  const auto keys = reg.subkeys(Root::local_machine, list);
  if (!keys) return std::nullopt;
  for (const std::wstring& key : *keys) {
    const std::wstring path = list + L"\\" + key;
    if (!registry::same_name(text_of(reg.get_value(Root::local_machine, path, registry::port_name_value)), port_name)) {
      continue;
    }
    const std::wstring device = text_of(reg.get_value(Root::local_machine, path, registry::port_device_value));
    if (device.empty()) return std::nullopt;
    return std::filesystem::path(text::to_utf8(device));
  }
  return std::nullopt;
}

namespace {

// The stored entry of a registered port as far as ownership goes, or nothing when it is not stored.
std::optional<registry::Key> stored_port_entry(registry::Registry& reg, const std::wstring& path) {
  using registry::Root;
  if (!reg.key_exists(Root::local_machine, path)) return std::nullopt;
  registry::Key entry;
  for (const std::wstring_view name : {registry::port_name_value, registry::port_device_value,
                                       registry::port_process_value, registry::port_process_start_value}) {
    if (auto v = reg.get_value(Root::local_machine, path, name)) entry.set_value(name, *v);
  }
  return entry;
}

std::wstring port_entry_path(std::wstring_view key) {
  return std::wstring(registry::active_drivers_path) + L"\\" + std::wstring(key);
}

// Whether the entry names this process.
bool kept_by_this_process(const registry::Key& entry) {
  const std::optional<process::ProcessIdentity> owner = registry::port_process(entry);
  return owner && owner == process::this_process();
}

}  // namespace

bool register_port(registry::Registry& reg, std::wstring_view key, std::wstring_view port_name,
                   const std::filesystem::path& device, pid_t* held_by) {
  using registry::Root;
  const std::optional<process::ProcessIdentity> self = process::this_process();
  if (!self) return false;
  const std::wstring path = port_entry_path(key);
  auto held = [&](const registry::Key& entry) {
    if (held_by) {
      const std::optional<process::ProcessIdentity> owner = registry::port_process(entry);
      *held_by = owner ? owner->pid : -1;
    }
    return false;
  };
  if (const std::optional<registry::Key> entry = stored_port_entry(reg, path)) {
    if (registry::stored_port_key_present(*entry) && !kept_by_this_process(*entry)) return held(*entry);
    if (!reg.remove_key(Root::local_machine, path)) return false;  // left by an ended replay
  }
  // The process first, so the entry is never shown without it.
  const bool written =
      reg.create_key(Root::local_machine, path) &&
      reg.set_value(Root::local_machine, path, registry::port_process_value, registry::Value::dword(self->pid)) &&
      reg.set_value(Root::local_machine, path, registry::port_process_start_value,
                    registry::Value::string(std::to_wstring(self->start_time))) &&
      reg.set_value(Root::local_machine, path, registry::port_name_value, registry::Value::string(port_name)) &&
      reg.set_value(Root::local_machine, path, registry::port_device_value,
                    registry::Value::string(text::from_utf8(device.string())));
  // Another process that registered the same key at the same moment wrote last: it keeps it.
  const std::optional<registry::Key> entry = stored_port_entry(reg, path);
  if (entry && !kept_by_this_process(*entry)) return held(*entry);
  return written && entry;
}

bool unregister_port(registry::Registry& reg, std::wstring_view key) {
  using registry::Root;
  const std::wstring path = port_entry_path(key);
  if (const std::optional<registry::Key> entry = stored_port_entry(reg, path)) {
    if (registry::has_port_process(*entry) && !kept_by_this_process(*entry)) return false;
    if (!reg.remove_key(Root::local_machine, path)) return false;
  }
  const std::wstring list(registry::active_drivers_path);
  return reg.remove_key_if_empty(Root::local_machine, list) &&
         reg.remove_key_if_empty(Root::local_machine, list.substr(0, list.find(L'\\')));
}

}  // namespace platform::serial
