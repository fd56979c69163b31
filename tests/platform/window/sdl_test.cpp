// The SDL2 backend on a real X server (Xvfb, started here on a display it picks itself): the demo
// window opens, takes input through SDL, and what the real window shows equals the headless
// snapshot of the same steps.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/window/Sdl.h"
#include "tests/platform/window/Demo.h"
#include "tests/platform/window/WindowTesting.h"
#include "tests/support/TempDir.h"

extern char** environ;

// The X client libraries SDL loads at run time (and unloads again) keep allocations that the leak
// checker can no longer attribute; the window system's own code is leak-checked by window_tests.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace montaro::testing {
namespace {

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t colon = rest.find(':', start);
    std::string dir = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// An X server of our own for the length of a test.
class Xvfb {
 public:
  bool start() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "800x900x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 20000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    ::close(fds[0]);
    if (number.empty()) return false;
    m_display = ":" + number;
    return true;
  }
  ~Xvfb() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      int status;
      ::waitpid(m_pid, &status, 0);
    }
  }
  const std::string& display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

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
