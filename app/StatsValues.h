// The values page of the main form ("panStatsValues"): the current trip's values for the current
// activity as a list (name, value with its units, date and time it was reached) and, above it, the
// selected value in large digits with its name, units and the picture of its kind. Enter or a
// double tap on a row selects the track point where the value was reached and raises
// "menuTrackViewFromStatistics", which goes up to the main form (it shows the map there).
//
// Decisions kept here:
// - A value keeps the track's record count at the moment it was reached, one past the index of
//   that point; the page selects the point itself (document::value_point).
// - A selected row beyond the list (the activity changed to one with fewer values) shows row 0's
//   value above the list until the selection moves; the selection itself stays.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"
#include "document/Statistic.h"
#include "maps/GPSWidgets.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/Picture.h"

namespace app {

// The list of the values: three columns (name, value and units, date and time), one row per value
// key of the current activity while there is a current trip. Skin keys after the grid's: "NameWidth"
// and "DateWidth" (columns 0 and 2; column 1 takes the rest), "ItemNormalOdd" (the picture of odd
// rows that are not selected) and "Indent".
class ControlValuesGrid : public skinner::ControlGrid,
                          public Document::View,
                          public skinner::GridSelectionStrategySingleRow {
 public:
  ControlValuesGrid(skinner::Container& owner, const std::wstring& name, Kind kind);
  ~ControlValuesGrid() override;

  void load() override;
  std::int32_t column_width(std::int32_t column) const override;
  // The row's look over the cell, then the column's text in the look's font and colour.
  void paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas, skinner::Point position,
                  skinner::Point size, bool selected, bool highlighted) override;
  // Repaints on every hint.
  void update(const Hint& hint) override;
  std::int32_t row_count() const override;
  std::int32_t column_count() const override { return 3; }

  // The value of a row of the current trip's whole-trip set; null without a current trip or for a
  // row outside the list.
  const Statistic::Value* value_at(std::int32_t row) const;
  // What a cell shows: the translated name, the value with its units, or the short date and the
  // time without seconds ("" for a value never reached).
  std::wstring cell_text(std::int32_t column, std::int32_t row) const;

 private:
  std::int32_t m_name_width = 0;
  std::int32_t m_date_width = 0;
  skinner::ImageRef m_odd;
  std::int32_t m_indent = 0;
};

class StatsValues : public skinner::ControlPanel, public Document::View {
 public:
  explicit StatsValues(skinner::Container& owner);
  ~StatsValues() override;

  void update(const Hint& hint) override;
  // With a current trip and a selected row in the list: selects the value's point (following when
  // the value has none) and raises "menuTrackViewFromStatistics" on the page.
  void open_value_point();

  void on_item_clicked(skinner::Control* sender, const skinner::CellInfo& cell) override;
  void on_selection_changed(skinner::Control* sender) override;
  void on_menu_popup(skinner::MenuItem* menu, std::int32_t argument) override;
  bool on_key_down(skinner::KeyCode key) override;

  ControlValuesGrid& values() { return m_values; }

 private:
  ControlGPSState m_gps;
  ControlGPSStateText m_gps_text;
  skinner::ControlLCD m_lcd_value;
  skinner::ControlFrame m_name;
  skinner::ControlFrame m_units;
  skinner::ControlFrame m_title;
  skinner::ControlPicture m_icon;
  ControlValuesGrid m_values;
};

}  // namespace app
