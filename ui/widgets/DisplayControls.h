// The skin types of the display widgets, so that skins can place them: "Picture", "LCD", "Arrow",
// "Progress", "ButtonMultistate" (with three states, as the program builds them), "Panel" (its
// content from the skin form named by "FormTemplate") and "ScrollBar".
#pragma once

namespace skinner {

void register_display_controls();

}  // namespace skinner
