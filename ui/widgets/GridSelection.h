// What a grid selects and highlights, kept apart from the grid itself: the grid asks its strategy
// for the row and column counts and whether a cell is selected or highlighted, and hands it the
// pointer and key input; the strategy calls the grid back to announce a new selection, to repaint
// and to scroll a cell into view. Every grid class holds the interface as a virtual base, so the
// grid part and the strategy part of one object meet in it.
//
// Decisions kept here:
// - Pointer operations may get a column of -1 (none) and a row equal to the row count (none).
// - Single row: PageUp and PageDown move one row; Up on the first row and Down on the last are not
//   handled, so the focus may leave the grid.
// - Single cell: every handled key lands on a real cell. A column or row of -1 becomes 0 (Down
//   mirrors Up), so code that cleared the selection cannot make a key select a missing cell.
#pragma once

#include <cstdint>

#include "ui/Keys.h"
#include "ui/Point.h"

namespace skinner {

class Control;

class GridSelectionStrategy {
 public:
  virtual ~GridSelectionStrategy() = default;

  virtual std::int32_t row_count() const = 0;
  virtual std::int32_t column_count() const = 0;
  virtual bool is_selected(std::int32_t column, std::int32_t row) const = 0;
  virtual void on_pointer_down(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) = 0;
  virtual void on_pointer_drag(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) = 0;
  virtual void on_pointer_up(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) = 0;
  virtual void on_context_down(std::int32_t column, std::int32_t row, Control* source) = 0;
  virtual void on_context_up(std::int32_t column, std::int32_t row, Control* source) = 0;
  // Rows after + 1 .. after + count were inserted or removed.
  virtual void on_rows_inserted(std::int32_t after, std::int32_t count) { (void)after, (void)count; }
  virtual void on_rows_removed(std::int32_t after, std::int32_t count) { (void)after, (void)count; }
  virtual void set_highlight(std::int32_t column, std::int32_t row) = 0;
  virtual bool is_highlighted(std::int32_t column, std::int32_t row) const = 0;
  virtual std::int32_t get_highlighted_column() const = 0;
  virtual std::int32_t get_highlighted_row() const = 0;
  // A key the grid passes on; false when not handled. (Named apart from the control's on_key_down,
  // which the grid, a control and a strategy at once, overrides itself.)
  virtual bool selection_key_down(KeyCode key) = 0;

  // Answered by the owner (the grid).
  virtual void notify_selection_changed() = 0;
  virtual void invalidate() = 0;
  virtual void make_column_visible(std::int32_t column) = 0;
  virtual void make_row_visible(std::int32_t row) = 0;
};

class GridSelectionStrategyWithHighlight : public virtual GridSelectionStrategy {
 public:
  // Repaints when either coordinate changed.
  void set_highlight(std::int32_t column, std::int32_t row) override;
  std::int32_t get_highlighted_column() const override { return m_highlight_column; }
  std::int32_t get_highlighted_row() const override { return m_highlight_row; }

 private:
  std::int32_t m_highlight_row = -1;
  std::int32_t m_highlight_column = -1;
};

class GridSelectionStrategySingleRow : public GridSelectionStrategyWithHighlight {
 public:
  bool is_selected(std::int32_t column, std::int32_t row) const override;
  void on_pointer_down(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) override;
  void on_pointer_drag(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) override;
  void on_pointer_up(std::int32_t, std::int32_t, Point, Point, Control*) override {}
  void on_context_down(std::int32_t column, std::int32_t row, Control* source) override;
  void on_context_up(std::int32_t, std::int32_t, Control*) override {}
  void on_rows_inserted(std::int32_t after, std::int32_t count) override;
  void on_rows_removed(std::int32_t after, std::int32_t count) override;
  bool is_highlighted(std::int32_t column, std::int32_t row) const override;
  bool selection_key_down(KeyCode key) override;

  // Announces the selection when it changed.
  void set_selected(std::int32_t row);
  std::int32_t get_selected() const { return m_selected; }

 private:
  void select_if_row(std::int32_t row);
  std::int32_t m_selected = -1;
};

class GridSelectionStrategySingleColumn : public GridSelectionStrategyWithHighlight {
 public:
  bool is_selected(std::int32_t column, std::int32_t row) const override;
  void on_pointer_down(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) override;
  void on_pointer_drag(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) override;
  void on_pointer_up(std::int32_t, std::int32_t, Point, Point, Control*) override {}
  void on_context_down(std::int32_t column, std::int32_t row, Control* source) override;
  void on_context_up(std::int32_t, std::int32_t, Control*) override {}
  bool is_highlighted(std::int32_t column, std::int32_t row) const override;
  bool selection_key_down(KeyCode key) override;

  void set_selected(std::int32_t column);
  std::int32_t get_selected() const { return m_selected; }

 private:
  void select_if_column(std::int32_t column);
  std::int32_t m_selected = -1;
};

class GridSelectionStrategySingleCell : public GridSelectionStrategyWithHighlight {
 public:
  bool is_selected(std::int32_t column, std::int32_t row) const override;
  void on_pointer_down(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) override;
  void on_pointer_drag(std::int32_t column, std::int32_t row, Point offset, Point p, Control* source) override;
  void on_pointer_up(std::int32_t, std::int32_t, Point, Point, Control*) override {}
  void on_context_down(std::int32_t column, std::int32_t row, Control* source) override;
  void on_context_up(std::int32_t, std::int32_t, Control*) override {}
  bool is_highlighted(std::int32_t column, std::int32_t row) const override;
  bool selection_key_down(KeyCode key) override;

  // Announces the selection when either coordinate changed.
  void set_selected(std::int32_t column, std::int32_t row);
  std::int32_t get_selected_column() const { return m_column; }
  std::int32_t get_selected_row() const { return m_row; }

 private:
  void select_if_cell(std::int32_t column, std::int32_t row);
  std::int32_t m_column = 0;
  std::int32_t m_row = 0;
};

}  // namespace skinner
