#include "platform/registry/SerialDevices.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/text/Text.h"

namespace platform::registry {
namespace {

constexpr std::string_view kinds[] = {"ttyS", "ttyUSB", "ttyACM", "rfcomm"};

// The number after `prefix` when the whole rest of the name is digits.
std::optional<unsigned> device_number(const std::string& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size();
  unsigned n = 0;
  auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last) return std::nullopt;
  return n;
}

// The serial core reports the UART type of each ttyS line; 0 means no UART answers there.
bool has_uart(const std::filesystem::path& sys_tty_dir, const std::string& name) {
  std::ifstream in(sys_tty_dir / name / "type");
  int type = 0;
  return static_cast<bool>(in >> type) && type != 0;
}

// The ttys the kernel writes its console to ("ttyS0", or "tty0 ttyS0"). A search for a receiver
// would set such a line to another speed, raw mode and RTS/CTS, garbling or stalling the console of
// a machine (a virtual machine's serial console in particular), so they are no ports.
std::vector<std::string> console_names(const std::filesystem::path& sys_tty_dir) {
  std::ifstream in(sys_tty_dir / "console" / "active");
  std::vector<std::string> names;
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

std::wstring text_of(const Value* v) { return v ? v->text().value_or(L"") : L""; }

// Two paths name the same device when they reach the same device node (a /dev/serial/by-id link
// and the node itself), or, for anything that is not a device node, the same file.
bool same_device(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return a == b;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::vector<std::filesystem::path> scan_serial_devices(const std::filesystem::path& dev_dir,
                                                       const std::filesystem::path& sys_tty_dir) {
  struct Found {
    std::size_t kind;
    unsigned number;
    std::filesystem::path path;
  };
  std::vector<Found> found;
  const std::vector<std::string> consoles = console_names(sys_tty_dir);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dev_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (std::find(consoles.begin(), consoles.end(), name) != consoles.end()) continue;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
      auto n = device_number(name, kinds[k]);
      if (!n) continue;
      if (k == 0 && !has_uart(sys_tty_dir, name)) break;
      found.push_back({k, *n, it->path()});
      break;
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.kind != b.kind ? a.kind < b.kind : a.number < b.number; });
  std::vector<std::filesystem::path> out;
  out.reserve(found.size());
  for (Found& f : found) out.push_back(std::move(f.path));
  return out;
}

bool has_port_process(const Key& stored) {
  return stored.find_value(port_process_value) || stored.find_value(port_process_start_value);
}

std::optional<process::ProcessIdentity> port_process(const Key& stored) {
  const Value* id = stored.find_value(port_process_value);
  const std::string start = text::to_utf8(text_of(stored.find_value(port_process_start_value)));
  if (!id || id->type != type_dword || id->data.size() != 4 || start.empty()) return std::nullopt;
  const std::uint32_t pid = id->data[0] | (id->data[1] << 8) | (id->data[2] << 16) |
                            (static_cast<std::uint32_t>(id->data[3]) << 24);
  std::uint64_t ticks = 0;
  const auto [end, ec] = std::from_chars(start.data(), start.data() + start.size(), ticks);
  if (ec != std::errc() || end != start.data() + start.size() || pid == 0 || pid > 0x7FFFFFFF) return std::nullopt;
  return process::ProcessIdentity{static_cast<pid_t>(pid), ticks};
}

bool stored_port_key_present(const Key& stored) {
  if (has_port_process(stored)) {
    const std::optional<process::ProcessIdentity> owner = port_process(stored);
    if (!owner || !process::is_running(*owner)) return false;
  }
  const std::wstring device = text_of(stored.find_value(port_device_value));
  if (device.empty()) return true;
  std::error_code ec;
  return std::filesystem::exists(text::to_utf8(device), ec);
}

std::vector<Key> made_up_port_keys(const std::vector<std::filesystem::path>& devices, const Key* stored_active) {
  std::vector<std::wstring> taken_names;
  std::vector<std::filesystem::path> taken_devices;
  if (stored_active) {
    for (const Key& k : stored_active->subkeys) {
      if (!stored_port_key_present(k)) continue;
      taken_names.push_back(text_of(k.find_value(port_name_value)));
      const std::wstring device = text_of(k.find_value(port_device_value));
      if (!device.empty()) taken_devices.emplace_back(text::to_utf8(device));
    }
  }
  auto name_taken = [&](const std::wstring& n) {
    return std::any_of(taken_names.begin(), taken_names.end(), [&](const std::wstring& t) { return same_name(t, n); });
  };

  std::vector<Key> keys;
  unsigned number = 1;
  for (const std::filesystem::path& device : devices) {
    if (std::any_of(taken_devices.begin(), taken_devices.end(),
                    [&](const std::filesystem::path& t) { return same_device(t, device); })) {
      continue;
    }
    const std::wstring key_name = text::from_utf8(device.filename().string());
    if (stored_active && stored_active->find_subkey(key_name)) continue;  // a stored key of that name wins
    std::wstring name;
    do {
      name = L"COM" + std::to_wstring(number++) + L":";
    } while (name_taken(name));
    Key k{key_name, {}, {}};
    k.set_value(port_name_value, Value::string(name));
    k.set_value(port_device_value, Value::string(text::from_utf8(device.string())));
    keys.push_back(std::move(k));
  }
  return keys;
}

}  // namespace platform::registry
