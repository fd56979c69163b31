// The read-only combo box of the skin setting: its items are the skins a SkinFinder found, each
// shown by its name in the drop-down list and in the value frame.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/SkinFinder.h"
#include "ui/widgets/ComboBox.h"

namespace skinner::TabElementSettingsSkin {

class ControlComboBoxSkins : public ControlComboBoxGenericReadonly<std::vector<SkinFinder::SkinDesc>> {
 public:
  using ControlComboBoxGenericReadonly::ControlComboBoxGenericReadonly;

  // The cell look for the state over the cell, then the skin's name within the list's cell
  // borders, left-aligned and vertically centred.
  void paint_item(std::int32_t index, Canvas& canvas, Point position, Point size, bool selected,
                  bool highlighted) override;
  // The value frame shows the selected skin's name (empty when none is); the owner hears unless
  // the drop-down list was the sender.
  void on_selection_changed(Control* sender) override;
};

}  // namespace skinner::TabElementSettingsSkin
