/*
 * Turns environment strings into a `Config`. Reading the variables is kept apart from judging
 * them, so `config_from_values` depends on nothing but its argument. A value that does not parse
 * is logged and leaves what was chosen before it in place.
 */
#include "platform/window/Config.h"

#include <charconv>
#include <cstdlib>

#include "platform/text/Text.h"
#include "platform/window/Log.h"

namespace platform::window {
namespace {

// The whole text must be a number: `from_chars` stops at the first character it can't use, so
// "12a" fails on the end check and "" on the error code.
std::optional<int> parse_int(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::string> env(const char* name) {
  if (const char* v = std::getenv(name)) return std::string(v);
  return std::nullopt;
}

void report_bad(const char* name, const std::string& value) {
  log_line(L"ignoring " + text::from_utf8(name) + L"=\"" + text::from_utf8(value) + L"\"\n");
}

}  // namespace

// "240x320" splits at index 3 into 240 and 320. A second x stays in the height part and makes it
// fail.
std::optional<gfx::Size> parse_screen_size(std::string_view text) {
  auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  auto w = parse_int(text.substr(0, x));
  auto h = parse_int(text.substr(x + 1));
  // The device screens ran from 176 to 640 pixels a side; anything outside a generous range is a typo.
  if (!w || !h || *w < min_screen_side || *h < min_screen_side || *w > max_screen_side || *h > max_screen_side)
    return std::nullopt;
  return gfx::Size{*w, *h};
}

// The device comes first because it replaces the whole `Config`; a screen size applied earlier
// would be lost.
Config config_from_values(const EnvValues& e) {
  Config c;
  if (e.device) {
    if (*e.device == "smartphone") c = Config::smartphone();
    else if (*e.device == "pocketpc-toolbar") c = Config::pocket_pc(4);
    else if (*e.device != "pocketpc") report_bad("MONTARO_DEVICE", *e.device);
  }
  if (e.screen && !e.screen->empty()) {
    if (auto s = parse_screen_size(*e.screen)) c.screen = *s;
    else report_bad("MONTARO_SCREEN", *e.screen);
  }
  if (e.zoom && !e.zoom->empty()) {
    auto z = parse_int(*e.zoom);
    if (z && *z >= 1 && *z <= 8) c.zoom = *z;
    else report_bad("MONTARO_ZOOM", *e.zoom);
  }
  // A display variable that is set but empty counts as no display.
  bool has_display = (e.x_display && !e.x_display->empty()) || (e.wayland_display && !e.wayland_display->empty());
  c.backend = has_display ? BackendKind::sdl : BackendKind::headless;
  if (e.display && !e.display->empty()) {
    if (*e.display == "sdl") c.backend = BackendKind::sdl;
    else if (*e.display == "headless") c.backend = BackendKind::headless;
    else report_bad("MONTARO_DISPLAY", *e.display);
  }
  return c;
}

Config config_from_environment() {
  return config_from_values(EnvValues{env("MONTARO_DEVICE"), env("MONTARO_SCREEN"), env("MONTARO_ZOOM"),
                                      env("MONTARO_DISPLAY"), env("DISPLAY"), env("WAYLAND_DISPLAY")});
}

}  // namespace platform::window
