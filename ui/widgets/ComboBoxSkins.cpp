#include "ui/widgets/ComboBoxSkins.h"

namespace skinner::TabElementSettingsSkin {

void ControlComboBoxSkins::paint_item(std::int32_t index, Canvas& canvas, Point position, Point size, bool selected,
                                      bool highlighted) {
  const bool valid = index >= 0 && index < item_count();
  paint_combo_item(list(), item_look(selected, highlighted),
                   valid ? &items[static_cast<std::size_t>(index)].name : nullptr, false, canvas, position, size);
}

void ControlComboBoxSkins::on_selection_changed(Control* sender) {
  const std::int32_t index = get_selected();
  value_frame().set_text(index >= 0 && index < item_count() ? items[static_cast<std::size_t>(index)].name
                                                            : std::wstring());
  ControlComboBoxGenericReadonly::on_selection_changed(sender);
}

}  // namespace skinner::TabElementSettingsSkin
