/*
 * A backend that keeps the screen in memory and takes its input from code, and a driver that runs
 * the window system on it in tests. Injected input waits in a queue until the next `poll`. When a
 * loop would block, `wait` calls the driver's idle handler, which runs one scripted step, so modal
 * loops move on without a real user. An observer set on the shared `State` records the menus,
 * boxes and dialogs as they open. Without an idle handler, the wait blocks on an event descriptor
 * that `wake` signals.
 */
#include "platform/window/Headless.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/image/Image.h"
#include "platform/text/Text.h"
#include "platform/window/Overlays.h"

namespace platform::window {

namespace {
// An encoding that comes back empty fails before the file is opened, so an existing file at `path`
// is not truncated.
bool write_png(const gfx::Surface& s, const std::filesystem::path& path) {
  std::vector<std::uint8_t> png = image::encode_png(s);
  if (png.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}
}  // namespace

// ---- Backend ---------------------------------------------------------------------------------

HeadlessBackend::HeadlessBackend() {
  // The descriptor holds a counter, so a wake that comes before the wait is kept and ends the next
  // one. Being non-blocking, it can't hang the read that drains it.
  m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (const char* path = std::getenv("MONTARO_SNAPSHOT"); path && *path) m_snapshot = path;
}

HeadlessBackend::~HeadlessBackend() {
  if (m_wake_fd >= 0) ::close(m_wake_fd);
}

void HeadlessBackend::present(const gfx::Surface& screen, const gfx::Rect& dirty) {
  (void)dirty;
  m_frame = screen;
  // The count doubles as a version number of the frame: `write_snapshot` compares it with the
  // count at its last write to tell whether there is anything new.
  ++m_presents;
}

void HeadlessBackend::poll(std::vector<InputEvent>& out) {
  while (!m_pending.empty()) {
    out.push_back(std::move(m_pending.front()));
    m_pending.pop_front();
  }
}

void HeadlessBackend::wait(std::optional<std::uint64_t> timeout_ms) {
  if (m_idle) {
    // The wake-up stays set: a step that waits for it (wait_for_wake) must still see it.
    m_idle(timeout_ms);
    return;
  }
  // `inject` does not signal the descriptor, so without this check input already queued would sit
  // there while the wait blocks.
  if (!m_pending.empty()) return;
  write_snapshot();
  wait_for_wake(timeout_ms);
}

void HeadlessBackend::write_snapshot() {
  if (m_snapshot.empty() || m_presents == m_snapshot_presents || m_frame.empty()) return;
  m_snapshot_presents = m_presents;
  // Written beside and renamed, so a reader never sees half a file.
  std::filesystem::path part = m_snapshot;
  // Appends to the full name, so shot.png is written as shot.png.part in the same directory, where
  // a rename can replace the old file in one step.
  part += ".part";
  std::error_code ec;
  if (write_png(m_frame, part)) std::filesystem::rename(part, m_snapshot, ec);
}

void HeadlessBackend::wait_for_wake(std::optional<std::uint64_t> timeout_ms) {
  pollfd p{m_wake_fd, POLLIN, 0};
  int ms = -1;
  // `poll` takes an int, with -1 for no timeout. The cap of 2^30 ms, about 12 days, keeps a large
  // timeout from turning negative; returning early is allowed by `Backend::wait`.
  if (timeout_ms) ms = static_cast<int>(std::min<std::uint64_t>(*timeout_ms, 1u << 30));
  if (::poll(&p, 1, ms) > 0) {
    std::uint64_t drained;
    // One read resets the counter to zero, so three wakes before a wait end that one wait and not
    // the two after it.
    [[maybe_unused]] ssize_t n = ::read(m_wake_fd, &drained, sizeof drained);
  }
}

void HeadlessBackend::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wake_fd, &one, sizeof one);
}

// ---- Test driver -----------------------------------------------------------------------------

class TestDriver::Watcher : public Observer {
 public:
  explicit Watcher(TestDriver& d) : m_driver(d) {}
  void overlay_opened(Overlay& overlay) override {
    switch (overlay.kind()) {
      case Overlay::Kind::menu: {
        auto& menu = static_cast<MenuOverlay&>(overlay);
        MenuRecord record;
        record.rect = menu.level_rects().front();
        // Records each item before the items of its submenu, one level deeper: the list is the
        // menu read from top to bottom, and `depth` tells where a submenu ends. It is a
        // `std::function` because the lambda calls itself by name.
        std::function<void(MenuHandle, int)> walk = [&](MenuHandle m, int depth) {
          for (int i = 0; i < menu_item_count(m); ++i) {
            auto item = menu_item(m, i);
            record.items.push_back(RecordedItem{depth, *item});
            if (item->submenu) walk(item->submenu, depth + 1);
          }
        };
        walk(menu.root(), 0);
        m_driver.m_menus.push_back(std::move(record));
        break;
      }
      case Overlay::Kind::message_box: {
        auto& box = static_cast<MessageBoxOverlay&>(overlay);
        m_driver.m_boxes.push_back(BoxRecord{box.caption(), box.text()});
        break;
      }
      case Overlay::Kind::file_dialog:
        m_driver.m_dialogs.push_back(static_cast<FileDialogOverlay&>(overlay).request());
        break;
    }
  }
  // Reading the flag clears it, so one request from the test fails one bar.
  bool fail_next_bar() override {
    bool f = m_driver.m_fail_bar;
    m_driver.m_fail_bar = false;
    return f;
  }
  // While this is true, `show_file_dialog` starts no process and the overlay waits for the answer
  // of a scripted step.
  bool scripts_file_dialogs() const override { return !m_driver.m_real_dialogs; }

 private:
  TestDriver& m_driver;
};

TestDriver::TestDriver(const Config& config, std::uint64_t start_ms) : m_clock(start_ms) {
  auto backend = std::make_unique<HeadlessBackend>();
  // Taken before the move: the session owns the backend from then on, and this pointer is good
  // only as long as the session lives.
  m_backend = backend.get();
  Config c = config;
  c.backend = BackendKind::headless;
  m_session = std::make_unique<Session>(c, std::move(backend));
  m_watcher = std::make_unique<Watcher>(*this);
  state()->observer = m_watcher.get();
  m_backend->set_idle_handler([this](std::optional<std::uint64_t>) { on_idle(); });
}

TestDriver::~TestDriver() {
  if (State* s = state()) s->observer = nullptr;
  // Ended here and not by member destruction, which would destroy the steps and the watcher before
  // the session, while the idle handler still uses the steps.
  m_session.reset();
}

// With a handler installed this returns, so callers must leave their own state in order after a
// failure.
void TestDriver::fail(const std::string& what) {
  m_failures.push_back(what);
  if (m_on_failure) {
    m_on_failure(what);
    return;
  }
  std::fprintf(stderr, "window test driver: %s\n", what.c_str());
  std::abort();
}

void TestDriver::on_idle() {
  if (!m_steps.empty()) {
    m_would_blocks = 0;
    auto fn = std::move(m_steps.front());
    // The step leaves the queue before it runs, because it may add steps or enter a nested loop
    // that comes back here for the next one.
    m_steps.pop_front();
    fn();
    return;
  }
  fail("would block");
  // Unwinds every loop; a loop that ignores quits and keeps blocking ends the process.
  if (++m_would_blocks > 1000) std::abort();
  post_quit_message(0);
}

void TestDriver::step(std::function<void()> fn) { m_steps.push_back(std::move(fn)); }

namespace {
InputEvent pointer(InputEvent::Kind k, gfx::Point p, int button) {
  InputEvent e;
  e.kind = k;
  e.point = p;
  e.button = button;
  return e;
}
InputEvent keyrec(InputEvent::Kind k, unsigned vk, std::wstring chars) {
  InputEvent e;
  e.kind = k;
  e.vk = vk;
  e.chars = std::move(chars);
  return e;
}
}  // namespace

void TestDriver::pointer_down(gfx::Point p, int button) { m_backend->inject(pointer(InputEvent::Kind::pointer_down, p, button)); }
void TestDriver::pointer_up(gfx::Point p, int button) { m_backend->inject(pointer(InputEvent::Kind::pointer_up, p, button)); }
void TestDriver::pointer_move(gfx::Point p) { m_backend->inject(pointer(InputEvent::Kind::pointer_move, p, 0)); }
// Both records are queued before the program sees either, so a step meant to run between press and
// release needs separate calls.
void TestDriver::tap(gfx::Point p, int button) {
  pointer_down(p, button);
  pointer_up(p, button);
}
void TestDriver::key_down(unsigned vk, std::wstring chars) {
  m_backend->inject(keyrec(InputEvent::Kind::key_down, vk, std::move(chars)));
}
void TestDriver::key_up(unsigned vk) { m_backend->inject(keyrec(InputEvent::Kind::key_up, vk, {})); }
void TestDriver::key(unsigned vk, std::wstring chars) {
  key_down(vk, std::move(chars));
  key_up(vk);
}
void TestDriver::type(const std::wstring& text) { m_backend->inject(keyrec(InputEvent::Kind::text, 0, text)); }
void TestDriver::soft_key(int which) { key(which == 1 ? vk::f1 : vk::f2); }
void TestDriver::back_key() { key(vk::escape); }
void TestDriver::help_key() { key(vk::f12); }
void TestDriver::window_manager_close() {
  InputEvent e;
  e.kind = InputEvent::Kind::close_request;
  m_backend->inject(e);
}

int TestDriver::run_until_idle(int limit) {
  int n = 0;
  Message m;
  while (peek_message(m, Hwnd{}, 0, 0, true)) {
    if (m.message == WM_QUIT) {
      // Left for the loop that wants it.
      post_quit_message(static_cast<int>(m.wparam));
      break;
    }
    translate_message(m);
    dispatch_message(m);
    if (++n >= limit) {
      fail("run_until_idle: the queue never empties");
      break;
    }
  }
  session().present();
  return n;
}

// Looks at the topmost overlay alone: a menu with a message box above it is not found. The two
// functions below work the same way.
MenuOverlay* TestDriver::open_menu() {
  State* s = state();
  if (!s || s->overlays.empty() || s->overlays.back()->kind() != Overlay::Kind::menu) return nullptr;
  return static_cast<MenuOverlay*>(s->overlays.back());
}
MessageBoxOverlay* TestDriver::open_message_box() {
  State* s = state();
  if (!s || s->overlays.empty() || s->overlays.back()->kind() != Overlay::Kind::message_box) return nullptr;
  return static_cast<MessageBoxOverlay*>(s->overlays.back());
}
FileDialogOverlay* TestDriver::open_file_dialog() {
  State* s = state();
  if (!s || s->overlays.empty() || s->overlays.back()->kind() != Overlay::Kind::file_dialog) return nullptr;
  return static_cast<FileDialogOverlay*>(s->overlays.back());
}

// Call this before the code that opens the menu. The lookup happens when the step runs, inside the
// menu's own loop, so the text is captured by value to outlive this call.
void TestDriver::choose_menu(const std::wstring& text) {
  step([this, text] {
    MenuOverlay* m = open_menu();
    if (!m) fail("no menu is open to choose \"" + text::to_utf8(text) + "\"");
    else if (!m->choose_text(text)) fail("the open menu has no choosable \"" + text::to_utf8(text) + "\"");
  });
}
void TestDriver::dismiss_menu() {
  step([this] {
    if (MenuOverlay* m = open_menu()) m->dismiss();
    else fail("no menu is open to dismiss");
  });
}
void TestDriver::press_message_box_ok() { press_message_box(IDOK); }
void TestDriver::press_message_box(int id) {
  step([this, id] {
    MessageBoxOverlay* b = open_message_box();
    if (!b) fail("no message box is open");
    else if (!b->press(id)) fail("the open message box has no button " + std::to_string(id));
  });
}
void TestDriver::answer_file_dialog(std::optional<std::wstring> path) {
  step([this, path] {
    if (FileDialogOverlay* d = open_file_dialog()) d->answer(path);
    else fail("no file dialog is open");
  });
}

std::vector<TestDriver::TimerInfo> TestDriver::timers() const {
  std::vector<TimerInfo> out;
  if (State* s = state())
    for (const auto& t : s->timers) out.push_back(TimerInfo{t.hwnd, t.id, t.period, t.next_due});
  return out;
}

int TestDriver::idle_resets() const { return state() ? state()->idle_resets : 0; }
bool TestDriver::input_panel_up() const { return state() && state()->input_panel_up; }
gfx::Rect TestDriver::bottom_bar() const { return state() ? shell_bottom_bar_rect(*state()) : gfx::Rect{}; }
gfx::Rect TestDriver::done_button() const { return state() ? shell_done_button_rect(*state()) : gfx::Rect{}; }
gfx::Rect TestDriver::bar_button_rect(int index) const {
  return state() ? shell_bar_button_rect(*state(), index) : gfx::Rect{};
}

// Presents first, so changes made since the last loop turn are in the surface it returns.
const gfx::Surface& TestDriver::screen() {
  session().present();
  return session().screen();
}


bool TestDriver::write_screen_png(const std::filesystem::path& path) { return write_png(screen(), path); }

// Writes the window's own surface without presenting first; false when the window has none or it
// is empty.
bool TestDriver::write_window_png(Hwnd hwnd, const std::filesystem::path& path) {
  const gfx::Surface* s = window_surface(hwnd);
  return s && !s->empty() && write_png(*s, path);
}

}  // namespace platform::window
