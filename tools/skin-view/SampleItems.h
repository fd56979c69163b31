// skin-view's sample items: the program fills its lists and trees in code, so a form shown from
// the skin alone would show them empty. The tool fills every string list and every tree that has
// no items with a fixed set, so that skin authors see their item looks and branch pictures.
#pragma once

#include <string>
#include <vector>

namespace skinner {
class Container;
}

namespace skinview {

// The lines of an empty string list; the second one is selected where the list selects rows.
const std::vector<std::wstring>& sample_list_lines();

// Fills the empty string lists and trees among the controls of `container` and of the containers
// inside them (panels, tab pages), and has them laid out again.
void fill_sample_items(skinner::Container& container);

}  // namespace skinview
