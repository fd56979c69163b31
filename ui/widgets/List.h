// Lists: one-column grids with one row per item. The string lists show a vector of wide strings
// in the grid's cell looks, each string shifted right by the skin's "Indent"; the single-row one
// adds the usual single-row selection. List is the drop-down list of combo boxes: it owns no
// items and asks the combo box for their count and painting, telling it of each new selection
// before the grid's own report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/ComboInterface.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridSelection.h"

namespace skinner {

// A grid over the vector V: one row per element, one proportional column.
template <class V>
class ControlListGeneric : public ControlGrid {
 public:
  using ControlGrid::ControlGrid;

  std::int32_t row_count() const override { return static_cast<std::int32_t>(items.size()); }
  std::int32_t column_count() const override { return 1; }

  V items;
};

class ControlListString : public ControlListGeneric<std::vector<std::wstring>> {
 public:
  ControlListString(Container& owner, const std::wstring& name, Kind kind);

  void load() override;
  // The state's cell look over the whole cell, then the row's string left-aligned and vertically
  // centred, Indent pixels from the cell's left edge.
  void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                  bool highlighted) override;

  std::int32_t indent() const { return m_indent; }

 private:
  std::int32_t m_indent = 0;
};

class ControlListStringSelectionStrategySingleRow : public ControlListString,
                                                    public GridSelectionStrategySingleRow {
 public:
  using ControlListString::ControlListString;

};

class List : public ControlGrid, public GridSelectionStrategySingleRow {
 public:
  List(Container& owner, const std::wstring& name, Kind kind, ControlComboBoxGenericInterface& delegate);

  void load() override;
  // Painted by the combo box.
  void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                  bool highlighted) override;
  std::int32_t row_count() const override { return m_delegate->item_count(); }
  std::int32_t column_count() const override { return m_delegate->column_count(); }
  // The combo box hears the new selection first, then the grid reports it.
  void notify_selection_changed() override;

  std::int32_t indent() const { return m_indent; }

 private:
  ControlComboBoxGenericInterface* m_delegate;
  std::int32_t m_indent = 0;
};

}  // namespace skinner
