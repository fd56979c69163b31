// The device-dependent behaviours of skinned buttons, chosen from the button's skin "Action" and
// the kind of device whenever the button loads. This is how one skin serves both kinds: a CAPTION
// button becomes the window's title, an OK button the top bar's done button or the left soft key,
// a CANCEL button an entry of the right soft key's menu, a CLOSE button closes the form, frame
// pieces vanish on a Smartphone, and a plain focusable button on a Smartphone becomes an entry of
// the soft-key menu.
//
// Decisions kept here:
// - A button that is a menu entry marks the menu for rebuilding when its text changes, so the soft
//   key shows the new text.
#pragma once

#include <memory>
#include <string>

#include "ui/Menu.h"
#include "ui/Subclass.h"
#include "ui/widgets/Button.h"

namespace skinner {

// The window's text follows the button's text.
class ControlButtonImplCaptionPocket : public ControlButtonImpl {
 public:
  ControlButtonImplCaptionPocket(ControlButton& button, bool shown, bool focusable);
  void on_text_changed() override;
};

// The same, then the shell's title is asked to redraw.
class ControlButtonImplCaptionSmartphone : public ControlButtonImplCaptionPocket {
 public:
  ControlButtonImplCaptionSmartphone(ControlButton& button, bool shown, bool focusable);
  void on_text_changed() override;

 private:
  static void redraw_title();
};

// A click asks the form's window to close.
class ControlButtonImplClosePocket : public ControlButtonImpl {
 public:
  using ControlButtonImpl::ControlButtonImpl;
  void on_clicked(const ClickInfo& info) override;
};

// Shows the top bar's done button while it lives; the done button clicks the button.
class DoneButtonHook : public ControlSubclass {
 public:
  explicit DoneButtonHook(ControlButton& button);
  ~DoneButtonHook() override;
  LResult on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled) override;

 private:
  ControlButton* m_button;
};

class ControlButtonImplOKPocket : public ControlButtonImpl {
 public:
  ControlButtonImplOKPocket(ControlButton& button, bool shown, bool focusable)
      : ControlButtonImpl(button, shown, focusable), m_hook(button) {}

 private:
  DoneButtonHook m_hook;
};

// The button as an entry of its form's menu, placed by `placement`, after every menu control of an
// ordinary priority.
class ButtonMenuEntry : public ControlButtonImpl, public MenuManager::Item {
 public:
  ButtonMenuEntry(ControlButton& button, bool shown, bool focusable, std::wstring placement);
  ~ButtonMenuEntry() override;

  MenuItem describe() const override;
  bool is_submenu() const override { return false; }
  std::wstring placement() const override { return m_placement; }
  std::int32_t priority() const override;

  void on_visible_changed(bool visible) override;
  void on_text_changed() override;
  bool in_menu() const { return m_membership.member(); }

 private:
  void join_menu(bool join);
  std::wstring m_placement;
  MenuMembership m_membership{*this};
};

class ControlButtonImplMenu5Pocket : public ButtonMenuEntry {
 public:
  using ButtonMenuEntry::ButtonMenuEntry;
};

class ControlButtonImplMenu5PocketOK : public ControlButtonImplMenu5Pocket {
 public:
  ControlButtonImplMenu5PocketOK(ControlButton& button, bool shown, bool focusable);

 private:
  DoneButtonHook m_hook;
};

class ControlButtonImplMenuSmartphone : public ButtonMenuEntry {
 public:
  using ButtonMenuEntry::ButtonMenuEntry;
};

class ControlButtonCloseSmartphone : public ControlButtonImplMenuSmartphone {
 public:
  ControlButtonCloseSmartphone(ControlButton& button, bool shown, bool focusable)
      : ControlButtonImplMenuSmartphone(button, shown, focusable, L"") {}
  void on_clicked(const ClickInfo& info) override;
};

// Offset of a button entry's priority over its "ZOrder".
inline constexpr std::int32_t button_entry_priority = 1000000;

// The behaviour for the button's action on this device; none for BUTTON_SYSMENU.
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButton& button);

}  // namespace skinner
