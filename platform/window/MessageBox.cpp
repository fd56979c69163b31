// The message box: text, caption and its buttons in a nested loop until one is pressed.
#include <algorithm>
#include <cstdio>

#include "platform/graphics/Raster.h"
#include "platform/text/Text.h"
#include "platform/window/ChromeText.h"
#include "platform/window/Overlays.h"

namespace platform::window {

MessageBoxOverlay::MessageBoxOverlay(State& s, std::wstring text, std::wstring caption, unsigned type)
    : m_state(s), m_text(std::move(text)), m_caption(std::move(caption)) {
  // The order matters: Enter answers with the first button and Escape with the last. A type other
  // than MB_YESNO gets the single OK button.
  if (type == MB_YESNO) m_buttons = {{IDYES, L"Yes", {}}, {IDNO, L"No", {}}};
  else m_buttons = {{IDOK, L"OK", {}}};
  gfx::Rect work = work_rect(s);
  int line = text_height(s) + 2;
  int lines = 1 + static_cast<int>(std::count(m_text.begin(), m_text.end(), L'\n'));
  int w = std::max(work.width() - 16, 40);
  // One extra line is for the caption and one for the buttons. With a line of 14 and two lines of
  // text this is 14 * 3 + 8 + 14 + 12 = 76, unless the work area is lower.
  int h = std::min(work.height(), line * (lines + 1) + 8 + line + 12);
  m_box = gfx::Rect::from_size(work.left + (work.width() - w) / 2, work.top + (work.height() - h) / 2, w, h);
  // The buttons side by side, 8 pixels apart, centred under the text.
  const int gap = 8;
  int button_w = 48;
  // All buttons share the widest label's width, so the row can be centred from their count alone.
  for (const BoxButton& b : m_buttons) button_w = std::max(button_w, text_width(s, b.label) + 16);
  const int count = static_cast<int>(m_buttons.size());
  // In a box 200 wide, two buttons of 48 take 104 with the gap, so the row starts 48 from the left
  // edge.
  int x = m_box.left + (w - count * button_w - (count - 1) * gap) / 2;
  for (BoxButton& b : m_buttons) {
    b.rect = gfx::Rect::from_size(x, m_box.bottom - line - 10, button_w, line + 4);
    x += button_w + gap;
  }
}

// An id the box does not have leaves it open and its answer unchanged.
bool MessageBoxOverlay::press(int id) {
  for (const BoxButton& b : m_buttons) {
    if (b.id != id) continue;
    m_answer = id;
    closed = true;
    return true;
  }
  return false;
}

gfx::Rect MessageBoxOverlay::button_rect(int id) const {
  for (const BoxButton& b : m_buttons)
    if (b.id == id) return b.rect;
  return {};
}

void MessageBoxOverlay::on_input(const InputEvent& e) {
  using K = InputEvent::Kind;
  mark_screen_dirty(m_state, m_box);
  const auto hit = [&](gfx::Point p) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
      if (m_buttons[i].rect.contains(p)) return static_cast<int>(i);
    return -1;
  };
  if (e.kind == K::pointer_down) {
    m_pressed = hit(e.point);
  } else if (e.kind == K::pointer_up) {
    // The release must be on the button that was pressed; sliding off it before letting go cancels
    // the press.
    if (m_pressed >= 0 && hit(e.point) == m_pressed) press(m_buttons[static_cast<std::size_t>(m_pressed)].id);
    m_pressed = -1;
  } else if (e.kind == K::key_down) {
    // With a lone OK button the first and last are the same, so Escape answers IDOK there and IDNO
    // in a yes/no box.
    if (e.vk == vk::enter || e.vk == vk::space || e.vk == vk::f1) press(m_buttons.front().id);
    else if (e.vk == vk::escape || e.vk == vk::f2) press(m_buttons.back().id);
  }
}

void MessageBoxOverlay::paint(gfx::Surface& screen) {
  gfx::fill_rect(screen, m_box, menu_back);
  frame(screen, m_box, menu_frame);
  int line = text_height(m_state) + 2;
  gfx::Rect cap{m_box.left + 1, m_box.top + 1, m_box.right - 1, m_box.top + 1 + line + 2};
  gfx::fill_rect(screen, cap, menu_highlight);
  draw_text(m_state, screen, gfx::Rect{cap.left + 4, cap.top, cap.right - 4, cap.bottom}, m_caption,
            menu_highlight_text, 0);
  int y = cap.bottom + 4;
  std::size_t start = 0;
  // Draws one line per newline plus one, the same count the constructor sized the box for; an
  // empty text still takes one line.
  for (;;) {
    std::size_t end = m_text.find(L'\n', start);
    std::wstring part = m_text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    draw_text(m_state, screen, gfx::Rect{m_box.left + 6, y, m_box.right - 6, y + line}, part, menu_text, 0);
    y += line;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    const bool pressed = static_cast<int>(i) == m_pressed;
    gfx::fill_rect(screen, m_buttons[i].rect, pressed ? menu_highlight : menu_back);
    frame(screen, m_buttons[i].rect, menu_frame);
    draw_text(m_state, screen, m_buttons[i].rect, m_buttons[i].label, pressed ? menu_highlight_text : menu_text, 1);
  }
}

int message_box(Hwnd owner, const std::wstring& text, const std::wstring& caption, unsigned type) {
  (void)owner;
  State* s = state();
  // Without a window system there is nobody to ask, so the text goes to standard error and the
  // cautious answer is returned.
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", text::to_utf8(caption).c_str(), text::to_utf8(text).c_str());
    return type == MB_YESNO ? IDNO : IDOK;
  }
  MessageBoxOverlay overlay(*s, text, caption, type);
  run_overlay(*s, overlay);
  // An answer of 0 means the box was dismissed, as when a quit arrives during the loop; callers
  // then get IDNO or IDOK and never see 0.
  return overlay.answer() ? overlay.answer() : (type == MB_YESNO ? IDNO : IDOK);
}

}  // namespace platform::window
