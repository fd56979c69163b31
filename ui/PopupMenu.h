// Pop-up menus from a MenuItem tree: to fill a drop-down of the Pocket PC bar, or to show a
// context or soft-key menu and wait for the user's choice. An entry's command id is its index in
// two parallel tables the caller owns (command names and targets), so the chosen id leads back to
// the command and to the listener that should receive it.
#pragma once

#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "ui/Alignment.h"
#include "ui/Menu.h"

namespace skinner {

class Form;

using CommandNames = std::vector<std::wstring>;
using CommandTargets = std::vector<Listener*>;

// Appends the node's children to the menu (ids from the present size of `names`).
void fill_menu(const MenuItem& node, platform::window::MenuHandle menu, CommandNames& names, CommandTargets* targets);
// Appends one entry: greyed when disabled, checked, caption with "\t" and its shortcut, a sub-menu
// for an entry with children, and its separator unless it is the last entry.
void append_menu_entry(const MenuItem& entry, platform::window::MenuHandle menu, CommandNames& names,
                       CommandTargets* targets, bool last);

// Shows the node's children at `point` (form client coordinates) and waits; answers the chosen
// command, "" when nothing was chosen. `target`, when given, receives the chosen entry's owner
// (null when nothing was chosen).
std::wstring show_popup_menu(Form& form, const MenuItem& node, Point point, HAlignment horizontal, VAlignment vertical,
                             Listener** target);
// The same, aligned left and top.
std::wstring show_popup_menu_at(Form& form, const MenuItem& node, Point point, Listener** target);

}  // namespace skinner
