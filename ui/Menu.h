// Menus described once, whatever the device: a tree of MenuItem nodes, and each form's
// MenuManager, the list of contributors (menu controls, buttons acting as soft keys, tabs) that
// each describe one entry or one sub-menu, sorted by priority. The platform parts turn the list
// into a command-bar toolbar, two soft keys or a pop-up menu (MenuBars.h, PopupMenu.h).
//
// Decisions kept here:
// - Contributors are kept in ascending priority, ties in their order of addition, and the order is
//   worked out again whenever the list is read, so a priority that changed after the contributor
//   joined (a "ZOrder" read by a later load) is honoured.
// - A menu control joins its form's list once however often it is told it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace skinner {

class Form;
class MenuItem;

// The ordered children of a menu node; an index outside them is a broken invariant.
class VBCollection {
 public:
  MenuItem& operator[](std::ptrdiff_t pos);
  const MenuItem& operator[](std::ptrdiff_t pos) const;
  // Defined below MenuItem: their bodies need the element type complete.
  std::size_t size() const;
  bool empty() const;
  void push_back(const MenuItem& item);
  void clear();
  MenuItem& back();
  std::vector<MenuItem>::iterator begin();
  std::vector<MenuItem>::iterator end();
  std::vector<MenuItem>::const_iterator begin() const;
  std::vector<MenuItem>::const_iterator end() const;

 private:
  std::vector<MenuItem> m_items;
};

// One menu node: an entry, or a sub-menu when it has children.
class MenuItem {
 public:
  MenuItem() = default;
  MenuItem(const std::wstring& command_name, const std::wstring& caption_text)
      : command(command_name), caption(caption_text) {}

  // Sets separator_after of the last child, when there is one.
  void separate_last();
  // Gives `listener` to every node of the tree (this one included) that has no owner.
  void set_missing_owner(Listener* listener);

  VBCollection children;
  std::wstring command;       // sent to the owner when the entry is chosen
  Listener* owner = nullptr;  // receives the command and fills the sub-menu
  std::wstring caption;       // '&' marks a mnemonic
  std::wstring shortcut;      // shown after a tab in pop-up menus
  std::uint8_t enabled = 1;
  std::uint8_t separator_after = 0;
  std::uint8_t check_mark = 0;
  std::int32_t position = -1;  // picture of the toolbar strip, -1 none
};

inline std::size_t VBCollection::size() const { return m_items.size(); }
inline bool VBCollection::empty() const { return m_items.empty(); }
inline void VBCollection::clear() { m_items.clear(); }
inline MenuItem& VBCollection::back() { return (*this)[static_cast<std::ptrdiff_t>(m_items.size()) - 1]; }
inline std::vector<MenuItem>::iterator VBCollection::begin() { return m_items.begin(); }
inline std::vector<MenuItem>::iterator VBCollection::end() { return m_items.end(); }
inline std::vector<MenuItem>::const_iterator VBCollection::begin() const { return m_items.begin(); }
inline std::vector<MenuItem>::const_iterator VBCollection::end() const { return m_items.end(); }

// Where a contributor's entry goes.
inline constexpr const wchar_t* placement_ok = L"#smartphone_ok#";      // the left soft key
inline constexpr const wchar_t* placement_menu = L"#smartphone_menu#";  // merged into the right key's menu
inline constexpr const wchar_t* placement_tab = L"#smartphone_tab#";    // merged, between separators

class MenuManager {
 public:
  class Item {
   public:
    virtual ~Item() = default;
    virtual MenuItem describe() const = 0;
    virtual bool is_submenu() const = 0;
    virtual std::wstring placement() const = 0;
    // Lower comes first.
    virtual std::int32_t priority() const = 0;
  };

  explicit MenuManager(Form& form) : m_form(&form) {}

  void add_item(Item* item);
  // Removes every occurrence.
  void remove_item(Item* item);
  // Marks the form's bar for rebuilding.
  void update();
  // The contributors in priority order (ties in order of addition).
  std::vector<Item*> items() const;

  // Adds the entries of `item` to `node`: one entry, or a sub-menu filled by its owner, kept as one
  // entry when `keep_submenus`, else merged into `node`.
  void add_item_entries(Item& item, MenuItem& node, bool keep_submenus) const;
  // Lets the contributor whose entry has the node's command fill the node.
  void fill_popup(MenuItem& node) const;
  void left_soft_key(MenuItem& node) const;
  void right_soft_key(MenuItem& node) const;

 private:
  struct Entry {
    Item* item;
    std::uint64_t sequence;
  };
  Form* m_form;
  std::vector<Entry> m_items;
  std::uint64_t m_next_sequence = 0;
};

// Whether one contributor is in its form's list: it joins once however often it is told it is
// shown, and leaves once.
class MenuMembership {
 public:
  explicit MenuMembership(MenuManager::Item& item) : m_item(&item) {}
  void set(MenuManager& manager, bool member);
  bool member() const { return m_member; }

 private:
  MenuManager::Item* m_item;
  bool m_member = false;
};

// The marker that a form wants a menu bar: invisible, never focused or hit, paints nothing.
class ControlMenuMain : public Control {
 public:
  explicit ControlMenuMain(Container& owner, const std::wstring& name = L"MenuMain");
  ~ControlMenuMain() override;

  bool want_focus() const override { return false; }
  void paint(Canvas&, Point, Point) override {}
  bool hit_test(Point) const override { return false; }
};

// An invisible menu control that contributes one entry; its skin name must be listed by the
// container's skin form. Its priority is its "ZOrder".
class MenuMainButton : public Control, public MenuManager::Item {
 public:
  MenuMainButton(Container& owner, const std::wstring& name, const std::wstring& caption, std::int32_t priority,
                 const std::wstring& placement);
  ~MenuMainButton() override;

  MenuItem describe() const override;
  bool is_submenu() const override { return false; }
  std::wstring placement() const override { return m_placement.empty() ? name() : m_placement; }
  std::int32_t priority() const override { return z_order(); }

  void on_visible_changed(bool visible, bool visible_again) override;
  void on_enabled_changed(bool enabled, bool enabled_again) override;
  void set_z_order(std::int32_t z) override;
  bool want_focus() const override { return false; }
  void paint(Canvas&, Point, Point) override {}
  bool hit_test(Point) const override { return false; }
  void load() override;

  void set_caption(const std::wstring& caption);
  void set_position(std::int32_t index);
  void set_separator_after(bool flag);
  void set_check_mark(bool flag);
  const std::wstring& caption() const { return m_caption; }

 private:
  void join_menu(bool join);

  std::wstring m_caption;
  std::uint8_t m_separator_after = 0;
  std::uint8_t m_check_mark = 0;
  std::int32_t m_position = -1;
  std::wstring m_placement;
  MenuMembership m_membership{*this};
};

// The same, but a sub-menu that its owner fills through on_menu_popup before it opens.
class MenuMainSubMenu : public MenuMainButton {
 public:
  using MenuMainButton::MenuMainButton;
  bool is_submenu() const override { return true; }
};

}  // namespace skinner
