// The skinned push button: four looks (normal, pressed, highlighted, disabled), each a picture, a
// font and a text colour read from one skin key, with its text laid inside two borders. It clicks
// on a tap released over it, on the Enter key, or on a command bearing its name. What it does
// beyond raising on_click (closing the form, acting as a soft key or as the window's caption)
// belongs to a behaviour object chosen from its skin "Action" and the device (ButtonImpl.h).
//
// Decisions kept here:
// - A disabled button clicks by no path: not by pointer, not by Enter, not by a command of its
//   name (which is also how soft keys, menus and the done button click it). Visibility is not
//   required, since soft-key and done-button behaviours click buttons that are not shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/Control.h"
#include "ui/NameTable.h"
#include "ui/widgets/Look.h"

namespace skinner {

enum ButtonAction : std::int32_t {
  NOTHING = 0,
  CAPTION = 1,
  BORDER_LEFT = 2,
  BORDER_RIGHT = 3,
  BORDER_BOTTOM = 4,
  BORDER_TOP = 5,
  CORNER_BOTTOM_LEFT = 6,
  CORNER_BOTTOM_RIGHT = 7,
  CORNER_TOP_LEFT = 8,
  CORNER_TOP_RIGHT = 9,
  BUTTON_CLOSE = 10,
  BUTTON_MINIMIZE = 11,
  BUTTON_MAXIMIZE = 12,
  BUTTON_SYSMENU = 13,
  BUTTON_OK = 14,
  BUTTON_CANCEL = 15,
};

extern const NameEntry button_action_names[];

class ControlButton;

// What a button does that depends on the device. The base does nothing.
class ControlButtonImpl {
 public:
  ControlButtonImpl(ControlButton& button, bool shown, bool focusable)
      : m_button(&button), m_shown(shown), m_focusable(focusable) {}
  virtual ~ControlButtonImpl() = default;
  ControlButtonImpl(const ControlButtonImpl&) = delete;
  ControlButtonImpl& operator=(const ControlButtonImpl&) = delete;

  virtual void on_text_changed() {}
  virtual void on_visible_changed(bool visible) { (void)visible; }
  virtual void on_clicked(const ClickInfo& info) { (void)info; }
  virtual void on_pointer_down(Point p, bool double_click) { (void)p, (void)double_click; }
  virtual void on_pointer_move(Point p) { (void)p; }
  virtual void on_pointer_up(Point p, bool double_click) { (void)p, (void)double_click; }

  ControlButton& button() const { return *m_button; }
  bool shown() const { return m_shown; }
  bool focusable() const { return m_focusable; }

 private:
  ControlButton* m_button;
  bool m_shown;
  bool m_focusable;
};

class ControlButton : public Control {
 public:
  ControlButton(Container& owner, const std::wstring& name, Kind kind);
  ~ControlButton() override;

  // A command of the button's own name clicks it as the Enter key does; others are not passed on.
  void on_command(const std::wstring& command) override;
  bool want_focus() const override;
  void on_focus_lost() override;
  void on_visible_changed(bool visible, bool visible_again) override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point p) const override;
  void on_pointer_move(Point p) override;
  void on_pointer_down(Point p, bool double_click) override;
  void on_pointer_up(Point p, bool double_click) override;
  bool on_key_down(KeyCode key) override;
  bool on_key_up(KeyCode key) override;
  Point preferred_size() const override;
  void load() override;

  void set_text(const std::wstring& text);
  // Tells the behaviour, then raises on_click.
  virtual void click(const ClickInfo& info);
  // Clicks at the button's centre, when it is enabled.
  void click_at_centre();
  const ButtonLooks& get_looks() const { return m_looks; }
  // The look painted now: Disabled, Pressed, Highlighted or Normal.
  const Look& current_look() const;

  const std::wstring& text() const { return m_text; }
  ButtonAction action() const { return m_action; }
  ControlButtonImpl* behaviour() const { return m_impl.get(); }
  HAlignment horizontal_alignment() const { return m_halign; }
  VAlignment vertical_alignment() const { return m_valign; }
  Point border_min() const { return m_border_min; }
  Point border_max() const { return m_border_max; }
  bool pressed_by_pointer() const { return m_pressed_by_pointer; }
  bool pressed_by_key() const { return m_pressed_by_key; }

 protected:
  // Reads the looks of the button; the multistate button reads its state's.
  virtual void load_looks() { m_looks = ButtonLooks(*this, L""); }
  ButtonLooks m_looks;

 private:
  bool shown() const { return m_impl && m_impl->shown(); }

  std::unique_ptr<ControlButtonImpl> m_impl;
  Point m_border_min;
  Point m_border_max;
  ButtonAction m_action = NOTHING;
  HAlignment m_halign = HAlignment::CENTER;
  VAlignment m_valign = VAlignment::VCENTER;
  bool m_pressed_by_pointer = false;
  bool m_pressed_by_key = false;
  std::wstring m_text;
};

// The skin types "Button" and "ButtonSystem" make ControlButtons.
void register_button_controls();

}  // namespace skinner
