// The window system's own modal pieces, drawn above every window: pop-up menus, the message box
// and the file dialog's stand-in while it waits. The headless test driver reads and answers them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Raster.h"
#include "platform/window/State.h"

namespace platform::window {

// The colours that menus, the message box and the file dialog's stand-in share.
inline constexpr gfx::Pixel menu_back = gfx::make_pixel(0xFF, 0xFF, 0xFF);
inline constexpr gfx::Pixel menu_frame = gfx::make_pixel(0x00, 0x00, 0x00);
inline constexpr gfx::Pixel menu_text = gfx::make_pixel(0x00, 0x00, 0x00);
inline constexpr gfx::Pixel menu_highlight = gfx::make_pixel(0x20, 0x50, 0xA0);
inline constexpr gfx::Pixel menu_highlight_text = gfx::make_pixel(0xFF, 0xFF, 0xFF);

// A one-pixel frame just inside `r`.
inline void frame(gfx::Surface& screen, const gfx::Rect& r, gfx::Pixel colour) {
  gfx::fill_rect(screen, gfx::Rect{r.left, r.top, r.right, r.top + 1}, colour);
  gfx::fill_rect(screen, gfx::Rect{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  gfx::fill_rect(screen, gfx::Rect{r.left, r.top, r.left + 1, r.bottom}, colour);
  gfx::fill_rect(screen, gfx::Rect{r.right - 1, r.top, r.right, r.bottom}, colour);
}

class MenuOverlay : public Overlay {
 public:
  MenuOverlay(State& s, MenuHandle menu, std::uint32_t flags, gfx::Point anchor);
  Kind kind() const override { return Kind::menu; }
  void on_input(const InputEvent& e) override;
  void paint(gfx::Surface& screen) override;
  void dismiss() override;

  MenuHandle root() const { return m_levels.front().menu; }
  // The chosen command id, 0 for none.
  std::uintptr_t result() const { return m_result; }
  // Chooses the entry with that text (without '&'), searching the sub-menus too. Answers false
  // when there is none or it is grayed.
  bool choose_text(const std::wstring& text);
  // Where each level of the menu is on the screen; the first is the menu itself.
  std::vector<gfx::Rect> level_rects() const;
  // Screen rectangle of item `index` of level `level`.
  gfx::Rect item_rect(std::size_t level, int index) const;

 private:
  struct Level {
    MenuHandle menu;
    gfx::Rect rect;
    int highlight = -1;
  };
  void open_level(MenuHandle menu, gfx::Point anchor, std::uint32_t flags);
  std::optional<std::pair<std::size_t, int>> hit(gfx::Point p) const;
  void activate(std::size_t level, int index);
  void move_highlight(int step);
  int item_height(const MenuItemInfo& item) const;

  State& m_state;
  std::vector<Level> m_levels;
  std::uintptr_t m_result = 0;
  bool m_pressed_inside = false;
};

class MessageBoxOverlay : public Overlay {
 public:
  MessageBoxOverlay(State& s, std::wstring text, std::wstring caption, unsigned type = MB_OK);
  Kind kind() const override { return Kind::message_box; }
  void on_input(const InputEvent& e) override;
  void paint(gfx::Surface& screen) override;
  // Closes without an answer.
  void dismiss() override { closed = true; }
  // Closes with `id` when the box has that button; answers whether it has.
  bool press(int id);
  const std::wstring& text() const { return m_text; }
  const std::wstring& caption() const { return m_caption; }
  gfx::Rect ok_rect() const { return m_buttons.front().rect; }
  // The screen rectangle of the button `id`; empty when the box has none.
  gfx::Rect button_rect(int id) const;
  // The pressed button's id; 0 when the box was dismissed.
  int answer() const { return m_answer; }

 private:
  struct BoxButton {
    int id;
    std::wstring label;
    gfx::Rect rect;
  };
  State& m_state;
  std::wstring m_text, m_caption;
  gfx::Rect m_box;
  std::vector<BoxButton> m_buttons;
  int m_pressed = -1;  // index of the button held down
  int m_answer = 0;
};

class FileDialogOverlay : public Overlay {
 public:
  FileDialogOverlay(State& s, FileDialogRequest request) : m_state(s), m_request(std::move(request)) {}
  ~FileDialogOverlay() override;
  Kind kind() const override { return Kind::file_dialog; }
  void on_input(const InputEvent& e) override { (void)e; }
  void paint(gfx::Surface& screen) override;
  void dismiss() override;
  void poll() override;

  const FileDialogRequest& request() const { return m_request; }
  void answer(std::optional<std::wstring> path) {
    m_answer = std::move(path);
    closed = true;
  }
  const std::optional<std::wstring>& answer() const { return m_answer; }
  // Starts `program` with `argv` and answers from what it prints; false when it cannot start.
  bool start_process(const std::string& program, const std::vector<std::string>& argv);

 private:
  State& m_state;
  FileDialogRequest m_request;
  std::optional<std::wstring> m_answer;
  std::thread m_waiter;
  std::atomic<bool> m_finished{false};
  int m_pid = -1;
  std::string m_output;
  int m_status = -1;
};

// The argument vector of the file dialog's zenity call (without the program name).
std::vector<std::string> zenity_arguments(const FileDialogRequest& request);

}  // namespace platform::window
