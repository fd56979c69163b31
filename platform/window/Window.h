// The window system's interface: windows in a tree and in z-order, one message queue on the UI
// thread, timers on the injectable clock, activation, focus and pointer capture, painting into
// retained surfaces, the shell bars, pop-up menus, message boxes, the file dialog and the device
// services. It behaves the way the device's system did where the program relies on it; see the
// notes on each call. Everything here is for the UI thread (the thread that made the Session),
// except post_message, hand_off_copy_data and wake_ui_thread, which any thread may call.
// Calls without a Session, and calls on handles that name no window, do nothing and answer 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"
#include "platform/window/Backend.h"
#include "platform/window/Config.h"
#include "platform/window/Types.h"

namespace platform::window {

using WindowProc = std::function<LResult(Hwnd, MessageId, WParam, LParam)>;

// ---- Classes and windows -------------------------------------------------------------------

struct ClassInfo {
  std::wstring name;       // compared without regard to case
  std::uint32_t style = 0; // CS_*
  WindowProc proc;         // empty: def_window_proc
};
// False when a class of that name exists already (which is harmless).
bool register_class(const ClassInfo& info);
// Built-in class that paints nothing and handles nothing.
inline constexpr const wchar_t* static_class = L"STATIC";

struct CreateParams {
  std::uint32_t ex_style = 0;
  std::wstring class_name;
  std::wstring text;
  std::uint32_t style = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  // The parent of a WS_CHILD window; the owner of any other.
  Hwnd parent;
  std::uintptr_t id = 0;
};
// Sends WM_CREATE (an answer of -1 destroys the window again and fails) and WM_SIZE. A visible
// top-level window is activated. Unknown classes and a child without a live parent fail.
[[nodiscard]] Hwnd create_window(const CreateParams& params);
// Destroys the window's owned windows and children with it. Each gets WM_DESTROY (the window
// first, then its children); capture and focus held inside are dropped without notification;
// timers and the window's menu bar go with it. Activation passes to the owner when it can take it.
bool destroy_window(Hwnd hwnd);
bool is_window(Hwnd hwnd);
Hwnd get_parent(Hwnd hwnd);
// A null parent detaches the window to top level (it keeps its owner); a window takes the child
// style with a parent and loses it without one. Answers the old parent.
Hwnd set_parent(Hwnd hwnd, Hwnd new_parent);
Hwnd get_owner(Hwnd hwnd);
std::wstring get_class_name(Hwnd hwnd);
// First top-level window in z-order whose class (without regard to case) and, when given, title
// (exactly) match.
Hwnd find_window(std::wstring_view class_name, const std::optional<std::wstring>& title = std::nullopt);
// Top-level windows in z-order, top first.
std::vector<Hwnd> top_level_windows();

// Installs `proc` and answers the previous one. A procedure replaced while it runs finishes normally.
WindowProc set_window_proc(Hwnd hwnd, WindowProc proc);
// Default processing: WM_ACTIVATE (active) gives the focus to the window, WM_CLOSE destroys it,
// WM_PAINT validates, WM_ERASEBKGND answers 1; everything else answers 0.
LResult def_window_proc(Hwnd hwnd, MessageId msg, WParam wparam, LParam lparam);

// ---- Geometry and state --------------------------------------------------------------------

// Windows have no frame: the window rectangle is the client area. Top-level windows are placed in
// screen coordinates, children in their parent's client coordinates. WM_SIZE is sent when the
// size changes.
bool move_window(Hwnd hwnd, int x, int y, int width, int height, bool repaint = true);
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;
inline constexpr Hwnd HWND_TOP{0};
inline constexpr Hwnd HWND_BOTTOM{1};
bool set_window_pos(Hwnd hwnd, Hwnd insert_after, int x, int y, int width, int height, std::uint32_t flags);
gfx::Rect get_window_rect(Hwnd hwnd);  // screen coordinates
gfx::Rect get_client_rect(Hwnd hwnd);  // (0, 0, width, height)
gfx::Point client_to_screen(Hwnd hwnd, gfx::Point p);
gfx::Point screen_to_client(Hwnd hwnd, gfx::Point p);
std::uint32_t get_style(Hwnd hwnd);
void set_style(Hwnd hwnd, std::uint32_t style);
// Answers whether the window was visible. Showing a hidden top-level window activates it unless it
// has WS_EX_NOACTIVATE; hiding the foreground window activates its owner.
bool show_window(Hwnd hwnd, bool show);
// True when the window and all its ancestors are visible.
bool is_visible(Hwnd hwnd);
// Answers whether the window was disabled. Disabling cancels a capture held inside the window
// (the holder gets WM_CAPTURECHANGED) and takes the focus away from it; a disabled window, and
// everything inside it, swallows pointer input.
bool enable_window(Hwnd hwnd, bool enable);
bool is_enabled(Hwnd hwnd);
void set_window_text(Hwnd hwnd, const std::wstring& text);
std::wstring get_window_text(Hwnd hwnd);

// ---- Activation, focus, capture, keys ------------------------------------------------------

// Raises the window's top-level window (owned windows stay above their owner) and activates it:
// WM_ACTIVATE (inactive) to the old, then (active) to the new one. Disabled or hidden windows
// cannot be activated.
bool set_foreground_window(Hwnd hwnd);
Hwnd get_foreground_window();
// WM_KILLFOCUS to the old, WM_SETFOCUS to the new window; activates the new one's top-level
// window first when it is not in front. Answers the old focus window.
Hwnd set_focus(Hwnd hwnd);
Hwnd get_focus();
// The window that loses the capture gets WM_CAPTURECHANGED at once, inside this call, with the
// new holder (or 0) in lParam. While a window holds the capture every pointer message goes to it,
// in its client coordinates, even outside it.
Hwnd set_capture(Hwnd hwnd);
bool release_capture();
Hwnd get_capture();
// Whether the key is held now (Shift, Control, Alt and every key seen going down).
bool is_key_down(unsigned vk);

// ---- Painting ------------------------------------------------------------------------------

// Adds the rectangle (client coordinates; nothing means the whole window) to the window's update
// region. WM_PAINT is made up later, when nothing else is waiting.
void invalidate_rect(Hwnd hwnd, const std::optional<gfx::Rect>& rect = std::nullopt, bool erase = false);
// Bounding box of the update region, empty when nothing is invalid.
gfx::Rect get_update_rect(Hwnd hwnd);
struct PaintContext {
  gfx::Surface* surface = nullptr;  // the window's retained client-area surface, clipped to `paint`
  gfx::Rect paint;                  // bounding box of what was invalid
  std::vector<gfx::Rect> rects;     // the invalid rectangles themselves
  bool erase = false;
};
// Validates the update region and hands out the window's surface clipped to it. Invalidations
// made between begin and end paint are kept for the next WM_PAINT.
PaintContext begin_paint(Hwnd hwnd);
void end_paint(Hwnd hwnd, const PaintContext& ctx);
// Sends WM_PAINT now when the window has an update region.
void update_window(Hwnd hwnd);
// The retained surface (client area) of a window, for snapshots and copies.
const gfx::Surface* window_surface(Hwnd hwnd);

// ---- Messages ------------------------------------------------------------------------------

// Queues the message; any thread. A message whose window is gone when its turn comes is dropped.
// A null window makes a thread message that dispatch_message ignores.
bool post_message(Hwnd hwnd, MessageId msg, WParam wparam, LParam lparam);
// Calls the window's procedure now and answers its result. From another thread the call is
// carried to the UI thread and the caller waits for it.
LResult send_message(Hwnd hwnd, MessageId msg, WParam wparam, LParam lparam);
// Sends to every top-level window, in z-order.
void broadcast_message(MessageId msg, WParam wparam, LParam lparam);
// The next message, in this order: messages sent from other threads are handled inside the call;
// then posted messages; then WM_QUIT once post_quit_message was called; then input; then WM_PAINT
// for a window with an update region; then WM_TIMER of a due timer. Blocks when nothing is there.
// Answers false for WM_QUIT.
bool get_message(Message& out);
// The same without blocking, limited to one window (a null handle: any) and one range of message
// numbers (0, 0: all); with `remove` false the message stays where it was.
bool peek_message(Message& out, Hwnd hwnd, MessageId min, MessageId max, bool remove);
// Queues WM_CHAR for the characters of a key press, in front of everything posted. Answers
// whether it did.
bool translate_message(const Message& msg);
LResult dispatch_message(const Message& msg);
// WM_QUIT comes out of get_message once the posted messages are through.
void post_quit_message(int exit_code);
// The text of the WM_IME_COMPOSITION being handled by the window.
std::wstring get_composition_result(Hwnd hwnd);
// Ends a blocking wait of the UI thread; any thread.
void wake_ui_thread();

// Runs a nested loop that takes and dispatches messages until done() is called on it. Loops nest;
// each ends only by its own done() (an outer loop's end waits in the queue until that loop runs
// again). WM_QUIT ends every level: the loop puts it back for the next one out and answers
// `quit_result`.
class ModalLoop {
 public:
  ModalLoop();
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  int run(int quit_result = 0);
  void done(int result);
  bool running() const { return m_running; }
  std::uint64_t id() const { return m_id; }

 private:
  friend LResult dispatch_message(const Message& msg);
  void done_now(int result);
  std::uint64_t m_id;
  bool m_running = false;
  bool m_done = false;
  int m_result = 0;
};

// ---- Timers --------------------------------------------------------------------------------

// Periods below this are raised to it, so that a period that truncated to 0 cannot spin.
inline constexpr unsigned minimum_timer_ms = 10;
// Sets (or, with the same window and id, replaces) a timer. Timers fire on hidden and disabled
// windows and inside every nested loop; a timer that is late fires once, not once per missed
// period. Answers `id`, or 0 for a window that does not exist.
std::uintptr_t set_timer(Hwnd hwnd, std::uintptr_t id, unsigned period_ms);
bool kill_timer(Hwnd hwnd, std::uintptr_t id);

// ---- Device ---------------------------------------------------------------------------------

const Config& device_config();
// "PocketPC" or "SmartPhone".
std::wstring platform_type_text();
int os_major_version();
gfx::Size screen_size();
int logical_dpi();
// Height of the top bar and of the bottom bar.
int bar_height();
// Changes the emulated screen and sends WM_WININICHANGE (SETTINGS_RESET) to the top-level windows.
void set_screen_size(gfx::Size size);
// The close of the emulator's window (the window manager's close button) becomes `message` for
// `target`, whatever window is active, so that a program can end as its own exit does even while
// a dialog runs. A null target restores WM_CLOSE to the active window.
void set_close_request_target(Hwnd target, MessageId message);

struct InputPanelInfo {
  bool up = false;
  gfx::Rect visible_desktop;  // the screen above the panel, below the top bar
  gfx::Rect panel;            // where the panel is (empty while down)
};
// Only a Pocket PC has an input panel; a Smartphone answers nothing.
std::optional<InputPanelInfo> input_panel_info();
// Raises or lowers the emulated input panel; a change sends WM_WININICHANGE (SETTINGS_INPUT_PANEL)
// to the top-level windows.
bool set_input_panel(Hwnd hwnd, bool up);

// ---- Shell bars -----------------------------------------------------------------------------

// The top bar shows the foreground window's text and, when that window asked for it, the done
// ("ok") button, whose tap sends WM_COMMAND (IDOK) to the window.
void show_done_button(Hwnd hwnd, bool show);
struct FullscreenFlags {
  bool taskbar = true;
  bool input_panel_button = false;
};
void set_fullscreen_flags(Hwnd hwnd, FullscreenFlags flags);

enum class BarStyle { toolbar, soft_keys };
inline constexpr std::uint8_t BTNS_SEPARATOR = 0x01;
inline constexpr std::uint8_t BTNS_DROPDOWN = 0x08;
inline constexpr std::uint8_t BTNS_AUTOSIZE = 0x10;
struct BarButton {
  int image = -1;               // index into the bar's image strips, -1 none
  std::uint32_t command = 0;
  bool enabled = true;
  bool indeterminate = false;   // shown dimmed and does nothing
  std::optional<std::wstring> text;
  std::uint8_t style = 0;       // BTNS_*
  MenuHandle menu;              // drop-down menu of a BTNS_DROPDOWN button
};
// The bottom bar of `owner`; at most one per window. A tap on a plain button (or, in soft-key
// style, F1 for the first and F2 for the second button) posts WM_COMMAND (command) to the owner;
// on a drop-down button it sends WM_INITMENUPOPUP (menu, command), tracks the menu above the
// button and posts WM_COMMAND of the chosen entry. Fails (answers nothing) for a window that does
// not exist or has a bar already, and when the test driver asks it to.
[[nodiscard]] BarHandle create_menu_bar(Hwnd owner, BarStyle style, std::vector<BarButton> buttons = {});
bool destroy_menu_bar(BarHandle bar);
BarHandle get_menu_bar(Hwnd owner);
Hwnd menu_bar_owner(BarHandle bar);
// Adds `strip` (pictures of picture_size x picture_size side by side) and answers the index of its
// first picture, or -1.
int bar_add_image_strip(BarHandle bar, const gfx::Surface& strip, int picture_size);
bool bar_delete_all_buttons(BarHandle bar);
bool bar_insert_button(BarHandle bar, int index, const BarButton& button);
int bar_button_count(BarHandle bar);
std::optional<BarButton> bar_button(BarHandle bar, int index);
// Relabels the button with that command.
bool bar_set_button(BarHandle bar, std::uint32_t command, const std::optional<std::wstring>& text, bool enabled,
                    bool indeterminate);
// While set, Escape (the Back key) goes to the bar's owner as WM_HOTKEY on press and release.
bool bar_override_back_key(BarHandle bar, bool override_key);
// Sends the message to the focus window (the Back key handed back to a text field).
LResult send_back_to_focus_window(MessageId msg, WParam wparam, LParam lparam);

// ---- Pop-up menus ---------------------------------------------------------------------------

inline constexpr std::uint32_t MF_STRING = 0x0000;
inline constexpr std::uint32_t MF_GRAYED = 0x0001;
inline constexpr std::uint32_t MF_CHECKED = 0x0008;
inline constexpr std::uint32_t MF_POPUP = 0x0010;
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;
inline constexpr std::uint32_t TPM_LEFTALIGN = 0x0000;
inline constexpr std::uint32_t TPM_CENTERALIGN = 0x0004;
inline constexpr std::uint32_t TPM_RIGHTALIGN = 0x0008;
inline constexpr std::uint32_t TPM_TOPALIGN = 0x0000;
inline constexpr std::uint32_t TPM_VCENTERALIGN = 0x0010;
inline constexpr std::uint32_t TPM_BOTTOMALIGN = 0x0020;
inline constexpr std::uint32_t TPM_RETURNCMD = 0x0100;

[[nodiscard]] MenuHandle create_popup_menu();
// Destroys the menu and the sub-menus it holds.
bool destroy_menu(MenuHandle menu);
// MF_POPUP: `id_or_submenu` is a MenuHandle value, which the menu then owns. The text may hold
// '&' before a mnemonic letter and "\t" before a shortcut shown at the right.
bool append_menu(MenuHandle menu, std::uint32_t flags, std::uintptr_t id_or_submenu, const std::wstring& text = {});
bool delete_all_menu_items(MenuHandle menu);
int menu_item_count(MenuHandle menu);
struct MenuItemInfo {
  std::uint32_t flags = 0;
  std::uintptr_t id = 0;
  std::wstring text;
  MenuHandle submenu;
};
std::optional<MenuItemInfo> menu_item(MenuHandle menu, int index);
// Shows the menu at the screen point, aligned by the flags and kept on the screen, and waits in a
// nested loop until an entry is chosen (pointer or Up/Down/Left/Right/Enter) or the menu is
// dismissed (Escape, a press outside). Timers and paints go on meanwhile; WM_END_MODAL and WM_QUIT
// dismiss the menu and stay queued. A capture held when the menu opens is taken away. With
// TPM_RETURNCMD answers the chosen id (0: none); otherwise posts WM_COMMAND (id) to the owner and
// answers whether something was chosen.
int track_popup_menu(MenuHandle menu, std::uint32_t flags, int x, int y, Hwnd owner);

// ---- Other modal parts ----------------------------------------------------------------------

// A message box with an OK button (MB_OK), or Yes and No buttons (MB_YESNO); waits in a nested
// loop (as menus do) and answers IDOK, or IDYES or IDNO. Enter, Space and the left soft key press
// the first button, Escape and the right soft key the last; a box dismissed by the end of a modal
// run or a quit answers the last button. Without a Session it writes the caption and text to
// standard error and answers the last button.
int message_box(Hwnd owner, const std::wstring& text, const std::wstring& caption, unsigned type = MB_OK);

struct FileFilter {
  std::wstring description;
  std::vector<std::wstring> patterns;  // "*.lbl"
};
// The filters of a file dialog as one text: for each filter its description, a zero character, its
// patterns joined with ';' and a zero; one more zero ends the text ("labels\0*.lbl;*.txt\0\0").
// Splitting stops at the first empty description.
std::vector<FileFilter> split_filter_text(std::wstring_view text);

struct FileDialogRequest {
  Hwnd owner;
  bool save = false;
  std::wstring title;
  std::wstring filter_text;          // the form of split_filter_text
  int initial_filter = 0;            // 1-based; 0 none
  std::wstring initial_name;
  std::wstring default_extension;    // added to a saved name without an extension
  bool overwrite_prompt = false;     // save: ask before replacing an existing file
};
// The chosen path, of any length, or nothing when cancelled. Shown by `zenity` when it is installed
// (started with an argument vector, never through a shell); without it the dialog answers cancelled
// and says so in the log. Waits in a nested loop like menus.
//
// Saving with `overwrite_prompt`: when the chosen file (with the default extension added) exists
// and the dialog itself did not already ask about that very name (zenity does for the name it
// returns; a scripted answer never does), a yes/no message box asks whether to replace it; No
// shows the dialog again with that name.
std::optional<std::wstring> file_dialog(const FileDialogRequest& request);

// Decides whether the press being handled is a tap-and-hold: a right-button press is one at once;
// a primary press is one when it is held for the hold time without moving beyond the tolerance.
// Waits in a nested loop that leaves the pointer input queued; answers GESTURE_CONTEXT_MENU or 0.
// After a recognised hold the release of that press is not delivered.
int recognize_tap_and_hold(Hwnd hwnd, gfx::Point client_point);

// ---- Services -------------------------------------------------------------------------------

// Emulated display power: off shows a black screen; the real monitor is never touched.
bool display_power_supported();
void set_display_power(bool on);
bool get_display_power();
// Keeps the desktop awake for a while (the screensaver stays off while the program keeps asking).
void reset_idle_timer();
inline constexpr std::uint64_t keep_awake_ms = 60000;

void set_cursor(Cursor cursor);
Cursor get_cursor();
// The wait cursor shows over any other while on.
void set_wait_cursor(bool on);

inline constexpr std::uint32_t CF_TEXT = 1;
inline constexpr std::uint32_t CF_DIB = 8;
inline constexpr std::uint32_t CF_RIFF = 11;
inline constexpr std::uint32_t CF_UNICODETEXT = 13;
// Typed clipboard blocks. CF_UNICODETEXT is UTF-16LE with a terminating zero; with the SDL2
// backend it is the desktop's clipboard text. Works without a Session (process memory).
bool set_clipboard_data(std::uint32_t format, std::string octets);
std::optional<std::string> get_clipboard_data(std::uint32_t format);
bool set_clipboard_text(const std::wstring& text);
std::optional<std::wstring> get_clipboard_text();
// Removes every block (and the desktop clipboard's text).
void empty_clipboard();

// The second start's hand-off: on the UI thread, sends WM_COPYDATA {tag, data} to the first
// parentless top-level window of `window_class` and raises the real window. Any thread; waits for
// the delivery at most `timeout`. Answers whether such a window took it.
bool hand_off_copy_data(const std::wstring& window_class, std::uintptr_t tag, const std::string& data,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace platform::window
