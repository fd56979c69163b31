// The skin types of the display widgets, so that skins can place them: "Picture", "LCD", "Arrow",
// "Progress" and "ButtonMultistate" (with three states, as the program builds them).
#pragma once

namespace skinner {

void register_display_controls();

}  // namespace skinner
