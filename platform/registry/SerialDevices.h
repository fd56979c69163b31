// The serial devices of this machine as the device's list of loaded serial drivers
// (HKEY_LOCAL_MACHINE\Drivers\Active) showed them: one subkey per port, whose "Name" is the port
// name the program opens ("COM1:", "COM2:", ...). Linux has no such list, so it is made up at each
// read from the devices present, plus the subkeys stored in the registry file that name a device by
// a "Device" value (a replayed receiver's pseudo-terminal, or a name pinned to a device by hand).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/ProcessIdentity.h"
#include "platform/registry/RegistryFormat.h"

namespace platform::registry {

// Where the list lives, below HKEY_LOCAL_MACHINE.
inline constexpr std::wstring_view active_drivers_path = L"Drivers\\Active";
inline constexpr std::wstring_view port_name_value = L"Name";
inline constexpr std::wstring_view port_device_value = L"Device";
// The process that keeps a port it made (a replay): its id (DWORD) and start time (text, clock ticks
// after boot); the entry is shown only while that process runs.
inline constexpr std::wstring_view port_process_value = L"ProcessId";
inline constexpr std::wstring_view port_process_start_value = L"ProcessStart";

// The serial devices present, in the order they are numbered: ttyS* that have a real UART (the
// kernel reports a UART type other than 0), then ttyUSB*, ttyACM* and rfcomm*, each kind by its
// number. A tty that is the kernel's console (listed in <sys_tty_dir>/console/active) is none. The order is stable while the same devices are present; a device that appears earlier in
// it moves the names of those after it.
std::vector<std::filesystem::path> scan_serial_devices(const std::filesystem::path& dev_dir = "/dev",
                                                       const std::filesystem::path& sys_tty_dir = "/sys/class/tty");

// The subkeys of HKEY_LOCAL_MACHINE\Drivers\Active for `devices`, given the stored key (or null).
// Each made-up subkey is named after its device ("ttyUSB0") and holds "Name" = "COMn:" and
// "Device" = the device path. Numbering starts at 1 and skips names that stored subkeys use; a device
// that a stored subkey names already (the same device node) gets no made-up subkey.
std::vector<Key> made_up_port_keys(const std::vector<std::filesystem::path>& devices, const Key* stored_active);

// Whether a stored subkey of the list is shown: one whose "Device" names a path that is gone (a
// replay that ended without cleaning up), or whose process has ended (a replay that was killed:
// its pseudo-terminal's number may be another terminal's by now), is left out of the listing.
bool stored_port_key_present(const Key& stored);

// The process recorded in a stored subkey; nothing when it names none, malformed counting as none
// there (the caller tells them apart with has_port_process).
std::optional<process::ProcessIdentity> port_process(const Key& stored);
bool has_port_process(const Key& stored);

}  // namespace platform::registry
