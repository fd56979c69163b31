/*
 * Paints skin names into the drop-down cells and copies the selected name into the value frame,
 * treating an index outside the items as no text.
 */
#include "ui/widgets/ComboBoxSkins.h"

namespace skinner::TabElementSettingsSkin {

void ControlComboBoxSkins::paint_item(std::int32_t index, Canvas& canvas, Point position, Point size, bool selected,
                                      bool highlighted) {
  const SkinFinder::SkinDesc* skin = item_at(index);
  paint_combo_item(list(), item_look(selected, highlighted), skin ? &skin->name : nullptr, false, canvas, position,
                   size);
}

void ControlComboBoxSkins::on_selection_changed(Control* sender) {
  const SkinFinder::SkinDesc* skin = item_at(get_selected());
  // Comes before the base call, so that an owner told of the change finds the new name shown.
  value_frame().set_text(skin ? skin->name : std::wstring());
  ControlComboBoxGenericReadonly::on_selection_changed(sender);
}

}  // namespace skinner::TabElementSettingsSkin
