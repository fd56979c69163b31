// Inside the window system: the records behind the handles and the one State a Session owns. Only
// the window system's own sources include this.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/ChromeText.h"
#include "platform/window/Config.h"
#include "platform/window/Region.h"
#include "platform/window/Window.h"

namespace platform::window {

// Layer messages: made by input routing, handled by dispatch_message itself.
inline constexpr MessageId WM_LAYER_END_LOOP = WM_LAYER_FIRST + 1;   // wParam = loop id, lParam = result
inline constexpr MessageId WM_LAYER_BAR_DROPDOWN = WM_LAYER_FIRST + 2;  // hwnd = owner, wParam = button index
inline constexpr MessageId WM_LAYER_INPUT_PANEL = WM_LAYER_FIRST + 3;   // toggles the input panel

struct ClassRec {
  std::wstring name;
  std::uint32_t style = 0;
  std::shared_ptr<const WindowProc> proc;
};

struct WindowRec {
  std::uint32_t generation = 0;
  bool alive = false;
  bool destroying = false;
  std::wstring class_name;
  std::uint32_t class_style = 0;
  std::wstring text;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  std::uintptr_t id = 0;
  Hwnd parent;
  Hwnd owner;
  std::vector<Hwnd> children;  // z-order, top first
  gfx::Rect rect;              // parent's client coordinates, or the screen's for top-level windows
  std::shared_ptr<const WindowProc> proc;
  gfx::Surface surface;
  InvalidRegion invalid;
  bool erase = false;
  std::wstring composition;
  bool done_button = false;
  FullscreenFlags fullscreen;
  BarHandle bar;
};

struct TimerRec {
  Hwnd hwnd;
  std::uintptr_t id = 0;
  unsigned period = 0;
  std::uint64_t next_due = 0;
};

struct BarRec {
  std::uint32_t generation = 0;
  bool alive = false;
  Hwnd owner;
  BarStyle style = BarStyle::soft_keys;
  std::vector<BarButton> buttons;
  struct Strip {
    gfx::Surface pictures;
    int size = 0;
    int first = 0;
    int count = 0;
  };
  std::vector<Strip> strips;
  int image_count = 0;
  bool back_override = false;
  bool shown = true;
};

struct MenuRec {
  std::uint32_t generation = 0;
  bool alive = false;
  std::vector<MenuItemInfo> items;
};

// A piece of modal UI drawn by the layer above all windows (menus, message boxes, the file
// dialog's placeholder). While one is open it takes all pointer and key input.
class Overlay {
 public:
  enum class Kind { menu, message_box, file_dialog };
  virtual ~Overlay() = default;
  virtual Kind kind() const = 0;
  virtual void on_input(const InputEvent& e) = 0;
  virtual void paint(gfx::Surface& screen) = 0;
  // Closes without a choice (WM_END_MODAL, WM_QUIT, the test driver).
  virtual void dismiss() = 0;
  // Called at every turn of the overlay's loop.
  virtual void poll() {}
  bool closed = false;
};

// What a test driver wants to hear about; the headless driver implements it.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void overlay_opened(Overlay& overlay) = 0;
  virtual bool fail_next_bar() = 0;
  // Scripted file dialogs: true when the driver answers them (through its script).
  virtual bool scripts_file_dialogs() const = 0;
};

// Work handed to the UI thread by another thread, with its completion.
struct UiTask {
  std::function<void()> work;
  bool done = false;
  bool abandoned = false;
};

// The part of the state other threads touch, under its own lock.
struct CrossThread {
  std::mutex mutex;
  std::condition_variable finished;
  std::deque<Message> posted;
  std::deque<std::shared_ptr<UiTask>> tasks;
  Backend* backend = nullptr;
};

struct PointerPress {
  enum class Target { none, window, bar_button, done_button, input_panel_button, bar_empty };
  Target target = Target::none;
  int index = -1;
  Hwnd owner;
};

struct State {
  Config config;
  std::unique_ptr<Backend> backend;
  std::shared_ptr<CrossThread> cross;
  std::thread::id ui_thread;

  std::vector<ClassRec> classes;
  // Deques: records stay where they are while handlers create more.
  std::deque<WindowRec> windows;   // slot 0 unused
  std::vector<std::uint32_t> free_slots;
  std::vector<Hwnd> top_levels;    // z-order, top first
  std::deque<BarRec> bars;         // slot 0 unused
  std::deque<MenuRec> menus;       // slot 0 unused
  std::vector<TimerRec> timers;

  std::deque<InputEvent> input;
  bool quit_pending = false;
  int quit_code = 0;
  std::vector<Overlay*> overlays;
  std::vector<ModalLoop*> loops;
  std::vector<std::uint64_t> ended_loops;  // loops whose end message another loop took

  Hwnd active, focus, capture;
  // Where the window's close goes instead of WM_CLOSE to the active window (set_close_request_target).
  Hwnd close_target;
  MessageId close_message = 0;
  std::array<bool, 256> keys{};
  PointerPress press;
  struct LastClick {
    Hwnd hwnd;
    int button = -1;
    std::uint64_t time = 0;
    gfx::Point point;
  } last_click;
  std::array<bool, 3> swallow_release{};
  std::array<bool, 3> buttons_down{};
  // Set while a press message made from a right-button press is dispatched.
  bool dispatching_context_press = false;
  Message current;  // the message being dispatched

  bool display_on = true;
  std::uint64_t keep_awake_until = 0;
  bool keep_awake = false;
  int idle_resets = 0;
  Cursor cursor = Cursor::arrow;
  bool wait_cursor = false;
  bool input_panel_up = false;

  gfx::Surface screen;
  gfx::Rect screen_dirty;
  bool presented_once = false;
  std::wstring shown_title;
  std::unique_ptr<ChromeText> chrome;
  bool chrome_tried = false;

  Observer* observer = nullptr;
  std::uint64_t next_loop_id = 1;

  WindowRec* rec(Hwnd h);
  BarRec* bar(BarHandle b);
  MenuRec* menu(MenuHandle m);
  Hwnd handle_of(std::size_t slot) const {
    return Hwnd{(std::uint64_t(windows[slot].generation) << 32) | slot};
  }
};

// Generation-checked slots behind the handles: the low half of a handle value is the slot, the
// high half its generation, and slot 0 is never used.
template <class Rec>
Rec* find_slot(std::deque<Rec>& slots, std::uint64_t value) {
  std::size_t slot = value & 0xFFFFFFFFu;
  std::uint32_t gen = static_cast<std::uint32_t>(value >> 32);
  if (slot == 0 || slot >= slots.size()) return nullptr;
  Rec& r = slots[slot];
  return r.alive && r.generation == gen ? &r : nullptr;
}
// Takes a free slot (or a new one), resets it to a live record of the next generation and answers
// the handle value.
template <class Rec>
std::uint64_t new_slot(std::deque<Rec>& slots) {
  std::size_t slot = 1;
  while (slot < slots.size() && slots[slot].alive) ++slot;
  if (slot == slots.size()) slots.emplace_back();
  Rec& r = slots[slot];
  std::uint32_t gen = r.generation + 1;
  r = Rec{};
  r.generation = gen;
  r.alive = true;
  return (std::uint64_t(gen) << 32) | slot;
}
// Frees a slot; its handle never names a live record again.
template <class Rec>
void free_slot(Rec& r) {
  std::uint32_t gen = r.generation;
  r = Rec{};
  r.generation = gen;
}

// The running state; nullptr without a Session.
State* state();

// The running state and the record of window h in it: the state null without a Session, the
// record null also when h names no live window. The window functions start with it.
struct FoundWindow {
  State* state = nullptr;
  WindowRec* rec = nullptr;
};
FoundWindow find_window(Hwnd h);
std::uint64_t now_ms();

// Shared steps of the window system's sources.
void init_windows(State& s);
LResult call_proc(State& s, Hwnd h, MessageId msg, WParam w, LParam l);
Hwnd root_of(State& s, Hwnd h);
Hwnd window_at(State& s, gfx::Point screen_point);
bool effectively_enabled(State& s, Hwnd h);
void mark_screen_dirty(State& s, const gfx::Rect& r);
void mark_window_dirty(State& s, Hwnd h);
// What a loop takes next. `loop` skips the end messages of other running loops; with `overlay`
// input goes to it instead of windows; `remove` false leaves the message where it is.
struct Filter {
  Hwnd hwnd;
  MessageId min = 0, max = 0;
  bool remove = true;
  std::uint64_t loop = 0;
  Overlay* overlay = nullptr;
  bool skip_input = false;
};
enum class Taken { none, message, quit, consumed };
Taken next_message(State& s, Message& out, const Filter& f);
// The next time something falls due (timers, the end of keeping awake).
std::optional<std::uint64_t> next_deadline(State& s);
// Blocks until something may have arrived or the deadline (absolute ms) passes.
void wait_for_input(State& s, std::optional<std::uint64_t> deadline);
// True when WM_END_MODAL or WM_QUIT waits, so the layer's own loops must give way.
bool modal_end_pending(State& s);
// Runs `overlay` until it closes, in a nested loop that gives way to WM_END_MODAL and WM_QUIT.
void run_overlay(State& s, Overlay& overlay);
void compose(State& s);
void destroy_bar(State& s, BarHandle b);
Hwnd bar_window(State& s);  // the window whose bar the bottom bar shows
BarHandle active_bar(State& s);
void handle_bar_dropdown(State& s, Hwnd owner, int index);
void toggle_input_panel(State& s);
// Routing of the bars' and soft keys' input; answers true when the layer took the event.
bool route_shell_pointer(State& s, const InputEvent& e, Message& out, bool commit, bool& produced);
bool route_shell_key(State& s, const InputEvent& e, Message& out, bool& produced);
int top_bar_height(State& s);
gfx::Rect work_rect(State& s);

}  // namespace platform::window

namespace platform::window {
// Screen rectangles of the shell's parts, for the test driver.
gfx::Rect shell_top_bar_rect(State& s);
gfx::Rect shell_bottom_bar_rect(State& s);
gfx::Rect shell_done_button_rect(State& s);
gfx::Rect shell_bar_button_rect(State& s, int index);
}  // namespace platform::window
