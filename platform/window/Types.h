// The vocabulary of the in-process window system: window and menu handles, messages with their
// numbers and parameter layouts, window and class styles, virtual-key codes. The numbers are the
// ones the program's UI code was written against, kept as an in-process interface so that its
// message handling reads as designed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform::window {

using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A window handle. The low half is a slot, the high half the slot's generation, so a handle of a
// destroyed window never names the window that reuses its slot. The value 0 is no window.
struct Hwnd {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(Hwnd, Hwnd) = default;
  friend bool operator<(Hwnd a, Hwnd b) { return a.value < b.value; }
  LParam to_lparam() const { return static_cast<LParam>(value); }
  static Hwnd from_lparam(LParam l) { return Hwnd{static_cast<std::uint64_t>(l)}; }
  WParam to_wparam() const { return static_cast<WParam>(value); }
  static Hwnd from_wparam(WParam w) { return Hwnd{static_cast<std::uint64_t>(w)}; }
};

// A pop-up menu handle, generation-checked like windows. 0 is no menu.
struct MenuHandle {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(MenuHandle, MenuHandle) = default;
  WParam to_wparam() const { return static_cast<WParam>(value); }
  static MenuHandle from_wparam(WParam w) { return MenuHandle{static_cast<std::uint64_t>(w)}; }
};

// A shell menu bar (toolbar or soft keys) owned by a window. 0 is no bar.
struct BarHandle {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(BarHandle, BarHandle) = default;
};

// One queued or made-up message. `time` is the clock's milliseconds (low 32 bits) when it was made,
// `point` the pointer position in screen coordinates at that time. `chars` carries the characters a
// key press produced (turned into character messages by translate_message) and the text of a
// composition message; it is empty for everything else.
struct Message {
  Hwnd hwnd;
  MessageId message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  std::uint32_t time = 0;
  gfx::Point point;
  std::wstring chars;
};

// Parameter packing: two 16-bit halves in one word, pointer coordinates as signed halves.
constexpr std::uint16_t low_word(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t high_word(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr LParam make_lparam(std::uint32_t low, std::uint32_t high) {
  return static_cast<LParam>(static_cast<std::int32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr WParam make_wparam(std::uint32_t low, std::uint32_t high) {
  return static_cast<WParam>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr LParam point_to_lparam(gfx::Point p) {
  return make_lparam(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
}
constexpr gfx::Point point_from_lparam(LParam l) {
  return gfx::Point{static_cast<std::int16_t>(low_word(static_cast<std::uintptr_t>(l))),
                    static_cast<std::int16_t>(high_word(static_cast<std::uintptr_t>(l)))};
}

// Messages.
inline constexpr MessageId WM_NULL = 0x0000;
inline constexpr MessageId WM_CREATE = 0x0001;
inline constexpr MessageId WM_DESTROY = 0x0002;
inline constexpr MessageId WM_SIZE = 0x0005;            // lParam = client width, height
inline constexpr MessageId WM_ACTIVATE = 0x0006;        // low word of wParam: WA_*; lParam = other window
inline constexpr MessageId WM_SETFOCUS = 0x0007;        // wParam = window that lost the focus
inline constexpr MessageId WM_KILLFOCUS = 0x0008;       // wParam = window that gets the focus
inline constexpr MessageId WM_ENABLE = 0x000A;          // wParam = enabled
inline constexpr MessageId WM_PAINT = 0x000F;
inline constexpr MessageId WM_CLOSE = 0x0010;
inline constexpr MessageId WM_QUIT = 0x0012;            // wParam = exit code
inline constexpr MessageId WM_ERASEBKGND = 0x0014;
inline constexpr MessageId WM_WININICHANGE = 0x001A;    // wParam = what changed (SPI_*, SETTINGS_*)
inline constexpr MessageId WM_COPYDATA = 0x004A;        // lParam = const CopyData*
inline constexpr MessageId WM_HELP = 0x0053;
inline constexpr MessageId WM_KEYDOWN = 0x0100;         // wParam = virtual key
inline constexpr MessageId WM_KEYUP = 0x0101;
inline constexpr MessageId WM_CHAR = 0x0102;            // wParam = character
inline constexpr MessageId WM_SYSKEYDOWN = 0x0104;
inline constexpr MessageId WM_SYSKEYUP = 0x0105;
inline constexpr MessageId WM_IME_COMPOSITION = 0x010F; // lParam has GCS_RESULTSTR; text by get_composition_result
inline constexpr MessageId WM_COMMAND = 0x0111;         // wParam = id (high word: notification); lParam = control
inline constexpr MessageId WM_TIMER = 0x0113;           // wParam = timer id
inline constexpr MessageId WM_INITMENUPOPUP = 0x0117;   // wParam = menu; low word of lParam = owning command id
inline constexpr MessageId WM_MOUSEMOVE = 0x0200;       // wParam = MK_*; lParam = client point
inline constexpr MessageId WM_LBUTTONDOWN = 0x0201;
inline constexpr MessageId WM_LBUTTONUP = 0x0202;
inline constexpr MessageId WM_LBUTTONDBLCLK = 0x0203;
inline constexpr MessageId WM_RBUTTONDOWN = 0x0204;
inline constexpr MessageId WM_RBUTTONUP = 0x0205;
inline constexpr MessageId WM_RBUTTONDBLCLK = 0x0206;
inline constexpr MessageId WM_MBUTTONDOWN = 0x0207;
inline constexpr MessageId WM_MBUTTONUP = 0x0208;
inline constexpr MessageId WM_MBUTTONDBLCLK = 0x0209;
inline constexpr MessageId WM_CAPTURECHANGED = 0x0215;  // lParam = window that takes the capture, or 0
inline constexpr MessageId WM_HOTKEY = 0x0312;          // overridden Back key: lParam = (0 or 4096, VK_ESCAPE)
inline constexpr MessageId WM_USER = 0x0400;
// The program's private messages.
inline constexpr MessageId WM_KEYCHAR_MERGE = WM_USER + 2;   // a key press merged with its character
inline constexpr MessageId WM_END_MODAL = WM_USER + 3;       // ends the innermost modal run of the program
inline constexpr MessageId WM_SETTINGS_CHANGED = WM_USER + 4;
// Messages from here up are the window system's own and never reach a window procedure.
inline constexpr MessageId WM_LAYER_FIRST = 0x7F00;

// WM_ACTIVATE states.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;
inline constexpr WParam WA_CLICKACTIVE = 2;

// WM_WININICHANGE reasons the program reacts to.
inline constexpr WParam SETTINGS_INPUT_PANEL = 224;    // the input panel went up or down
inline constexpr WParam SETTINGS_WORK_AREA = 47;       // the work area changed
inline constexpr WParam SETTINGS_RESET = 12290;        // screen size or orientation changed

// Composition result flag of WM_IME_COMPOSITION.
inline constexpr LParam GCS_RESULTSTR = 0x800;
// Notification code of a text field whose text changed (high word of WM_COMMAND's wParam).
inline constexpr std::uint16_t EN_CHANGE = 0x0300;
// Command id of the done ("ok") button of the top bar; also the answer of an OK message box.
inline constexpr std::uint16_t IDOK = 1;
// Message box types and the answers of a yes/no box.
inline constexpr unsigned MB_OK = 0;
inline constexpr unsigned MB_YESNO = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// Answer of recognize_tap_and_hold when the press was held.
inline constexpr int GESTURE_CONTEXT_MENU = 1000;
// lParam low words of WM_HOTKEY for the overridden Back key.
inline constexpr std::uint16_t HOTKEY_PRESSED = 0;
inline constexpr std::uint16_t HOTKEY_RELEASED = 0x1000;

// Pointer-message wParam flags.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000u;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;
// Extended styles.
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000u;
// Class styles.
inline constexpr std::uint32_t CS_VREDRAW = 0x0001u;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002u;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008u;

// Position given to create_window that asks for the default.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Virtual keys, as the device produced them. Letters and digits are their upper-case characters.
namespace vk {
inline constexpr unsigned backspace = 8;
inline constexpr unsigned tab = 9;
inline constexpr unsigned enter = 13;
inline constexpr unsigned shift = 16;
inline constexpr unsigned control = 17;
inline constexpr unsigned alt = 18;
inline constexpr unsigned escape = 27;    // also the Back key
inline constexpr unsigned space = 32;
inline constexpr unsigned page_up = 33;
inline constexpr unsigned page_down = 34;
inline constexpr unsigned end = 35;
inline constexpr unsigned home = 36;
inline constexpr unsigned left = 37;
inline constexpr unsigned up = 38;
inline constexpr unsigned right = 39;
inline constexpr unsigned down = 40;
inline constexpr unsigned insert = 45;
inline constexpr unsigned del = 46;
inline constexpr unsigned digit_0 = 48;
inline constexpr unsigned letter_a = 65;
inline constexpr unsigned apps = 93;      // the application (context-menu) key
inline constexpr unsigned f1 = 112;       // left soft key
inline constexpr unsigned f2 = 113;       // right soft key
inline constexpr unsigned f12 = 123;      // help key
}  // namespace vk

// The record behind WM_COPYDATA's lParam: `size` octets at `data`, tagged.
struct CopyData {
  std::uintptr_t tag = 0;
  std::uint32_t size = 0;
  const void* data = nullptr;
};

}  // namespace platform::window
