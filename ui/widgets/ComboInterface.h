// What a combo box's drop-down list needs of the box that owns the items: how many there are,
// how each is painted, and to hear of every change of the selected row. Combo boxes implement it
// over their item vectors; the drop-down list (List.h) holds no items of its own.
#pragma once

#include <cstdint>

#include "ui/Point.h"

namespace skinner {

class Canvas;
class Control;
class Form;
struct Look;

class ControlComboBoxGenericInterface {
 public:
  virtual void paint_item(std::int32_t index, Canvas& canvas, Point position, Point size, bool selected,
                          bool highlighted) = 0;
  virtual std::int32_t item_count() const = 0;
  // Columns of the drop-down list: always 1.
  virtual std::int32_t column_count() const { return 1; }
  // -1 when none is selected.
  virtual std::int32_t get_selected() const = 0;
  virtual void set_selected(std::int32_t index) = 0;
  virtual Control* create_list(Form& dropdown) = 0;
  virtual const Look& item_look(bool selected, bool highlighted) const = 0;
  virtual void on_selection_changed(Control* sender) = 0;
  virtual void open_dropdown() = 0;
  virtual void on_dropdown_closed() = 0;

 protected:
  ~ControlComboBoxGenericInterface() = default;
};

}  // namespace skinner
