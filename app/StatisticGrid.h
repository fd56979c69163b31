// The trip list of the first page ("lstStats"): one row per trip of the document, each with a play
// or pause picture at its left, the trip's name and total distance in bold and its start and stop
// below. A tap on the picture pauses or resumes the trip (the command "menuTogglePause" to the
// page); the row the list selects is the trip the page's and the main form's trip commands act on.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/Look.h"

class Statistic;

namespace app {

class ControlStatisticGrid : public skinner::ControlGrid,
                             public Document::View,
                             public skinner::GridSelectionStrategySingleRow {
 public:
  ControlStatisticGrid(skinner::Container& owner, const std::wstring& name, Kind kind);
  ~ControlStatisticGrid() override;

  // The grid's skin, then "ItemNormalBold", "ItemNormalOdd", "Play", "Pause" and "IconSize".
  void load() override;
  // Repaints on every hint; a selection past the last row moves to the last row.
  void update(const Hint& hint) override;

  // One column; a row per trip, counted afresh at each question.
  std::int32_t row_count() const override;
  std::int32_t column_count() const override { return 1; }
  void paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas, skinner::Point position,
                  skinner::Point size, bool selected, bool highlighted) override;
  // A click left of the icon size in a valid row raises "menuTogglePause" on the owner; any other
  // click raises nothing.
  void item_clicked(const skinner::CellInfo& cell) override;

  // The trip of a row, or null for a row that is not one.
  static Statistic* trip_at(std::int32_t row);
  // The selected row's trip, or null.
  Statistic* selected_trip() const { return trip_at(get_selected()); }

  // The texts of a trip's row: name and distance; start and stop, or empty before the first point.
  static std::wstring first_line(const Statistic& trip, const skinner::Properties& properties);
  static std::wstring second_line(const Statistic& trip);

  std::int32_t icon_size() const { return m_icon_size; }

 private:
  skinner::FontRef m_bold;
  skinner::ImageRef m_odd;
  skinner::ImageRef m_play;
  skinner::ImageRef m_pause;
  std::int32_t m_icon_size = 0;
};

}  // namespace app
