// The framework's table widget, base of every list, tree, combo list and table: rows of one height,
// columns of fixed or proportional width, an optional header, a vertical scroll position counting
// rows and a horizontal one counting pixels, and an editor control laid over one cell. The grid
// decides geometry, scrolling, input routing and looks; what is selected comes from the selection
// strategy that every grid also is (GridSelection.h), and the cells are painted by the derived
// class. The cells live in a child control, the painter, which turns pointer input into cells.
//
// Decisions kept here:
// - Scroll requests (make_row_visible, make_column_visible) are stored and applied at the next
//   layout, which the form runs before every paint.
// - A row height of 0 or less puts no point on a row and leaves the scroll ranges untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/ScrollBar.h"

namespace skinner {

class ControlGrid : public ControlPanelAutoScroll, public virtual GridSelectionStrategy {
 public:
  class Painter : public Control {
   public:
    explicit Painter(ControlGrid& grid);

    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    void on_pointer_move(Point p) override;
    void on_pointer_leave() override;
    void on_pointer_down(Point p, bool double_click) override;
    void on_pointer_up(Point p, bool double_click) override;
    void on_context_down(Point p, bool double_click) override;
    void on_context_up(Point p, bool double_click) override;
    bool on_wheel(Point p, int steps) override;
    bool want_focus() const override { return false; }
    // The grid's "Gestures" wish, so tap-and-hold over the cells works when the grid asks for it.
    bool wants_gestures() const override;

    enum Area : std::int32_t { header_area = 0, rows_area = 1, no_area = 2 };
    struct Hit {
      std::int32_t column = -1;
      std::int32_t row = 0;
      Point offset;
      Area area = no_area;
    };
    // Column, row, offset in the cell and area of a point in form coordinates.
    Hit hit_at(Point p) const;

   private:
    void set_highlight_at(Point p);
    ControlGrid* m_grid;
    Area m_press_area = no_area;
    bool m_context_pressed = false;
  };

  ControlGrid(Container& owner, const std::wstring& name, Kind kind);
  ~ControlGrid() override;

  // Geometry and painting of the derived classes.
  virtual std::int32_t row_height(std::int32_t row) const;
  virtual std::int32_t header_height() const { return 0; }
  // A value >= 0 is a width in pixels, a negative one a proportional weight.
  virtual std::int32_t column_width(std::int32_t column) const;
  virtual void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size,
                          bool selected, bool highlighted) = 0;
  virtual void paint_header_cell(std::int32_t column, Canvas& canvas, Point position, Point size);
  virtual void item_clicked(const CellInfo& cell);
  virtual void item_context(const CellInfo& cell);
  virtual void header_clicked(const HeaderInfo& header);
  virtual void header_context(const HeaderInfo& header);
  virtual void inplace_edit_ended(const EditEndInfo& info);
  virtual void expander_clicked(const CellInfo& cell) { (void)cell; }
  // The width at the left of column 0 that belongs to a tree expander.
  virtual std::int32_t expander_width(std::int32_t row) const { (void)row; return 0; }

  // The grid as its strategy's owner.
  void notify_selection_changed() override;
  void invalidate() override { Control::invalidate(); }
  void make_column_visible(std::int32_t column) override { m_pending_column = column; }
  void make_row_visible(std::int32_t row) override { m_pending_row = row; }

  void on_scroll(Control* sender) override;
  void on_focus_lost() override;
  void on_enabled_changed(bool enabled, bool enabled_again) override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point p) const override;
  // The control's pointer handlers and the strategy's cell handlers share their names; both sets
  // stay visible here.
  using GridSelectionStrategy::on_context_down;
  using GridSelectionStrategy::on_pointer_down;
  // The panel's handling; then a press off the editor ends the edit, keeping what was typed.
  void on_pointer_down(Point p, bool double_click) override;
  void on_context_down(Point p, bool double_click) override;
  void on_middle_down(Point p, bool double_click) override;
  bool on_key_down(KeyCode key) override;
  bool on_key_up(KeyCode key) override;
  bool set_bounds(Point position, Point size) override;
  void load() override;

  // Ends any edit in progress, then lays `editor` (a child of the inner container) over the cell
  // and focuses it; a null editor only ends the edit.
  void start_inplace_edit(Control* editor, std::int32_t column, std::int32_t row);
  void end_inplace_edit(bool commit);
  Control* editor() const { return m_editor; }

  std::int32_t get_top_row() const { return m_vertical_bar->position_value(); }
  // Moves the top row (the scroll bar limits it).
  void set_top_row(std::int32_t row);
  std::int32_t get_horizontal_position() const { return m_horizontal_bar->position_value(); }
  // Moves the horizontal position (the scroll bar limits it).
  void set_horizontal_position(std::int32_t x);
  const Look& item_look(bool selected, bool highlighted) const;
  const Look& header_look() const { return m_header_look; }
  const std::vector<std::int32_t>& column_offsets() const { return m_offsets; }
  Painter& painter() const { return *m_painter; }
  Point cell_border_min() const { return m_border_min; }
  Point cell_border_max() const { return m_border_max; }
  // Lays the grid out again in its current rectangle (after rows or columns changed).
  void relayout();

 private:
  void layout();
  GridSelectionStrategy& strategy() { return *this; }
  const GridSelectionStrategy& strategy() const { return *this; }
  const ImageRef& frame() const;

  ImageRef m_frame_normal;
  ImageRef m_frame_highlighted;
  ImageRef m_frame_disabled;
  std::int32_t m_row_height = 40;
  Control* m_editor = nullptr;
  std::vector<std::int32_t> m_offsets{0};
  std::int32_t m_editor_row = -1;
  std::int32_t m_editor_column = -1;
  std::int32_t m_pending_column = -1;
  std::int32_t m_pending_row = -1;
  Look m_item_normal;
  Look m_item_selection;
  Look m_item_highlight;
  Look m_item_selection_highlight;
  Look m_header_look;
  Point m_border_min;
  Point m_border_max;
  // The panel's two bars.
  ControlScrollBar* m_vertical_bar;
  ControlScrollBar* m_horizontal_bar;
  std::unique_ptr<Painter> m_painter;
};

}  // namespace skinner
