// The menu model: menu nodes, the form's list of contributors, the composition of the two soft
// keys, and the invisible menu controls.
#include "ui/Menu.h"

#include <algorithm>

#include "base/Log.h"
#include "ui/Form.h"
#include "ui/Properties.h"

namespace skinner {

// Composes the menu trees of a form's soft keys from the contributors listed in its MenuManager.
// Contributors join and leave through MenuMembership; joining, leaving and changes to a menu
// control's entry call update(), which passes the request on to the form. The trees are built on
// demand: the soft-key methods and fill_popup read the sorted list, ask contributors to describe
// themselves afresh and let owners fill sub-menus through on_menu_popup. The list holds bare
// pointers, so a contributor must leave it before it is destroyed.
MenuItem& VBCollection::operator[](std::ptrdiff_t pos) {
  if (pos < 0 || pos >= static_cast<std::ptrdiff_t>(m_items.size()))
    gluck(L"VBCollection::operator[]", L"pos is invalid");
  return m_items[static_cast<std::size_t>(pos)];
}

const MenuItem& VBCollection::operator[](std::ptrdiff_t pos) const {
  if (pos < 0 || pos >= static_cast<std::ptrdiff_t>(m_items.size()))
    gluck(L"VBCollection::operator[]", L"pos is invalid");
  return m_items[static_cast<std::size_t>(pos)];
}

void VBCollection::push_back(const MenuItem& item) { m_items.push_back(item); }

void MenuItem::separate_last() {
  if (!children.empty()) children.back().separator_after = 1;
}

void MenuItem::set_missing_owner(Listener* listener) {
  if (!owner) owner = listener;
  for (MenuItem& child : children) child.set_missing_owner(listener);
}

// ---- MenuManager ---------------------------------------------------------------------------

void MenuManager::add_item(Item* item) {
  m_items.push_back(Entry{item, m_next_sequence++});
  update();
}

void MenuManager::remove_item(Item* item) {
  std::erase_if(m_items, [item](const Entry& e) { return e.item == item; });
  update();
}

void MenuManager::update() { m_form->update_menu(); }

std::vector<MenuManager::Item*> MenuManager::items() const {
  std::vector<Entry> sorted = m_items;
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    const std::int32_t pa = a.item->priority(), pb = b.item->priority();
    // std::sort is not stable, so the sequence number settles ties: priorities 5, 3, 5 added in
    // that order come out as the second, first, third.
    return pa != pb ? pa < pb : a.sequence < b.sequence;
  });
  std::vector<Item*> out;
  out.reserve(sorted.size());
  for (const Entry& e : sorted) out.push_back(e.item);
  return out;
}

void MenuManager::add_item_entries(Item& item, MenuItem& node, bool keep_submenus) const {
  MenuItem entry = item.describe();
  if (!item.is_submenu()) {
    node.children.push_back(entry);
  } else {
    // The owner fills this local copy, so the pointer it receives is good only for the call. It
    // has to run before the children are read below.
    if (entry.owner) entry.owner->on_menu_popup(&entry, 0);
    if (keep_submenus) {
      node.children.push_back(entry);
    } else {
      for (const MenuItem& child : entry.children) node.children.push_back(child);
      // The first merged sub-menu with a caption names the node; later ones leave it alone.
      if (node.caption.empty()) node.caption = entry.caption;
    }
  }
  // Done after each contributor, so that the nodes it just added get its owner and not the next
  // one's. The node itself keeps the first owner it is given.
  node.set_missing_owner(entry.owner);
}

void MenuManager::fill_popup(MenuItem& node) const {
  for (Item* item : items()) {
    const MenuItem description = item->describe();
    // There is no early exit: contributors sharing a command all fill the same node, in priority
    // order.
    if (description.command != node.command) continue;
    if (description.owner) description.owner->on_menu_popup(&node, 0);
    node.set_missing_owner(description.owner);
  }
}

namespace {

// No children: the node stays; one: the node becomes it (the key acts directly); several: an empty
// caption becomes the key's default text.
void collapse(MenuItem& node, const Form& form, const wchar_t* caption_key, const wchar_t* caption_default) {
  if (node.children.empty()) return;
  if (node.children.size() == 1) {
    // The copy is needed because the child lives inside node.children, which the assignment
    // replaces.
    const MenuItem only = node.children[0];
    node = only;
    return;
  }
  if (node.caption.empty()) node.caption = form.properties().translate(caption_key, caption_default);
}

}  // namespace

void MenuManager::left_soft_key(MenuItem& node) const {
  for (Item* item : items())
    if (item->placement() == placement_ok) add_item_entries(*item, node, false);
  collapse(node, *m_form, L"menuSoftButtonOk", L"Action");
}

void MenuManager::right_soft_key(MenuItem& node) const {
  // One snapshot serves all three passes, so its pointers must stay valid while the on_menu_popup
  // handlers run.
  const std::vector<Item*> sorted = items();
  for (Item* item : sorted) {
    const std::wstring p = item->placement();
    // Any other placement lands here, including the control's own name that an empty placement
    // stands for; its sub-menu stays a single entry.
    if (p != placement_ok && p != placement_menu && p != placement_tab) add_item_entries(*item, node, true);
  }
  for (Item* item : sorted)
    if (item->placement() == placement_menu) add_item_entries(*item, node, false);
  for (Item* item : sorted) {
    if (item->placement() != placement_tab) continue;
    // Marks the entry before the tab's group, and the call below marks the group's last one. Being
    // a flag, it gives two neighbouring tabs one separator between them, not two.
    node.separate_last();
    add_item_entries(*item, node, false);
    node.separate_last();
  }
  collapse(node, *m_form, L"menuSoftButtonMenu", L"Menu");
}

void MenuMembership::set(MenuManager& manager, bool member) {
  // add_item does not look for duplicates, so this check is what keeps a contributor from being
  // listed twice.
  if (member == m_member) return;
  m_member = member;
  if (member)
    manager.add_item(m_item);
  else
    manager.remove_item(m_item);
}

// ---- Menu controls -------------------------------------------------------------------------

ControlMenuMain::ControlMenuMain(Container& owner, const std::wstring& name) : Control(owner, name, from_skin) {
  owner.form().register_menu_main(*this);
}

ControlMenuMain::~ControlMenuMain() { owner().form().unregister_menu_main(*this); }

MenuMainButton::MenuMainButton(Container& owner, const std::wstring& name, const std::wstring& caption,
                               std::int32_t priority, const std::wstring& placement)
    : Control(owner, name, from_skin), m_caption(caption), m_placement(placement) {
  // The qualified call only stores the priority; the button is not in the list yet, so there is
  // nothing to update.
  Control::set_z_order(priority);
  set_want_focus(false);
  join_menu(true);
}

MenuMainButton::~MenuMainButton() { join_menu(false); }

void MenuMainButton::join_menu(bool join) { m_membership.set(owner().form().menu_manager(), join); }

MenuItem MenuMainButton::describe() const {
  MenuItem node(name(), m_caption);
  // The button is its own owner: a chosen command enters the listener chain here and travels up to
  // the form.
  node.owner = const_cast<MenuMainButton*>(this);
  node.enabled = is_enabled() ? 1 : 0;
  node.separator_after = m_separator_after;
  node.check_mark = m_check_mark;
  node.position = m_position;
  return node;
}

// Showing a button again gives it a new sequence number: of two with equal priority, the one
// hidden and shown again moves behind the other.
void MenuMainButton::on_visible_changed(bool visible, bool) { join_menu(visible); }

void MenuMainButton::on_enabled_changed(bool, bool) { owner().form().menu_manager().update(); }

void MenuMainButton::set_z_order(std::int32_t z) {
  // Compared before the base class stores the new value, since afterwards the two would always be
  // equal.
  const bool changed = z != z_order();
  Control::set_z_order(z);
  if (changed && m_membership.member()) owner().form().menu_manager().update();
}

void MenuMainButton::load() {
  Control::load();
  // The control's name is the lookup key and the present caption goes along with it; an empty
  // caption stays empty.
  if (!m_caption.empty()) m_caption = translate(name(), m_caption);
  owner().form().menu_manager().update();
}

void MenuMainButton::set_caption(const std::wstring& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  owner().form().menu_manager().update();
}

void MenuMainButton::set_position(std::int32_t index) {
  if (index == m_position) return;
  m_position = index;
  owner().form().menu_manager().update();
}

void MenuMainButton::set_separator_after(bool flag) {
  if (flag == (m_separator_after != 0)) return;
  m_separator_after = flag ? 1 : 0;
  owner().form().menu_manager().update();
}

void MenuMainButton::set_check_mark(bool flag) {
  if (flag == (m_check_mark != 0)) return;
  m_check_mark = flag ? 1 : 0;
  owner().form().menu_manager().update();
}

}  // namespace skinner
