// Edit fields: loading the looks, editing by keys, text and pointer, the clipboard, the caret
// blink, scrolling, painting and the context menu.
#include "ui/widgets/Edit.h"

#include <algorithm>

#include "base/Clipboard.h"
#include "base/Text.h"
#include "platform/text/Text.h"
#include "ui/Container.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/FormWindow.h"
#include "ui/Log.h"
#include "ui/Menu.h"
#include "ui/PopupMenu.h"
#include "ui/Properties.h"

namespace skinner {

using liba::is_space;

// Edits a line of text held in m_text, with the selection kept as two offsets into it: m_anchor,
// where it began, and m_caret, the end that moves. Keys, typed text, the pointer and menu commands
// change these and ask for a repaint; paint() then measures the text, adjusts the scroll offset
// and draws. Pointer positions are turned into offsets with the widths stored by the last paint.
// Changing the text raises an event whose handler may destroy the field, so code that goes on
// afterwards checks a life token first.
std::unique_ptr<ControlEditImpl> create_edit_impl(ControlEdit& control) {
  (void)control;
  return std::make_unique<ControlEditImpl>();
}

ControlEdit::ControlEdit(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {
  m_text = get_string(L"Text", L"");
  set_wants_gestures(true);
  // Runs for the whole life of the field; on_timer() ignores the ticks while the field lacks the
  // focus.
  start_timer(blink_interval);
}

ControlEdit::~ControlEdit() { stop_timer(); }

void ControlEdit::load() {
  Control::load();
  // On a repeated load the old implementation goes first; until the new one is made below, the
  // calls guarded by m_impl are skipped.
  m_impl.reset();
  m_border_min = get_point(L"BorderMin", Point{});
  m_border_max = get_point(L"BorderMax", m_border_min);
  m_input_mode = get_string(L"InputMode", m_input_mode);
  m_caret_width = 1;

  m_normal = Look(*this, L"Normal", nullptr);
  // Order matters: each look is handed one that must be loaded already, Normal for Highlighted and
  // Disabled, then Disabled for Readonly.
  m_highlighted = Look(*this, L"Highlighted", &m_normal);
  m_disabled = Look(*this, L"Disabled", &m_normal);
  m_readonly = Look(*this, L"Readonly", &m_disabled);
  m_selection_picture = Look(*this, L"Selection", nullptr).picture;
  m_selection_colour = get_color(L"Selection", m_normal.colour);
  // The present value serves as the default, so a mode set earlier survives when the skin does not
  // name one.
  m_read_only = get_int(L"Readonly", m_read_only ? 1 : 0) != 0;

  m_impl = create_edit_impl(*this);
  // The new implementation catches up with the state the field gathered before it existed.
  m_impl->set_bounds(position(), size());
  m_impl->set_input_mode(m_input_mode);
  m_impl->set_read_only(m_read_only);
  m_impl->set_text(m_text);
  m_impl->show(is_visible());
}

// ---- Text -------------------------------------------------------------------------------------

void ControlEdit::set_text(const std::wstring& text) {
  if (text == m_text) return;
  // Selecting the whole text lets replace_selection() swap it, raise the event and leave the caret
  // at the end of the new text.
  m_anchor = 0;
  m_caret = m_text.size();
  const auto life = this->life();
  replace_selection(text);
  if (life.expired()) return;  // the text event's handler destroyed the field
  // Hands over m_text rather than `text`, since the event's handler may have changed the text
  // again.
  if (m_impl) m_impl->set_text(m_text);
}

void ControlEdit::set_selection(std::size_t anchor, std::size_t caret) {
  // Both ends are clamped to the text: 0 and 99 on five characters select 0 to 5. The anchor may
  // lie on either side of the caret.
  m_anchor = std::min(anchor, m_text.size());
  m_caret = std::min(caret, m_text.size());
  if (m_impl) m_impl->set_selection(m_anchor, m_caret);
  invalidate();
}

void ControlEdit::set_input_mode(const std::wstring& mode) {
  if (mode == m_input_mode) return;
  m_input_mode = mode;
  if (m_impl) m_impl->set_input_mode(m_input_mode);
}

void ControlEdit::select_all() { set_selection(0, m_text.size()); }

void ControlEdit::replace_selection(const std::wstring& text) {
  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  const std::wstring before = m_text;
  // With "abcd", 1 to 3 selected and "X" inserted, the text becomes "aXd" and the caret stands at
  // 2. Replacing a part by the same characters moves the caret but raises no event.
  m_text.replace(start, end - start, text);
  m_anchor = m_caret = start + text.size();
  if (m_text != before) {
    invalidate();
    notify_text_changed();  // last: its handler may destroy the field
  }
}

void ControlEdit::delete_selection() {
  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  // Collapsed before the erase, so that both offsets are valid in the shortened text when the
  // handler runs.
  m_anchor = m_caret = start;
  if (end == start) return;
  m_text.erase(start, end - start);
  invalidate();
  notify_text_changed();  // last: its handler may destroy the field
}

void ControlEdit::notify_text_changed() { on_text_changed(this); }

void ControlEdit::click(Point p, bool double_click) { on_click(this, ClickInfo{double_click, p}); }

bool ControlEdit::on_char(const std::wstring& text) {
  if (!is_self_drawn()) return false;
  write_log(L"on_text" + text + L"\n");
  // A read-only field leaves the text to others by returning false; during a drag it is swallowed
  // instead, so that the selection being drawn does not shift.
  if (m_read_only) return false;
  if (m_dragging) return true;
  // An empty text (a cancelled composition) must not wipe what was typed.
  if (text.empty()) return false;
  const auto life = this->life();
  replace_selection(text);
  if (!life.expired()) m_blink = 0;
  return true;
}

// ---- Clipboard --------------------------------------------------------------------------------

void ControlEdit::copy_selection() const {
  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  // The clipboard format is UTF-16, so the text is converted whatever the width of wchar_t. Two
  // octets are added for the terminator: "ab" needs 4 + 2 = 6.
  const std::string octets = platform::text::to_utf16le(std::wstring_view(m_text).substr(start, end - start));
  ClipboardWriter writer(clipboard_unicode_text, octets.size() + 2, true);
  if (!writer.is_valid()) return;
  std::copy(octets.begin(), octets.end(), writer.data());
}

void ControlEdit::paste() {
  // Declared outside the block so that the reader is gone before replace_selection() raises the
  // text event.
  std::wstring text;
  {
    const ClipboardReader reader(clipboard_unicode_text);
    const std::size_t size = reader.size();
    if (!reader.has_data() || size <= 1 || size % 2 != 0) return;
    const auto* data = reinterpret_cast<const char*>(reader.data());
    // Leaves out the last two octets, the terminator: 6 octets yield two UTF-16 units.
    text = platform::text::from_utf16le(std::string_view(data, size - 2));
  }
  // Removes control characters, line breaks and tabs among them, which a single line cannot show:
  // "a", CR, LF, "b" becomes "ab".
  std::erase_if(text, [](wchar_t c) { return static_cast<std::uint32_t>(c) < 32; });
  replace_selection(text);
}

// ---- Keys -------------------------------------------------------------------------------------

void ControlEdit::move_caret(std::size_t target, bool extend) {
  m_caret = std::min(target, m_text.size());
  // Without `extend` the anchor follows and the selection collapses; with it the anchor stays and
  // the selection grows or shrinks.
  if (!extend) m_anchor = m_caret;
  m_blink = 0;
}

bool ControlEdit::on_key_down(KeyCode code) {
  if (!is_self_drawn() || m_dragging) return false;
  const auto life = this->life();  // deleting and cutting raise the text event
  const bool control = is_modifier_down(key::control);
  const bool shift = is_modifier_down(key::shift);
  const std::size_t length = m_text.size();
  const KeyCode letter_c = key::letter_a + 2;
  const KeyCode letter_v = key::letter_a + 21;
  const KeyCode letter_x = key::letter_a + 23;

  // The clipboard shortcuts are tested before the plain keys, so that Shift+Delete cuts instead of
  // reaching the Delete branch below.
  if (control && (code == letter_c || code == key::insert)) {
    run_command(command_copy);
  } else if ((control && code == letter_x) || (shift && code == key::del)) {
    run_command(command_cut);
  } else if ((control && code == letter_v) || (shift && code == key::insert)) {
    run_command(command_paste);
  } else if (code == key::left) {
    // Control goes to the start of a word: in "ab cd" the caret moves from 5 to 3, then over the
    // space to 0.
    std::size_t target = m_caret > 0 ? m_caret - 1 : 0;
    if (control) {
      while (target > 0 && is_space(m_text[target])) --target;
      while (target > 0 && !is_space(m_text[target - 1])) --target;
    }
    move_caret(target, shift);
  } else if (code == key::right) {
    std::size_t target = std::min(m_caret + 1, length);
    if (control) {
      // From the caret itself, so that a caret right after a word goes to the next word's start.
      target = m_caret;
      while (target < length && !is_space(m_text[target])) ++target;
      while (target < length && is_space(m_text[target])) ++target;
    }
    move_caret(target, shift);
  } else if (code == key::backspace ||
             (code == key::escape && is_smartphone() && !m_read_only && (has_selection() || m_caret > 0))) {
    // On a phone the Back key deletes backwards while there is something to delete; then it goes
    // on to the form as Back.
    if (!m_read_only) {
      // Without a selection, the character before the caret is selected and deleted the same way:
      // with the caret at 3 the range is 2 to 3.
      if (has_selection()) {
        delete_selection();
      } else if (m_caret > 0) {
        m_anchor = m_caret - 1;
        delete_selection();
      }
    }
  } else if (code == key::del) {
    // A read-only field changes nothing here but still takes the key, as it does for Backspace.
    if (!m_read_only) {
      if (has_selection()) {
        delete_selection();
      } else if (m_caret < length) {
        m_anchor = m_caret + 1;
        delete_selection();
      }
    }
  } else if (code == key::home) {
    move_caret(0, shift);
  } else if (code == key::end) {
    move_caret(length, shift);
  } else if (code == key::apps) {
    // Opens the menu at the caret, halfway down the text area: with y 10, height 24 and borders of
    // 2, that is 10 + 2 + 20 / 2 = 22.
    const FontRef& font = state_look().font;
    const int x = position().x + m_border_min.x + m_scroll +
                  font.text_extent(std::wstring_view(m_text).substr(0, m_caret)).x;
    const int y = position().y + m_border_min.y + (size().y - m_border_min.y - m_border_max.y) / 2;
    // Repaints before the menu and returns right after it, because the chosen command may destroy
    // the field.
    invalidate();
    open_context_menu(Point{x, y});
    return true;
  } else {
    return false;
  }
  if (!life.expired()) invalidate();
  return true;
}

// ---- Pointer ----------------------------------------------------------------------------------

int ControlEdit::width_of(std::size_t n) const {
  // Entry i holds the width of the first i + 1 characters, so n characters are found at n - 1. The
  // index is clamped because the text may have grown since the last paint.
  if (n == 0 || m_prefix_widths.empty()) return 0;
  return m_prefix_widths[std::min(n, m_prefix_widths.size()) - 1];
}

std::size_t ControlEdit::caret_from_x(Point p) const {
  const int a = p.x - m_scroll - m_border_min.x - position().x;
  if (a < 0) return 0;
  const std::size_t count = std::min(m_text.size(), m_prefix_widths.size());
  // A point belongs to the nearer gap between characters: with two characters 10 wide, 4 gives 0,
  // 5 to 14 give 1 and 15 or more gives 2.
  for (std::size_t i = 0; i < count; ++i)
    if (a < (width_of(i) + width_of(i + 1)) / 2) return i;
  return count;
}

void ControlEdit::on_pointer_down(Point p, bool double_click) {
  m_dragging = true;
  m_caret = m_anchor = caret_from_x(p);
  if (double_click) {
    // A double click takes the word and the spaces after it: in "ab cd" a click at offset 1 moves
    // the caret to 3 and the anchor to 0.
    const std::size_t length = m_text.size();
    while (m_caret < length && !is_space(m_text[m_caret])) ++m_caret;
    while (m_caret < length && is_space(m_text[m_caret])) ++m_caret;
    while (m_anchor > 0 && is_space(m_text[m_anchor - 1])) --m_anchor;
    while (m_anchor > 0 && !is_space(m_text[m_anchor - 1])) --m_anchor;
  }
  m_press_point = p;
  invalidate();
}

void ControlEdit::on_pointer_move(Point p) {
  if (!m_dragging) return;
  m_caret = caret_from_x(p);
  invalidate();
}

void ControlEdit::on_pointer_up(Point p, bool double_click) {
  if (!m_dragging) return;
  m_dragging = false;
  // A release at the press point keeps the caret, or the word selected by a double click would
  // shrink again.
  if (p != m_press_point) m_caret = caret_from_x(p);
  invalidate();
  m_blink = 0;
  click(p, double_click);  // last: its handler may destroy the field
}

bool ControlEdit::hit_test(Point p) const {
  if (!is_self_drawn() || !Control::hit_test(p)) return false;
  // A field without a picture still takes taps on its rectangle, so that tapping into it (an
  // in-place editor, for one) reaches it rather than what lies under it.
  const ImageRef& picture = state_image();
  return picture.empty() || !picture.is_transparent_at(p, position(), size());
}

// Does nothing, since the menu opens on release.
void ControlEdit::on_context_down(Point p, bool double_click) { (void)p, (void)double_click; }

void ControlEdit::on_context_up(Point p, bool double_click) {
  (void)double_click;
  open_context_menu(p);
}

// ---- Context menu -----------------------------------------------------------------------------

void ControlEdit::open_context_menu(Point p) {
  const bool selection = has_selection();
  // An empty text counts as fully selected, which disables Select All.
  const bool everything = m_text.empty() || (selection_start() == 0 && selection_end() == m_text.size());
  struct Entry {
    const wchar_t* command;
    const wchar_t* caption;
    bool enabled;
  };
  const Entry entries[] = {
      {command_cut, L"Cut", selection && !m_read_only},
      {command_copy, L"Copy", selection},
      {command_paste, L"Paste", !m_read_only},
      {command_delete, L"Delete", selection && !m_read_only},
      {command_select_all, L"Select All", !everything},
  };
  MenuItem menu;
  for (const Entry& e : entries) {
    MenuItem item(e.command, translate(e.command, e.caption));
    item.enabled = e.enabled ? 1 : 0;
    item.owner = this;
    // Compares pointers, not characters; this works because the entry holds the same constant.
    if (e.command == command_delete) item.separator_after = 1;
    menu.children.push_back(item);
  }
  const std::wstring chosen = show_popup_menu_at(get_form(), menu, p, nullptr);
  // Comes last, since the command may raise the text event. A result that matches no command does
  // nothing.
  run_command(chosen);
}

void ControlEdit::run_command(const std::wstring& command) {
  if (command == command_cut) {
    // Read-only is tested here as well as in the menu, because the key shortcuts call this
    // directly. Copying precedes deleting, which collapses the selection.
    if (m_read_only) return;
    copy_selection();
    delete_selection();
  } else if (command == command_copy) {
    copy_selection();
  } else if (command == command_paste) {
    if (!m_read_only) paste();
  } else if (command == command_delete) {
    if (!m_read_only) delete_selection();
  } else if (command == command_select_all) {
    select_all();
  }
}

// ---- Focus, visibility, timer -----------------------------------------------------------------

void ControlEdit::on_focus_gained() {
  if (is_enabled() && !m_read_only) show_input_panel(get_form(), true);
  invalidate();
  if (m_impl) m_impl->on_focus_gained();
}

void ControlEdit::on_focus_lost() {
  // Drops the selection and returns the caret to the start, so that the next paint scrolls back to
  // the beginning of the text.
  m_caret = m_anchor = 0;
  if (m_blink != 0) invalidate();
  m_blink = 0;
  show_input_panel(get_form(), false);
  invalidate();
  if (m_impl) m_impl->on_focus_lost();
}

void ControlEdit::on_visible_changed(bool visible, bool visible_again) {
  (void)visible_again;
  if (m_impl) m_impl->show(visible);
}

void ControlEdit::on_timer(std::uintptr_t id) {
  (void)id;
  if (!is_self_drawn() || owner().focused() != this) return;
  const int before = m_blink;
  m_blink = (m_blink + 1) % blink_period;
  const int half = blink_period / 2;
  // Repaints when the caret appears or disappears, not on each tick: with a period of 10, at the
  // steps from 4 to 5 and from 9 to 0.
  if ((before < half) != (m_blink < half)) invalidate();
}

bool ControlEdit::set_bounds(Point position, Point size) {
  if (m_impl) m_impl->set_bounds(position, size);
  return Control::set_bounds(position, size);
}

// ---- Paint ------------------------------------------------------------------------------------

const ImageRef& ControlEdit::state_image() const {
  if (m_read_only) return m_readonly.picture;
  if (is_enabled()) return is_hovered() ? m_highlighted.picture : m_normal.picture;
  return m_disabled.picture;
}

const Look& ControlEdit::state_look() const {
  // Hovering changes the picture alone; font and colour stay those of the normal look, so the
  // measured widths hold.
  if (m_read_only) return m_readonly;
  return is_enabled() ? m_normal : m_disabled;
}

void ControlEdit::fill_prefix_widths() {
  // Glyphs are placed by their advances without kerning, so a prefix is as wide as the sum of its
  // characters; a mark is measured together with the character it belongs to.
  const FontRef& font = state_look().font;
  const std::wstring_view text = m_text;
  m_prefix_widths.assign(text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Steps back from a mark to its base character. If "e" is 8 wide and so is "e" with its mark,
    // both entries are 8, and a following "x" of 7 gives 15. Earlier entries must be filled first.
    std::size_t start = i;
    while (start > 0 && is_combining(text[start])) --start;
    const int base = start == 0 ? 0 : m_prefix_widths[start - 1];
    m_prefix_widths[i] = base + font.text_extent(text.substr(start, i + 1 - start)).x;
  }
}

void ControlEdit::update_scroll(int area_width) {
  const int whole = width_of(m_text.size());
  const int before_caret = width_of(m_caret);
  const int room = area_width - m_caret_width;
  // The offset is zero or negative. With room 99 and a text 150 wide, an offset of -80 would leave
  // a gap at the right, so it becomes -51; a text that fits ends up at 0. The caret rules come
  // last and so decide.
  if (whole + m_scroll < room) m_scroll = room - whole;
  if (m_scroll > 0) m_scroll = 0;
  if (before_caret + m_scroll < 0) m_scroll = -before_caret;
  if (before_caret + m_scroll > room) m_scroll -= before_caret + m_scroll - room;
}

void ControlEdit::paint(Canvas& canvas, Point area_position, Point area_size) {
  if (!is_self_drawn()) return;
  state_image().draw(canvas, position(), size());
  // Must come before update_scroll() and x_of(), which both read these widths.
  fill_prefix_widths();

  const Point origin = position() + m_border_min;
  const int width = size().x - m_border_min.x - m_border_max.x;
  const int height = size().y - m_border_min.y - m_border_max.y;
  update_scroll(width);
  const int left = origin.x;
  const int right = origin.x + width;
  const auto x_of = [&](std::size_t n) { return origin.x + m_scroll + width_of(n); };

  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  const bool caret_shows = !m_dragging && m_blink < blink_period / 2 && has_focus();
  int box_left = x_of(start);
  int box_right = x_of(end);
  // The caret is drawn with the selection picture. Without a selection the box is empty, and
  // widening it by the caret's width makes the caret itself: 40 to 41. With the caret at the left
  // end of a selection, the box gives up that width instead.
  if (caret_shows) {
    if (m_caret == end) box_right += m_caret_width;
    else box_left += m_caret_width;
  }
  box_left = std::max(box_left, left);
  box_right = std::min(box_right, right);
  if (box_right > box_left)
    m_selection_picture.draw(canvas, Point{box_left, origin.y}, Point{box_right - box_left, height});

  // Two halves meeting at the caret: the part before it right-aligned up to the caret, the part
  // after it left-aligned from there; each split where the selection begins or ends.
  const FontRef& font = state_look().font;
  const Color normal = state_look().colour;
  const std::wstring_view text = m_text;
  // The first character decides the colour of a whole part, so no part may cross an edge of the
  // selection.
  const auto colour_of = [&](std::size_t from) { return from >= start && from < end ? m_selection_colour : normal; };
  const auto draw_before = [&](std::size_t from, std::size_t to) {
    if (to <= from) return;
    const int x_end = x_of(to);
    if (x_end <= left) return;
    font.draw_text(canvas, colour_of(from), text.substr(from, to - from), Point{left, origin.y},
                   Point{x_end - left, height}, HAlignment::RIGHT, VAlignment::VCENTER);
  };
  const auto draw_after = [&](std::size_t from, std::size_t to) {
    if (to <= from) return;
    const int x_start = x_of(from);
    if (x_start >= right) return;
    font.draw_text(canvas, colour_of(from), text.substr(from, to - from), Point{x_start, origin.y},
                   Point{right - x_start, height}, HAlignment::LEFT, VAlignment::VCENTER);
  };
  const std::size_t caret = m_caret;
  // With 2 to 5 selected in eight characters and the caret at 5, the parts are 0-2, 2-5, an empty
  // one and 5-8; with the caret at 2 they are 0-2, an empty one, 2-5 and 5-8.
  const std::size_t split_before = caret == end ? start : caret;  // selection edge before the caret
  const std::size_t split_after = caret == start ? end : caret;   // selection edge after the caret
  draw_before(0, split_before);
  draw_before(split_before, caret);
  draw_after(caret, split_after);
  draw_after(split_after, text.size());

  Control::paint(canvas, area_position, area_size);
}

// ---- Registration -----------------------------------------------------------------------------

void register_edit_control() {
  register_skin_control_type(L"Edit", [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<ControlEdit>(owner, name, Control::from_skin);
  });
}

}  // namespace skinner
