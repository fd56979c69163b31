// Factories of the item widgets' skin types.
#include "ui/widgets/ListControls.h"

#include <memory>

#include "ui/Container.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/List.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Tree.h"

namespace skinner {

namespace {

class ControlTreeSingleRow : public ControlTreeGeneric<TreeNode>, public GridSelectionStrategySingleRow {
 public:
  using ControlTreeGeneric::ControlTreeGeneric;
};

template <class T>
void register_type(const wchar_t* type) {
  register_skin_control_type(type, [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<T>(owner, name, Control::from_skin);
  });
}

}  // namespace

void register_list_controls() {
  register_type<ControlListStringSelectionStrategySingleRow>(L"ListString");
  register_type<ControlComboBoxStringReadonly>(L"ComboBoxReadonly");
  register_type<ControlTab>(L"Tab");
  register_type<ControlTreeSingleRow>(L"Tree");
  // A page lives in its tab's inner container, whose owner is the tab; elsewhere it is skipped
  // like an unknown type.
  register_skin_control_type(L"TabPage", [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    auto* tab = dynamic_cast<ControlTabBase*>(owner.owner_listener());
    if (tab == nullptr || &tab->inner() != &owner) return nullptr;
    return std::make_unique<ControlTabElement>(*tab, name, Control::from_skin);
  });
}

}  // namespace skinner
