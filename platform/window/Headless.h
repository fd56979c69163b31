// The headless backend (a memory framebuffer, input injected by code, a real or scripted wait)
// and the test driver built on it: a fake clock, injected pointer, keys, text and soft keys, an
// idle script whose next step runs whenever the loop would block, recorded menus, message boxes
// and file dialogs with scripted answers, and inspection of timers, bars and the screen.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/window/Backend.h"
#include "platform/window/Session.h"
#include "platform/window/Window.h"

namespace platform::window {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  void present(const gfx::Surface& screen, const gfx::Rect& dirty) override;
  void poll(std::vector<InputEvent>& out) override;
  // With an idle handler the handler runs instead of blocking; without one the wait is real
  // (on the wake descriptor, with the timeout).
  void wait(std::optional<std::uint64_t> timeout_ms) override;
  void wake() override;
  void set_title(const std::wstring& title) override { m_title = title; }
  void set_cursor(Cursor cursor) override { m_cursor = cursor; }
  void set_keep_awake(bool on) override { m_keep_awake = on; }
  void raise() override { ++m_raised; }

  // UI thread only.
  void inject(InputEvent e) { m_pending.push_back(std::move(e)); }
  void set_idle_handler(std::function<void(std::optional<std::uint64_t>)> handler) { m_idle = std::move(handler); }

  const gfx::Surface& framebuffer() const { return m_frame; }
  int presents() const { return m_presents; }
  const std::wstring& title() const { return m_title; }
  Cursor cursor() const { return m_cursor; }
  bool keep_awake() const { return m_keep_awake; }
  int raised() const { return m_raised; }
  // Blocks on the wake descriptor, whatever the idle handler (for steps that wait on a process).
  void wait_for_wake(std::optional<std::uint64_t> timeout_ms);

 private:
  // With MONTARO_SNAPSHOT=<file.png> set, a real wait first writes the screen there when it
  // changed since the last one: the shown screen of a program run headless, for comparisons.
  void write_snapshot();

  int m_wake_fd = -1;
  std::filesystem::path m_snapshot;
  int m_snapshot_presents = 0;
  std::deque<InputEvent> m_pending;
  std::function<void(std::optional<std::uint64_t>)> m_idle;
  gfx::Surface m_frame;
  int m_presents = 0;
  std::wstring m_title;
  Cursor m_cursor = Cursor::arrow;
  bool m_keep_awake = false;
  int m_raised = 0;
};

class MenuOverlay;
class MessageBoxOverlay;
class FileDialogOverlay;

class TestDriver {
 public:
  // Installs a fake clock at `start_ms` and a Session on a headless backend.
  explicit TestDriver(const Config& config = Config{}, std::uint64_t start_ms = 1000);
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  FakeClock& clock() { return m_clock; }
  void advance(std::uint64_t ms) { m_clock.advance(ms); }
  HeadlessBackend& backend() { return *m_backend; }
  Session& session() { return *m_session; }

  // Input, in emulated-screen coordinates. It reaches the queue at the next look into it.
  void pointer_down(gfx::Point p, int button = 0);
  void pointer_up(gfx::Point p, int button = 0);
  void pointer_move(gfx::Point p);
  void tap(gfx::Point p, int button = 0);
  void key_down(unsigned vk, std::wstring chars = {});
  void key_up(unsigned vk);
  void key(unsigned vk, std::wstring chars = {});  // press and release
  void type(const std::wstring& text);             // text without a key (input panel, composition)
  void soft_key(int which);                        // 1 left (F1), 2 right (F2)
  void back_key();                                 // Escape
  void help_key();                                 // F12
  void window_manager_close();

  // Takes and dispatches messages until nothing is waiting; answers how many. Fails past `limit`
  // (a window that never stops invalidating itself).
  int run_until_idle(int limit = 100000);

  // The idle script: each step runs when a loop would block; with none left the test fails with
  // "would block" and WM_QUIT unwinds the loops.
  void step(std::function<void()> fn);
  std::size_t steps_left() const { return m_steps.size(); }
  // Steps that answer the modal piece that is open when they run.
  void choose_menu(const std::wstring& text);
  void dismiss_menu();
  void press_message_box_ok();
  // Presses the button `id` (IDOK, IDYES, IDNO) of the open message box.
  void press_message_box(int id);
  void answer_file_dialog(std::optional<std::wstring> path);
  // The next create_menu_bar fails.
  void fail_next_menu_bar() { m_fail_bar = true; }
  // File dialogs start zenity as they do outside tests, instead of waiting for a scripted answer.
  void use_real_file_dialogs(bool on) { m_real_dialogs = on; }

  // Failures go here (gtest's ADD_FAILURE in tests); by default they end the process.
  void on_failure(std::function<void(const std::string&)> handler) { m_on_failure = std::move(handler); }
  void fail(const std::string& what);
  const std::vector<std::string>& failures() const { return m_failures; }

  struct RecordedItem {
    int depth = 0;
    MenuItemInfo info;
  };
  struct MenuRecord {
    std::vector<RecordedItem> items;
    gfx::Rect rect;
  };
  struct BoxRecord {
    std::wstring caption;
    std::wstring text;
  };
  const std::vector<MenuRecord>& menus_shown() const { return m_menus; }
  const std::vector<BoxRecord>& message_boxes() const { return m_boxes; }
  const std::vector<FileDialogRequest>& file_dialogs() const { return m_dialogs; }

  MenuOverlay* open_menu();
  MessageBoxOverlay* open_message_box();
  FileDialogOverlay* open_file_dialog();

  struct TimerInfo {
    Hwnd hwnd;
    std::uintptr_t id = 0;
    unsigned period = 0;
    std::uint64_t next_due = 0;
  };
  std::vector<TimerInfo> timers() const;
  int idle_resets() const;
  bool input_panel_up() const;
  // Screen rectangles of the shell's parts.
  gfx::Rect bottom_bar() const;
  gfx::Rect done_button() const;
  // Screen rectangle of the bottom bar's button `index`.
  gfx::Rect bar_button_rect(int index) const;

  // Composes and answers the screen.
  const gfx::Surface& screen();
  bool write_screen_png(const std::filesystem::path& path);
  bool write_window_png(Hwnd hwnd, const std::filesystem::path& path);

 private:
  class Watcher;
  void on_idle();

  FakeClock m_clock;
  HeadlessBackend* m_backend = nullptr;
  std::unique_ptr<Session> m_session;
  std::unique_ptr<Watcher> m_watcher;
  std::deque<std::function<void()>> m_steps;
  std::function<void(const std::string&)> m_on_failure;
  std::vector<std::string> m_failures;
  int m_would_blocks = 0;
  bool m_fail_bar = false;
  bool m_real_dialogs = false;
  std::vector<MenuRecord> m_menus;
  std::vector<BoxRecord> m_boxes;
  std::vector<FileDialogRequest> m_dialogs;
};

}  // namespace platform::window
