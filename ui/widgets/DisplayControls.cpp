// Factories of the display widgets' skin types.
#include "ui/widgets/DisplayControls.h"

#include <memory>

#include "ui/Container.h"
#include "ui/widgets/Arrow.h"
#include "ui/widgets/ButtonMultistate.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/Picture.h"
#include "ui/widgets/Progress.h"
#include "ui/widgets/ScrollBar.h"

namespace skinner {

namespace {
// Registers a factory for each display widget under its skin type name. Widgets whose constructor
// takes just an owner, a name and a kind share this template, while the multistate button also
// needs a state count and so has a lambda of its own.
template <class T>
void register_type(const wchar_t* type) {
  register_skin_control_type(type, [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<T>(owner, name, Control::from_skin);
  });
}
}  // namespace

void register_display_controls() {
  register_type<ControlPicture>(L"Picture");
  register_type<ControlLCD>(L"LCD");
  register_type<ControlArrow>(L"Arrow");
  register_type<ControlProgress>(L"Progress");
  register_type<ControlPanel>(L"Panel");
  register_type<ControlScrollBar>(L"ScrollBar");
  // The 3 gives states 0 to 2, whose looks are read under State0 to State2.
  register_skin_control_type(L"ButtonMultistate", [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<ControlButtonMultistate>(3, owner, name, Control::from_skin);
  });
}

}  // namespace skinner
