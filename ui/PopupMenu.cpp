// Pop-up menus: building window-system menus from menu nodes and tracking them.
#include "ui/PopupMenu.h"

#include "ui/Form.h"

namespace skinner {

namespace pw = platform::window;

namespace {

// Takes one flag for each axis; a value that is neither centre nor the far side falls to left or
// top.
std::uint32_t alignment_flags(HAlignment horizontal, VAlignment vertical) {
  const std::uint32_t h = horizontal == HAlignment::CENTER  ? pw::TPM_CENTERALIGN
                          : horizontal == HAlignment::RIGHT ? pw::TPM_RIGHTALIGN
                                                            : pw::TPM_LEFTALIGN;
  const std::uint32_t v = vertical == VAlignment::VCENTER  ? pw::TPM_VCENTERALIGN
                          : vertical == VAlignment::BOTTOM ? pw::TPM_BOTTOMALIGN
                                                           : pw::TPM_TOPALIGN;
  return h | v;
}

}  // namespace

void append_menu_entry(const MenuItem& entry, pw::MenuHandle menu, CommandNames& names, CommandTargets* targets,
                       bool last) {
  std::uint32_t flags = 0;
  if (!entry.enabled) flags |= pw::MF_GRAYED;
  if (entry.check_mark) flags |= pw::MF_CHECKED;
  std::wstring text = entry.caption;
  if (!entry.shortcut.empty()) text += L"\t" + entry.shortcut;
  if (entry.children.empty()) {
    // The id is the table size before the push, so it is the index of the entry stored next. Names
    // and targets must grow together, or a chosen id would lead to another entry's listener.
    const std::uintptr_t id = names.size();
    names.push_back(entry.command);
    if (targets) targets->push_back(entry.owner);
    pw::append_menu(menu, flags | pw::MF_STRING, id, text);
  } else {
    const pw::MenuHandle sub = pw::create_popup_menu();
    // The sub-menu shares the same tables, so ids stay unique over the whole tree. An entry with
    // children gets no id, and its command is not stored.
    fill_menu(entry, sub, names, targets);
    // For a sub-menu the id argument carries the handle instead.
    pw::append_menu(menu, flags | pw::MF_POPUP, static_cast<std::uintptr_t>(sub.value), text);
  }
  if (entry.separator_after && !last) pw::append_menu(menu, pw::MF_SEPARATOR, 0);
}

// With tables that already hold one entry, the first entry without children gets id 1. `last` is
// worked out for each level, so a sub-menu's final entry also drops its separator.
void fill_menu(const MenuItem& node, pw::MenuHandle menu, CommandNames& names, CommandTargets* targets) {
  const std::size_t count = node.children.size();
  for (std::size_t i = 0; i < count; ++i)
    append_menu_entry(node.children[static_cast<std::ptrdiff_t>(i)], menu, names, targets, i + 1 == count);
}

std::wstring show_popup_menu(Form& form, const MenuItem& node, Point point, HAlignment horizontal, VAlignment vertical,
                             Listener** target) {
  // Id 0 is "nothing chosen".
  CommandNames names{L""};
  // Matches the blank name at index 0 and keeps the two tables parallel.
  CommandTargets targets{nullptr};
  const pw::MenuHandle menu = pw::create_popup_menu();
  fill_menu(node, menu, names, &targets);
  const platform::gfx::Point screen = pw::client_to_screen(form.window(), platform::gfx::Point{point.x, point.y});
  // TPM_RETURNCMD makes the tracking call answer the chosen id itself.
  const std::uint32_t flags = alignment_flags(horizontal, vertical) | pw::TPM_RETURNCMD;
  const int id = pw::track_popup_menu(menu, flags, screen.x, screen.y, form.window());
  // The menu can go before the id is looked up, because the answer comes from the tables alone.
  pw::destroy_menu(menu);
  // An id the tables do not hold (none should come) counts as no choice.
  const bool known = id > 0 && static_cast<std::size_t>(id) < names.size();
  // Written in both cases, so the caller need not clear it beforehand.
  if (target) *target = known ? targets[static_cast<std::size_t>(id)] : nullptr;
  return known ? names[static_cast<std::size_t>(id)] : std::wstring();
}

std::wstring show_popup_menu_at(Form& form, const MenuItem& node, Point point, Listener** target) {
  return show_popup_menu(form, node, point, HAlignment::LEFT, VAlignment::TOP, target);
}

}  // namespace skinner
