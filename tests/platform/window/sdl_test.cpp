// The SDL2 backend on a real X server (Xvfb, started here on a display it picks itself): the demo
// window opens, takes input through SDL, and what the real window shows equals the headless
// snapshot of the same steps.

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/window/Sdl.h"
#include "tests/platform/window/Demo.h"
#include "tests/platform/window/WindowTesting.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

// The X client libraries SDL loads at run time (and unloads again) keep allocations that the leak
// checker can no longer attribute; the window system's own code is leak-checked by window_tests.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace montaro::testing {
namespace {

constexpr gfx::Point tap_point{80, 150};

gfx::Surface without_alpha(gfx::Surface s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) s.at(x, y) &= 0x00FFFFFFu;
  return s;
}

gfx::Surface headless_snapshot(const Config& config) {
  TestDriver driver(config);
  Demo demo;
  demo.create();
  driver.run_until_idle();
  driver.tap(tap_point);
  driver.run_until_idle();
  EXPECT_EQ(demo.taps, 1);
  return without_alpha(driver.screen());
}

void push_click(gfx::Point p, int zoom) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = p.x * zoom + zoom / 2;
    e.button.y = p.y * zoom + zoom / 2;
    SDL_PushEvent(&e);
  }
}

TEST(SdlBackend, TheDemoRunsUnderXvfbAndShowsWhatHeadlessShows) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  Xvfb server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start";
  ScopedEnv display("DISPLAY", server.display());
  ScopedEnv driver_env("SDL_VIDEODRIVER", "x11");
  TempDir runtime;
  ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.str());

  Config config;
  config.zoom = 2;
  gfx::Surface expected = headless_snapshot(config);

  config.backend = BackendKind::sdl;
  std::unique_ptr<SdlBackend> backend = SdlBackend::create(config);
  ASSERT_TRUE(backend) << "no SDL window on " << server.display();
  SdlBackend* sdl = backend.get();
  {
    Session session(config, std::move(backend));
    Demo demo;
    demo.create();
    Message m;
    while (peek_message(m, Hwnd{}, 0, 0, true)) dispatch_message(m);
    push_click(tap_point, sdl->zoom());
    while (peek_message(m, Hwnd{}, 0, 0, true)) dispatch_message(m);
    EXPECT_EQ(demo.taps, 1) << "the click came through SDL, scaled back to the device screen";
    session.present();
    gfx::Surface shown = sdl->read_back();
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differing += shown.at(x, y) != expected.at(x, y);
    EXPECT_EQ(differing, 0);

    // The clipboard is the desktop's.
    EXPECT_TRUE(set_clipboard_text(L"Grüße"));
    EXPECT_EQ(get_clipboard_text(), std::wstring(L"Grüße"));
  }
  SDL_Quit();
}

TEST(SdlBackend, KeysMapToTheDevicesVirtualKeys) {
  struct Case {
    int sdl;
    unsigned vk;
  } cases[] = {{SDLK_a, 65},      {SDLK_z, 90},        {SDLK_0, 48},       {SDLK_9, 57},     {SDLK_F1, 112},
               {SDLK_F2, 113},    {SDLK_F12, 123},     {SDLK_ESCAPE, 27},  {SDLK_RETURN, 13}, {SDLK_BACKSPACE, 8},
               {SDLK_LEFT, 37},   {SDLK_DOWN, 40},     {SDLK_DELETE, 46},  {SDLK_INSERT, 45}, {SDLK_LSHIFT, 16},
               {SDLK_RCTRL, 17},  {SDLK_LALT, 18},     {SDLK_MENU, 93},    {SDLK_KP_5, 53},   {SDLK_CAPSLOCK, 0}};
  for (const auto& c : cases) EXPECT_EQ(vk_from_sdl_key(c.sdl), c.vk) << c.sdl;
}

}  // namespace
}  // namespace montaro::testing
