// How the emulated device looks and behaves: its kind, screen, system version and input timings,
// and which backend shows it. Read once from the environment at start-up (MONTARO_DEVICE,
// MONTARO_SCREEN, MONTARO_ZOOM, MONTARO_DISPLAY); tests build a Config directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"

namespace platform::window {

enum class DeviceKind { pocket_pc, smartphone };
enum class BackendKind { sdl, headless };

struct Config {
  DeviceKind device = DeviceKind::pocket_pc;
  // Above 4, a Pocket PC's menu bar carries two soft keys; 4 and below give the toolbar style.
  int os_major = 5;
  gfx::Size screen{240, 320};
  int zoom = 2;
  BackendKind backend = BackendKind::headless;
  int double_click_ms = 500;
  int double_click_distance = 4;
  int hold_ms = 500;
  int hold_tolerance = 5;

  bool is_smartphone() const { return device == DeviceKind::smartphone; }
  // Pixels per logical inch: the high-resolution devices (480 pixels wide and up) had 192.
  int logical_dpi() const { return screen.width >= 480 ? 192 : 96; }

  static Config pocket_pc(int os_major = 5) { return Config{}.with_os(os_major); }
  static Config smartphone() {
    Config c;
    c.device = DeviceKind::smartphone;
    c.os_major = 4;
    c.screen = {176, 220};
    return c;
  }
  Config with_os(int major) const { Config c = *this; c.os_major = major; return c; }
  Config with_screen(int w, int h) const { Config c = *this; c.screen = {w, h}; return c; }
};

// Parses the MONTARO_* values; a value that does not parse is reported through the window log
// and replaced by its default.
//   MONTARO_DEVICE   pocketpc (default, soft keys), pocketpc-toolbar (toolbar menu bar), smartphone
//   MONTARO_SCREEN   WxH, default 240x320 (Pocket PC) or 176x220 (Smartphone)
//   MONTARO_ZOOM     integer 1..8, default 2
//   MONTARO_DISPLAY  sdl or headless; default sdl when DISPLAY or WAYLAND_DISPLAY is set
//   MONTARO_SNAPSHOT file.png: headless only, the screen written there whenever the loop goes idle
//                    after a change (read by the headless backend itself)
Config config_from_environment();

struct EnvValues {
  std::optional<std::string> device{}, screen{}, zoom{}, display{}, x_display{}, wayland_display{};
};
Config config_from_values(const EnvValues& env);

// "WxH", each side from min_screen_side to max_screen_side pixels.
inline constexpr int min_screen_side = 64;
inline constexpr int max_screen_side = 4096;
std::optional<gfx::Size> parse_screen_size(std::string_view text);

}  // namespace platform::window
