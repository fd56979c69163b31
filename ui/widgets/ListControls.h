// The skin types of the item widgets, so that skins can place them: "ListString" (a string list
// with single-row selection), "ComboBoxReadonly" (a read-only combo box over strings), "Tab" and
// "TabPage" (a page, listed in its tab's page template) and "Tree" (single-row selection). Items
// are filled by the code that owns the form.
#pragma once

namespace skinner {

void register_list_controls();

}  // namespace skinner
