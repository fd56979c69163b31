// The platform menu bars of a form, drawn by the window system's bottom bar. On a Pocket PC
// (MenuManagerImplPocket) the bar is either two soft keys (systems above major version 4) or a
// command-bar toolbar with one button per menu contributor, optionally with a picture of the
// program's toolbar strip and a drop-down menu. On a Smartphone (MenuManagerImplSmartphone) it is
// the two-soft-key bar, whose menus open as pop-up menus above the keys, and the Back key becomes
// the framework's Escape key except while a text field of the window system has the focus.
//
// Decisions kept here:
// - A bar is marked for rebuilding until it has been built and rebuilt: a form whose window was
//   hidden at the first rebuild, or whose bar could not be made, gets its menu at a later one.
// - A Pocket PC manager takes one id from its style's pool for as long as it lives, however often
//   making its bar fails.
// - The toolbar strips are pictures of the program folder, "%app_path%/menubar/toolbar16.bmp"
//   (three 16 x 16 pictures side by side) and "toolbar32.bmp" (the same at 32 x 32, used at
//   192 dpi), read through the picture cache like skin pictures (PNG data under the skin pictures'
//   extension).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "ui/FormWindow.h"
#include "ui/PopupMenu.h"

namespace skinner {

// Command ids of the Smartphone bar's keys.
inline constexpr std::uint32_t smartphone_left_key = 18201;
inline constexpr std::uint32_t smartphone_right_key = 18200;
// Command ids below this are reserved on the Pocket PC bar; the left soft key or first toolbar
// button gets this one.
inline constexpr std::uint32_t first_bar_command = 100;

class MenuManagerImplPocket : public MenuManagerImpl {
 public:
  explicit MenuManagerImplPocket(bool soft_keys);
  ~MenuManagerImplPocket() override;

  void update(Form& form) override;
  void invalidate() override { m_dirty = true; }
  void on_command(Form& form, WParam wparam, LParam lparam) override;
  void on_init_menu_popup(Form& form, WParam wparam, LParam lparam) override;
  void on_hotkey(Form&, WParam, LParam) override {}

  platform::window::BarHandle bar() const { return m_bar; }
  std::size_t command_count() const { return m_names.size(); }
  std::size_t built_count() const { return m_built_count; }
  int resource_id() const { return m_resource_id; }

 private:
  void build(Form& form);
  void clear_buttons();
  void add_button(const MenuItem& node, bool dropdown, bool last, int& counter);
  void resize_command_tables(std::size_t count);

  platform::window::BarHandle m_bar;
  CommandNames m_names;
  CommandTargets m_targets;
  std::size_t m_built_count = 0;
  int m_first_image = -1;
  int m_image_count = 0;
  bool m_soft_keys;
  bool m_dirty = false;
  int m_resource_id = 0;
  std::vector<platform::window::MenuHandle> m_dropdowns;
};

class MenuManagerImplSmartphone : public MenuManagerImpl {
 public:
  MenuManagerImplSmartphone() = default;
  ~MenuManagerImplSmartphone() override;

  void update(Form& form) override;
  void invalidate() override { m_dirty = true; }
  void on_command(Form& form, WParam wparam, LParam lparam) override;
  void on_init_menu_popup(Form&, WParam, LParam) override {}
  void on_hotkey(Form& form, WParam wparam, LParam lparam) override;

  platform::window::BarHandle bar() const { return m_bar; }

 private:
  void build(Form& form);

  platform::window::BarHandle m_bar;
  bool m_dirty = false;
};

// Makes form windows get these managers (the device decides which).
void install_menu_managers();

}  // namespace skinner
