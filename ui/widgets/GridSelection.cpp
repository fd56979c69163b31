// The three selection strategies of the grids: one row, one column or one cell.
#include "ui/widgets/GridSelection.h"

#include <algorithm>

namespace skinner {

// Keeps a grid's selected and highlighted position and turns pointer and key input into new ones.
// Presses, drags and context presses go through a select_if check, which drops a position outside
// the current counts; keys compute their target from the current selection. Both end in
// set_selected, which stores the new value before it calls notify_selection_changed, so a handler
// already reads the new selection. The highlight is separate state: changing it asks only for a
// repaint, and setting the same cell again does nothing.
void GridSelectionStrategyWithHighlight::set_highlight(std::int32_t column, std::int32_t row) {
  if (column == m_highlight_column && row == m_highlight_row) return;
  m_highlight_column = column;
  m_highlight_row = row;
  invalidate();
}

// --- single row

bool GridSelectionStrategySingleRow::is_selected(std::int32_t, std::int32_t row) const { return row == m_selected; }

bool GridSelectionStrategySingleRow::is_highlighted(std::int32_t, std::int32_t row) const {
  // The column plays no part, so the highlight spans the whole row; a highlighted row of -1
  // matches no real row.
  return row == get_highlighted_row();
}

void GridSelectionStrategySingleRow::set_selected(std::int32_t row) {
  // Dragging within one row calls this repeatedly but announces the row once.
  if (row == m_selected) return;
  m_selected = row;
  notify_selection_changed();
}

void GridSelectionStrategySingleRow::select_if_row(std::int32_t row) {
  // A press beside the rows, for example with row equal to row_count(), keeps the old selection
  // rather than clearing it.
  if (row >= 0 && row < row_count()) set_selected(row);
}

void GridSelectionStrategySingleRow::on_pointer_down(std::int32_t, std::int32_t row, Point, Point, Control*) {
  select_if_row(row);
}
void GridSelectionStrategySingleRow::on_pointer_drag(std::int32_t, std::int32_t row, Point, Point, Control*) {
  select_if_row(row);
}
void GridSelectionStrategySingleRow::on_context_down(std::int32_t, std::int32_t row, Control*) { select_if_row(row); }

void GridSelectionStrategySingleRow::on_rows_inserted(std::int32_t after, std::int32_t count) {
  // Keeps the selection on the same item: with row 5 selected, inserting 3 rows after row 2 moves
  // it to 8. The changed index is announced like a new selection.
  if (m_selected >= 0 && m_selected > after && count != 0) set_selected(m_selected + count);
}

void GridSelectionStrategySingleRow::on_rows_removed(std::int32_t after, std::int32_t count) {
  // Removing 3 rows after row 2 takes out rows 3 to 5: a selected row 7 becomes 4, a selected row
  // 4 is cleared to -1, and row 2 stays.
  if (m_selected > after + count)
    set_selected(m_selected - count);
  else if (m_selected > after)
    set_selected(-1);
}

bool GridSelectionStrategySingleRow::selection_key_down(KeyCode key) {
  const std::int32_t rows = row_count();
  if (rows == 0) return false;
  std::int32_t row = m_selected;
  switch (key) {
    case key::up:
    case key::page_up:
      if (row == 0) return false;
      // With nothing selected, Up and Down both start at row 0; otherwise Up from 3 gives 2.
      row = row < 0 ? 0 : row - 1;
      break;
    case key::down:
    case key::page_down:
      // With 5 rows, Down on row 4 leaves here before the highlight or scroll position is touched.
      // A selection of -1 passes, since rows is at least 1.
      if (row >= rows - 1) return false;
      row = row < 0 ? 0 : row + 1;
      break;
    case key::home:
      row = 0;
      break;
    case key::end:
      row = rows - 1;
      break;
    default:
      return false;
  }
  // The selection last: its event's handler may destroy the grid.
  set_highlight(0, -1);
  // Requested even when the row does not change, so Home with row 0 selected still scrolls back to
  // it.
  make_row_visible(row);
  set_selected(row);
  return true;
}

// --- single column

bool GridSelectionStrategySingleColumn::is_selected(std::int32_t column, std::int32_t) const {
  return column == m_selected;
}

bool GridSelectionStrategySingleColumn::is_highlighted(std::int32_t column, std::int32_t) const {
  return column == get_highlighted_column();
}

void GridSelectionStrategySingleColumn::set_selected(std::int32_t column) {
  if (column == m_selected) return;
  m_selected = column;
  notify_selection_changed();
}

void GridSelectionStrategySingleColumn::select_if_column(std::int32_t column) {
  if (column >= 0 && column < column_count()) set_selected(column);
}

void GridSelectionStrategySingleColumn::on_pointer_down(std::int32_t column, std::int32_t, Point, Point, Control*) {
  select_if_column(column);
}
void GridSelectionStrategySingleColumn::on_pointer_drag(std::int32_t column, std::int32_t, Point, Point, Control*) {
  select_if_column(column);
}
void GridSelectionStrategySingleColumn::on_context_down(std::int32_t column, std::int32_t, Control*) {
  select_if_column(column);
}

bool GridSelectionStrategySingleColumn::selection_key_down(KeyCode key) {
  const std::int32_t columns = column_count();
  if (columns == 0) return false;
  const std::int32_t c = m_selected;
  std::int32_t column = c;
  switch (key) {
    case key::left:
      // Unlike Up on the first row of a single-row grid, Left on column 0 stays there and still
      // counts as handled.
      column = c < 0 ? 0 : std::max(c - 1, 0);
      break;
    case key::right:
      column = c < 0 ? 0 : std::min(c + 1, columns - 1);
      break;
    case key::home:
      column = 0;
      break;
    case key::end:
      column = columns - 1;
      break;
    default:
      return false;
  }
  // The selection last: its event's handler may destroy the grid.
  set_highlight(-1, -1);
  make_column_visible(column);
  set_selected(column);
  return true;
}

// --- single cell

bool GridSelectionStrategySingleCell::is_selected(std::int32_t column, std::int32_t row) const {
  // Both coordinates must match, so a selection with either one at -1 marks no cell.
  return column == m_column && row == m_row;
}

bool GridSelectionStrategySingleCell::is_highlighted(std::int32_t column, std::int32_t row) const {
  return column == get_highlighted_column() && row == get_highlighted_row();
}

void GridSelectionStrategySingleCell::set_selected(std::int32_t column, std::int32_t row) {
  if (column == m_column && row == m_row) return;
  m_column = column;
  m_row = row;
  notify_selection_changed();
}

void GridSelectionStrategySingleCell::select_if_cell(std::int32_t column, std::int32_t row) {
  if (column >= 0 && column < column_count() && row >= 0 && row < row_count()) set_selected(column, row);
}

void GridSelectionStrategySingleCell::on_pointer_down(std::int32_t column, std::int32_t row, Point, Point, Control*) {
  select_if_cell(column, row);
}
void GridSelectionStrategySingleCell::on_pointer_drag(std::int32_t column, std::int32_t row, Point, Point, Control*) {
  select_if_cell(column, row);
}
void GridSelectionStrategySingleCell::on_context_down(std::int32_t column, std::int32_t row, Control*) {
  select_if_cell(column, row);
}

bool GridSelectionStrategySingleCell::selection_key_down(KeyCode key) {
  const std::int32_t columns = column_count();
  const std::int32_t rows = row_count();
  // This also keeps the upper bounds of the clamps below from falling under 0, which std::clamp
  // does not allow.
  if (columns == 0 || rows == 0) return false;
  // A missing coordinate becomes the first one, so the key always lands on a real cell.
  std::int32_t column = std::clamp(m_column, 0, columns - 1);
  // A row past the end is pulled in too: m_row 9 with 4 rows starts from 3, and Up then gives 2.
  std::int32_t row = std::clamp(m_row, 0, rows - 1);
  // Taken from the stored values, because the clamp has already turned -1 into 0; without these
  // flags Down from row -1 would land on row 1 instead of 0.
  const bool no_column = m_column < 0;
  const bool no_row = m_row < 0;
  switch (key) {
    case key::left:
      if (!no_column) column = std::max(column - 1, 0);
      break;
    case key::right:
      if (!no_column) column = std::min(column + 1, columns - 1);
      break;
    case key::up:
      if (!no_row) row = std::max(row - 1, 0);
      break;
    case key::down:
      if (!no_row) row = std::min(row + 1, rows - 1);
      break;
    case key::home:
      column = 0;
      break;
    case key::end:
      column = columns - 1;
      break;
    default:
      return false;
  }
  // The selection last: its event's handler may destroy the grid.
  set_highlight(column, row);
  // Both coordinates are scrolled to, because a Left or Right key can also change a row that the
  // clamp corrected.
  make_column_visible(column);
  make_row_visible(row);
  set_selected(column, row);
  return true;
}

}  // namespace skinner
