// The single-line text field. It draws itself: a skinned background per state, the text measured
// character by character, caret and selection, pointer selection with word selection on a
// double-tap, keyboard editing with word moves, clipboard cut, copy and paste, and a tap-and-hold
// context menu. Input, drawing, blinking and hit tests go through a back end object chosen at
// every load; the window system has no native child edit windows, so both device kinds use the
// self-drawn back end. Skins list it with the type name "Edit".
//
// Decisions kept here:
// - Caret and anchor stay within 0..length after every operation, whatever set_selection is given.
// - An empty typed text (a cancelled composition) changes nothing and answers false.
// - set_text replaces the whole text and raises on_text_changed when the text changed.
// - On a Smartphone, whose keypad has no Backspace, the Back key deletes backwards like Backspace
//   while the field is editable and there is something before the caret or selected; otherwise it
//   is left to the form.
// - A field is hit where its state's picture is opaque, or anywhere on its rectangle when it has no
//   picture.
// - Control with Right goes from the caret itself to the start of the next word, so that from the
//   end of a word it does not skip the word after it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/SkinImage.h"
#include "ui/widgets/Look.h"

namespace skinner {

class ControlEdit;

// The back end of an edit control: told of every change of the control's state. The base class is
// the self-drawn back end, and its operations do nothing: the control itself draws and edits.
class ControlEditImpl {
 public:
  ControlEditImpl() = default;
  ControlEditImpl(const ControlEditImpl&) = delete;
  ControlEditImpl& operator=(const ControlEditImpl&) = delete;
  virtual ~ControlEditImpl() = default;

  virtual void set_input_mode(const std::wstring& mode) { (void)mode; }
  virtual void set_text(const std::wstring& text) { (void)text; }
  virtual void set_selection(std::size_t anchor, std::size_t caret) { (void)anchor, (void)caret; }
  virtual void set_read_only(bool flag) { (void)flag; }
  virtual void show(bool flag) { (void)flag; }
  virtual void on_focus_gained() {}
  virtual void on_focus_lost() {}
  virtual void set_bounds(Point position, Point size) { (void)position, (void)size; }

  // True when the control does its own input, drawing, blinking and hit tests.
  bool self_drawn() const { return m_self_drawn; }

 protected:
  explicit ControlEditImpl(bool self_drawn) : m_self_drawn(self_drawn) {}

 private:
  bool m_self_drawn = true;
};

// The back end for `control` on this device: the self-drawn one on both device kinds.
std::unique_ptr<ControlEditImpl> create_edit_impl(ControlEdit& control);

class ControlEdit : public Control {
 public:
  // Blink ticks per caret cycle; the caret shows during the first half.
  static constexpr int blink_period = 10;
  // Seconds between blink ticks.
  static constexpr double blink_interval = 0.05;

  ControlEdit(Container& owner, const std::wstring& name, Kind kind);
  ~ControlEdit() override;

  void on_focus_gained() override;
  void on_focus_lost() override;
  void on_visible_changed(bool visible, bool visible_again) override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point p) const override;
  void on_pointer_move(Point p) override;
  void on_pointer_down(Point p, bool double_click) override;
  void on_pointer_up(Point p, bool double_click) override;
  void on_context_down(Point p, bool double_click) override;
  void on_context_up(Point p, bool double_click) override;
  // Typed text from the container's character routing (one character or a composed text).
  bool on_char(const std::wstring& text) override;
  bool on_key_down(KeyCode key) override;
  void on_timer(std::uintptr_t id) override;
  bool set_bounds(Point position, Point size) override;
  void load() override;

  // Raises on_text_changed with the edit as sender.
  virtual void notify_text_changed();
  // Raises on_click with the edit as sender.
  virtual void click(Point p, bool double_click);

  std::wstring get_text() const { return m_text; }
  // Nothing when equal to the present text; otherwise the text is replaced, caret and anchor go to
  // its end and on_text_changed is raised.
  void set_text(const std::wstring& text);
  // Both are limited to 0..length; tells the back end and repaints.
  void set_selection(std::size_t anchor, std::size_t caret);
  // When different, stores it and tells the back end ("TextDefault", "Numbers").
  void set_input_mode(const std::wstring& mode);
  const std::wstring& input_mode() const { return m_input_mode; }

  std::size_t anchor() const { return m_anchor; }
  std::size_t caret() const { return m_caret; }
  bool has_selection() const { return m_anchor != m_caret; }
  bool read_only() const { return m_read_only; }
  int scroll() const { return m_scroll; }
  int blink() const { return m_blink; }
  bool dragging() const { return m_dragging; }
  Point border_min() const { return m_border_min; }
  Point border_max() const { return m_border_max; }
  const ControlEditImpl* back_end() const { return m_impl.get(); }

  // Editing steps, also used by the context menu.
  void delete_selection();
  void replace_selection(const std::wstring& text);
  void copy_selection() const;
  void paste();
  void select_all();
  // The character boundary nearest to the pointer at `p`, by the prefix widths of the last paint.
  std::size_t caret_from_x(Point p) const;

  // Captions of the context menu entries.
  static constexpr const wchar_t* command_cut = L"menuCut";
  static constexpr const wchar_t* command_copy = L"menuCopy";
  static constexpr const wchar_t* command_paste = L"menuPaste";
  static constexpr const wchar_t* command_delete = L"menuDelete";
  static constexpr const wchar_t* command_select_all = L"menuSelectAll";

 private:
  bool is_self_drawn() const { return m_impl == nullptr || m_impl->self_drawn(); }
  std::size_t selection_start() const { return std::min(m_anchor, m_caret); }
  std::size_t selection_end() const { return std::max(m_anchor, m_caret); }
  // Picture of the present state, and its font and colour.
  const ImageRef& state_image() const;
  const Look& state_look() const;
  // Width of the first n characters in the state's font.
  int width_of(std::size_t n) const;
  void fill_prefix_widths();
  void update_scroll(int area_width);
  void move_caret(std::size_t target, bool extend);
  void open_context_menu(Point p);
  // A context menu command (also the clipboard keys): cut, copy, paste, delete, select all.
  void run_command(const std::wstring& command);

  std::unique_ptr<ControlEditImpl> m_impl;
  // Of the highlighted look only the picture is used.
  Look m_normal;
  Look m_highlighted;
  Look m_disabled;
  Look m_readonly;
  // Drawn under selected text and as the caret.
  ImageRef m_selection_picture;
  Color m_selection_colour;
  Point m_press_point;
  std::wstring m_input_mode;
  std::wstring m_text;
  std::size_t m_anchor = 0;
  std::size_t m_caret = 0;
  int m_blink = 0;
  int m_caret_width = 1;
  Point m_border_min;
  Point m_border_max;
  bool m_dragging = false;
  bool m_read_only = false;
  int m_scroll = 0;
  std::vector<int> m_prefix_widths;
};

// The skin type "Edit" makes ControlEdits.
void register_edit_control();

}  // namespace skinner
