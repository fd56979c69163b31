// Device kind, screen and work area.
#include "ui/Device.h"

#include <cstdint>
#include <cwctype>
#include <optional>
#include <string>

#include "base/Registry.h"
#include "platform/window/Window.h"
#include "ui/Log.h"

namespace skinner {
namespace {

// Both stay unset until first asked for, which keeps "not asked yet" apart from a kept answer of
// false.
std::optional<bool> g_smartphone;
std::optional<bool> g_soft_keys;

}  // namespace

bool query_platform_is_smartphone() {
  const std::wstring type = platform::window::platform_type_text();
  write_log(L"static_capability_is_smartphone=" + type + L"\n");
  // Lowered so that the comparison ignores case; the log line above keeps the text as it was
  // reported.
  std::wstring lower = type;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return lower == L"smartphone";
}

bool is_smartphone() {
  if (!g_smartphone) g_smartphone = query_platform_is_smartphone();
  return *g_smartphone;
}

bool has_soft_keys() {
  // Queries the platform directly rather than through is_smartphone, so the type may be logged
  // once for each kept answer. The version is asked only when the device is not a Smartphone.
  if (!g_soft_keys) g_soft_keys = query_platform_is_smartphone() || platform::window::os_major_version() > 4;
  return *g_soft_keys;
}

bool uses_toolbar_menu() { return !has_soft_keys(); }

void forget_device_kind() {
  g_smartphone.reset();
  g_soft_keys.reset();
}

Point get_screen_size() {
  const auto s = platform::window::screen_size();
  return Point{s.width, s.height};
}

WorkArea work_area_of(Point screen, bool has_input_panel) {
  int bar = 0;
  if (has_input_panel) {
    bar = (screen.x == 480 || screen.x == 640) ? 52 : 26;
  } else {
    switch (screen.x) {
      case 176: bar = 20; break;
      case 240: bar = 27; break;
      case 352: bar = 40; break;
      case 480: bar = 54; break;
      default: break;
    }
  }
  // The bar counts twice, at top and bottom. A 240 by 320 screen without an input panel has bar
  // 27, giving origin (0, 27) and size 240 by 266.
  return WorkArea{Point{0, bar}, Point{screen.x, screen.y - 2 * bar}};
}

WorkArea get_work_area(bool use_input_panel) {
  const Point screen = get_screen_size();
  const auto info = platform::window::input_panel_info();
  WorkArea area = work_area_of(screen, info.has_value());
  // The panel's visible desktop is given by its edges, so the top bar is taken off to get a
  // height: bottom 240 with origin 26 leaves 214. The bottom bar plays no part in this case.
  if (info && info->up && use_input_panel)
    area.size = Point{info->visible_desktop.right, info->visible_desktop.bottom - area.origin.y};
  return area;
}

bool read_flicker_setting() {
  std::uint32_t value = 0;
  return os::registry_read_dword(L"HKEY_CURRENT_USER\\Software\\Kelvora", L"Flicker", value) && value != 0;
}

}  // namespace skinner
