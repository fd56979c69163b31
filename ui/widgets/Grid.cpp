// The grid: column layout, scroll positions, the painter's cell geometry and input, in-place
// editing and the looks of the cells.
#include "ui/widgets/Grid.h"

#include <algorithm>

#include "ui/Canvas.h"
#include "base/Log.h"
#include "ui/Form.h"

namespace skinner {

// --- grid

ControlGrid::ControlGrid(Container& owner, const std::wstring& name, Kind kind)
    : ControlPanelAutoScroll(owner, name, kind),
      m_vertical_bar(&vertical_bar()),
      m_horizontal_bar(&horizontal_bar()),
      m_painter(std::make_unique<Painter>(*this)) {
  m_vertical_bar->set_vertical(true);
}

// The painter keeps a pointer to this grid and reads its offsets and bars, so it goes first, while
// they all still exist. The editor is only pointed to, never deleted here.
ControlGrid::~ControlGrid() {
  m_editor = nullptr;
  m_painter.reset();
}

// The row argument is ignored, and layout, hit tests and painting ask only for row 0, so an
// override gives one height shared by all rows.
std::int32_t ControlGrid::row_height(std::int32_t) const { return m_row_height; }
// A negative width is a weight for sharing the space that fixed columns leave. With -1 for each
// column they share it evenly: three columns in 100 pixels get 33, 33 and 34.
std::int32_t ControlGrid::column_width(std::int32_t) const { return -1; }
void ControlGrid::paint_header_cell(std::int32_t, Canvas&, Point, Point) {}

void ControlGrid::item_clicked(const CellInfo& cell) { on_item_clicked(this, cell); }
void ControlGrid::item_context(const CellInfo& cell) { on_item_context(this, cell); }
void ControlGrid::header_clicked(const HeaderInfo& header) { on_header_clicked(this, header); }
void ControlGrid::header_context(const HeaderInfo& header) { on_header_context(this, header); }
void ControlGrid::inplace_edit_ended(const EditEndInfo& info) { on_inplace_edit_end(this, info); }

void ControlGrid::notify_selection_changed() {
  invalidate();
  on_selection_changed(this);  // last: its handler may destroy the grid
}

void ControlGrid::on_scroll(Control* sender) {
  // The event goes no further.
  if (sender == m_vertical_bar || sender == m_horizontal_bar) invalidate();
}

// Losing the focus commits a running edit. Ending it changes the focus again, but m_editor is
// already null by then, so a nested call does nothing.
void ControlGrid::on_focus_lost() {
  ControlPanelAutoScroll::on_focus_lost();
  end_inplace_edit(true);
}

// Disabling the grid ends a running edit with commit false, unlike losing the focus.
void ControlGrid::on_enabled_changed(bool enabled, bool enabled_again) {
  ControlPanelAutoScroll::on_enabled_changed(enabled, enabled_again);
  if (!enabled) end_inplace_edit(false);
}

const ImageRef& ControlGrid::frame() const {
  if (!is_enabled()) return m_frame_disabled;
  if (is_hovered()) return m_frame_highlighted;
  return m_frame_normal;
}

void ControlGrid::paint(Canvas& canvas, Point area_position, Point area_size) {
  frame().draw(canvas, position(), size());
  ControlPanelAutoScroll::paint(canvas, area_position, area_size);
}

// A point the panel does not claim still hits the grid where the picture of its present state is
// opaque. Without a picture only the panel's own answer counts.
bool ControlGrid::hit_test(Point p) const {
  if (ControlPanelAutoScroll::hit_test(p)) return true;
  if (!Control::hit_test(p)) return false;
  const ImageRef& f = frame();
  return !f.empty() && !f.is_transparent_at(p, position(), size());
}

void ControlGrid::on_pointer_down(Point p, bool double_click) {
  ControlPanelAutoScroll::on_pointer_down(p, double_click);
  // Tested after the panel has passed the press on, so it applies to whichever editor is active by
  // then. A press inside the editor leaves the edit running.
  if (m_editor && !m_editor->hit_test(p)) end_inplace_edit(true);
}

void ControlGrid::on_context_down(Point p, bool double_click) {
  ControlPanelAutoScroll::on_context_down(p, double_click);
  if (m_editor && !m_editor->hit_test(p)) end_inplace_edit(true);
}

void ControlGrid::on_middle_down(Point p, bool double_click) {
  ControlPanelAutoScroll::on_middle_down(p, double_click);
  if (m_editor && !m_editor->hit_test(p)) end_inplace_edit(true);
}

// While a cell is edited, Enter commits, Escape cancels, and other keys go to the panel without
// reaching the selection strategy. With no editor the strategy decides, and false tells the caller
// that the key was not used.
bool ControlGrid::on_key_down(KeyCode key) {
  if (m_editor) {
    if (key == key::escape || key == key::enter) {
      end_inplace_edit(key == key::enter);
      return true;
    }
    return ControlPanelAutoScroll::on_key_down(key);
  }
  if (key == key::apps) return true;
  if (!strategy().selection_key_down(key)) return false;
  invalidate();
  return true;
}

bool ControlGrid::on_key_up(KeyCode key) { return m_editor ? ControlPanelAutoScroll::on_key_up(key) : false; }

void ControlGrid::set_top_row(std::int32_t row) { m_vertical_bar->set_position(row); }

void ControlGrid::set_horizontal_position(std::int32_t x) { m_horizontal_bar->set_position(x); }

// Lays out once, after the new bounds are stored, and does so even when they are unchanged. The
// result speaks only of the bounds.
bool ControlGrid::set_bounds(Point position, Point size) {
  const bool changed = set_bounds_no_layout(position, size);
  layout();
  return changed;
}

void ControlGrid::relayout() {
  layout();
  invalidate();
}

// The order matters: column widths give the content size, that settles the scroll bars and the
// painter's size, the painter's size gives the column offsets, and these give the bar ranges. Only
// then can pending scroll requests be served, and the editor comes last because its place depends
// on the final scroll positions.
void ControlGrid::layout() {
  const std::int32_t rows = row_count();
  const std::int32_t columns = std::max(column_count(), 0);
  const std::int32_t h = row_height(0);
  const std::int32_t hh = header_height();

  std::int64_t fixed = 0;
  std::int64_t weights = 0;
  std::int32_t last_weighted = -1;
  std::vector<std::int32_t> widths(static_cast<std::size_t>(columns));
  for (std::int32_t i = 0; i < columns; ++i) {
    const std::int32_t w = column_width(i);
    widths[static_cast<std::size_t>(i)] = w;
    if (w >= 0) {
      fixed += w;
    } else {
      // The sum is negative like its parts, so the signs cancel in the division below. Weights -1
      // and -3 over 200 pixels give 50 and 150.
      weights += w;
      last_weighted = i;
    }
  }

  // Weighted columns add nothing to the content width, as they only fill what is left over. The
  // sums are 64-bit and limited here, so many rows cannot overflow the height.
  const Point content{static_cast<std::int32_t>(std::min<std::int64_t>(fixed, INT32_MAX)),
                      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(rows) * h + hh, 0, INT32_MAX))};
  layout_scroll_bars(*m_painter, content);
  const Point ps = m_painter->size();

  // When the fixed columns already fill the painter, the space is 0 and weighted columns get no
  // width.
  const std::int64_t space = std::max<std::int64_t>(ps.x - fixed, 0);
  // Entry i is the left edge of column i and entry i + 1 its right edge, before scrolling: widths
  // 40 and 60 give 0, 40, 100. There is one entry even without columns, so back() is valid.
  m_offsets.assign(static_cast<std::size_t>(columns) + 1, 0);
  std::int64_t x = 0;
  std::int64_t given = 0;
  for (std::int32_t i = 0; i < columns; ++i) {
    const std::int32_t w = widths[static_cast<std::size_t>(i)];
    std::int64_t width = w;
    if (w < 0) {
      // The last weighted column takes the remainder, so rounding leaves no gap at the right edge.
      width = i == last_weighted ? space - given : (std::int64_t(w) * space) / weights;
      given += width;
    }
    x += width;
    m_offsets[static_cast<std::size_t>(i) + 1] = static_cast<std::int32_t>(std::min<std::int64_t>(x, INT32_MAX));
  }

  std::int32_t page = 0;
  if (h > 0) {
    // Only whole rows count: 100 pixels with a header of 20 and rows of 30 give a page of 2.
    page = std::max(ps.y - hh, 0) / h;
    m_vertical_bar->set_range(0, rows);
    m_vertical_bar->set_page(page);
    m_horizontal_bar->set_range(0, m_offsets.back());
    m_horizontal_bar->set_page(ps.x);
  }
  place_scroll_bars();

  // The edited cell is brought into view before the editor's bounds are worked out from the scroll
  // positions below.
  if (m_editor) {
    make_column_visible(m_editor_column);
    make_row_visible(m_editor_row);
  }

  // Scrolls no further than needed: a row above the view becomes the top one, a row below it the
  // last whole one. With top 10 and page 5, row 15 moves the top to 11.
  if (m_pending_row >= 0 && h > 0) {
    const std::int32_t top = m_vertical_bar->position_value();
    if (m_pending_row < top)
      m_vertical_bar->set_position(m_pending_row);
    else if (m_pending_row >= top + page)
      m_vertical_bar->set_position(m_pending_row - page + 1);
  }
  // A request lasts for one layout and is dropped even if it could not be served.
  m_pending_row = -1;
  if (m_pending_column >= 0 && m_pending_column < columns) {
    const std::int32_t x0 = m_offsets[static_cast<std::size_t>(m_pending_column)];
    const std::int32_t cw = m_offsets[static_cast<std::size_t>(m_pending_column) + 1] - x0;
    // The right edge is brought in first and the left edge second, so the left one wins for a
    // column wider than the view. A column at 100, 300 wide, in a view of 200 scrolls to 200 and
    // then back to 100.
    if (std::int64_t(x0) + cw - m_horizontal_bar->position_value() > ps.x) m_horizontal_bar->set_position(x0 + cw - ps.x);
    if (x0 - m_horizontal_bar->position_value() < 0) m_horizontal_bar->set_position(x0);
  }
  m_pending_column = -1;

  // The column count may have shrunk since the edit began, so the column is checked before it
  // indexes the offsets.
  if (m_editor && m_editor_column >= 0 && m_editor_column < columns) {
    const std::int32_t ex = m_offsets[static_cast<std::size_t>(m_editor_column)] - m_horizontal_bar->position_value();
    const std::int32_t ey = (m_editor_row - m_vertical_bar->position_value()) * h + hh;
    const std::int32_t cw = m_offsets[static_cast<std::size_t>(m_editor_column) + 1] -
                            m_offsets[static_cast<std::size_t>(m_editor_column)];
    // The editor is cut at the painter's right and bottom edges, down to an empty size when its
    // cell starts beyond them.
    const std::int32_t width = std::clamp(cw, 0, std::max(ps.x - ex, 0));
    const std::int32_t height = std::clamp(h, 0, std::max(ps.y - ey, 0));
    m_editor->set_bounds(m_painter->position() + Point{ex, ey}, Point{width, height});
    m_editor->set_visible(true);
  }
}

void ControlGrid::load() {
  ControlPanelAutoScroll::load();
  m_row_height = get_scaled_int(L"ItemHeight", 40);
  m_border_min = get_point(L"BorderMin", Point{0, 0});
  m_border_max = get_point(L"BorderMax", m_border_min);
  // The normal look is passed to the looks below and the selection look to the combined one, so
  // both must be loaded before their users.
  m_item_normal = Look(*this, L"ItemNormal", nullptr);
  m_item_selection = Look(*this, L"ItemSelection", &m_item_normal);
  m_item_highlight = Look(*this, L"ItemHighlight", &m_item_normal);
  m_item_selection_highlight = Look(*this, L"ItemSelectionHighlight", &m_item_selection);
  m_header_look = Look(*this, L"HeaderNormal", &m_item_normal);
  m_frame_normal = get_image(L"Normal", L"");
  m_frame_highlighted = get_image(L"Highlighted", L"");
  if (m_frame_highlighted.empty()) m_frame_highlighted = m_frame_normal;
  m_frame_disabled = get_image(L"Disabled", L"");
  if (m_frame_disabled.empty()) m_frame_disabled = m_frame_normal;
}

const Look& ControlGrid::item_look(bool selected, bool highlighted) const {
  if (selected && highlighted) return m_item_selection_highlight;
  if (selected) return m_item_selection;
  if (highlighted) return m_item_highlight;
  return m_item_normal;
}

// A running edit is committed first, which raises its end event. A null editor does only that. The
// editor must live in the inner container, since its focus is set there and its bounds are
// relative to the painter's position. The layout call places and shows it.
void ControlGrid::start_inplace_edit(Control* editor, std::int32_t column, std::int32_t row) {
  end_inplace_edit(true);
  if (!editor) return;
  if (&editor->owner() != &inner())
    gluck(L"ControlGrid::start_inplace_edit", L"inplace_control->get_container() != get_panel_container()");
  m_editor = editor;
  m_editor_column = column;
  m_editor_row = row;
  editor->set_z_order(1);
  inner().set_focused(editor);
  layout();
  invalidate();
}

// The cell is copied and the editor fields are cleared before hiding and unfocusing, because a
// focus change can lead back here and must then find no edit. The editor is hidden, not destroyed.
void ControlGrid::end_inplace_edit(bool commit) {
  if (!m_editor) return;
  Control* editor = m_editor;
  const EditEndInfo info{m_editor_column, m_editor_row, commit};
  m_editor = nullptr;
  m_editor_column = -1;
  m_editor_row = -1;
  editor->set_visible(false);
  inner().set_focused(nullptr);
  invalidate();
  inplace_edit_ended(info);  // last: its handler may destroy the grid
}

// --- painter

ControlGrid::Painter::Painter(ControlGrid& grid) : Control(grid.inner(), L"", without_kind), m_grid(&grid) {}

// The grid's own skin wish: asking the grid as a panel would ask its children, this painter among them.
bool ControlGrid::Painter::wants_gestures() const { return m_grid->Control::wants_gestures(); }

// Finds the cell under a point, also for points outside the painter, as happens during a drag. A
// row equal to the row count means no row there, yet the area can still be rows_area, so receivers
// must check the row.
ControlGrid::Painter::Hit ControlGrid::Painter::hit_at(Point p) const {
  Hit hit;
  const ControlGrid& g = *m_grid;
  const auto& offsets = g.m_offsets;
  const std::int64_t x = std::int64_t(p.x) - position().x + g.m_horizontal_bar->position_value();
  if (p.x >= position().x && x < offsets.back()) {
    // Finds the first offset beyond x; the column before it holds the point. With offsets 0, 40,
    // 100 an x of 40 belongs to column 1 at offset 0, and columns of no width are never hit.
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), x);
    hit.column = static_cast<std::int32_t>(it - offsets.begin()) - 1;
    hit.offset.x = static_cast<std::int32_t>(x - offsets[static_cast<std::size_t>(hit.column)]);
  }
  const std::int32_t rows = g.strategy().row_count();
  const std::int32_t h = g.row_height(0);
  const std::int32_t hh = g.header_height();
  const std::int32_t y = p.y - position().y;
  const std::int32_t top = g.get_top_row();
  if (h <= 0) {
    hit.row = rows;
  } else if (y < hh) {
    // Above the rows the top row is reported, with a negative offset telling how far above it the
    // point lies.
    hit.row = top;
    hit.offset.y = y - hh;
  } else {
    // Below the painter the row stays at the last one at least partly in view. With height 100,
    // header 20, rows of 30 and top 4, that is row 6. The offset then grows beyond the row height.
    const std::int32_t last_visible = top + std::max((size().y - hh - 1) / h, 0);
    const std::int32_t row = std::min(top + (y - hh) / h, last_visible);
    hit.offset.y = y - hh - (row - top) * h;
    hit.row = row >= rows ? rows : row;
  }
  if (y >= 0 && y < hh)
    hit.area = header_area;
  else if (y >= hh && y < size().y)
    hit.area = rows_area;
  return hit;
}

void ControlGrid::Painter::paint(Canvas& canvas, Point, Point) {
  ControlGrid& g = *m_grid;
  // Cells are drawn at full size even when partly or wholly scrolled out, so the clip is what
  // keeps them inside the painter.
  const ClipScope clip(canvas, position(), size());
  const auto& offsets = g.m_offsets;
  const std::int32_t columns = static_cast<std::int32_t>(offsets.size()) - 1;
  const std::int32_t hx = g.m_horizontal_bar->position_value();
  const std::int32_t hh = g.header_height();
  const std::int32_t h = g.row_height(0);
  for (std::int32_t i = 0; i < columns; ++i) {
    const auto c = static_cast<std::size_t>(i);
    g.paint_header_cell(i, canvas, Point{position().x + offsets[c] - hx, position().y},
                        Point{offsets[c + 1] - offsets[c], hh});
  }
  // With a height of 0, y would never reach the bottom and the loop would run through all
  // remaining rows.
  if (h > 0) {
    const std::int32_t rows = g.strategy().row_count();
    for (std::int32_t row = g.get_top_row(), y = hh; row < rows && y < size().y; ++row, y += h) {
      for (std::int32_t i = 0; i < columns; ++i) {
        const auto c = static_cast<std::size_t>(i);
        g.paint_cell(i, row, canvas, Point{position().x + offsets[c] - hx, position().y + y},
                     Point{offsets[c + 1] - offsets[c], h}, g.strategy().is_selected(i, row), g.strategy().is_highlighted(i, row));
      }
    }
  }
}

void ControlGrid::Painter::set_highlight_at(Point p) {
  const Hit hit = hit_at(p);
  if (hit.area == rows_area)
    m_grid->set_highlight(hit.column, hit.row);
  else
    m_grid->set_highlight(-1, -1);
}

void ControlGrid::Painter::on_pointer_move(Point p) {
  set_highlight_at(p);
  // Only the place of the press counts, so a drag that leaves the rows still reaches the strategy.
  if (m_press_area == rows_area) {
    const Hit hit = hit_at(p);
    m_grid->strategy().on_pointer_drag(hit.column, hit.row, hit.offset, p, this);
  }
}

void ControlGrid::Painter::on_pointer_leave() { m_grid->set_highlight(-1, -1); }

void ControlGrid::Painter::on_pointer_down(Point p, bool double_click) {
  const Hit hit = hit_at(p);
  // A press on the expander leaves m_press_area unset, so its release neither selects nor clicks
  // the row.
  if (hit.column == 0 && hit.offset.x < m_grid->expander_width(hit.row)) {
    m_grid->expander_clicked(CellInfo{0, hit.row, hit.offset, p, double_click});
    return;
  }
  m_press_area = hit.area;
  if (hit.area == rows_area) m_grid->strategy().on_pointer_down(hit.column, hit.row, hit.offset, p, this);
}

void ControlGrid::Painter::on_pointer_up(Point p, bool double_click) {
  const Hit hit = hit_at(p);
  const Area pressed = m_press_area;
  // Cleared before any handler runs, since a handler may destroy the grid and this painter with
  // it.
  m_press_area = no_area;
  if (pressed == header_area && hit.area == header_area) {
    m_grid->header_clicked(HeaderInfo{hit.column, hit.offset, p, double_click});
  } else if (pressed == rows_area) {
    // A selection made on release raises its event first, and its handler may destroy the grid.
    const auto life = this->life();
    // The strategy hears of each release that began in the rows, wherever it ends, so that it can
    // finish a drag. A click also needs the release to be over the rows.
    m_grid->strategy().on_pointer_up(hit.column, hit.row, hit.offset, p, this);
    if (!life.expired() && hit.area == rows_area)
      m_grid->item_clicked(CellInfo{hit.column, hit.row, hit.offset, p, double_click});
  }
}

void ControlGrid::Painter::on_context_down(Point p, bool) {
  const Hit hit = hit_at(p);
  if (hit.column == 0 && hit.offset.x < m_grid->expander_width(hit.row)) return;
  if (hit.area != rows_area) return;
  m_context_pressed = true;
  m_grid->strategy().on_context_down(hit.column, hit.row, this);
}

void ControlGrid::Painter::on_context_up(Point p, bool double_click) {
  if (!m_context_pressed) return;
  // Cleared before the strategy runs, as its events may destroy this object.
  m_context_pressed = false;
  const Hit hit = hit_at(p);
  const auto life = this->life();
  m_grid->strategy().on_context_up(hit.column, hit.row, this);
  if (life.expired()) return;  // a selection event's handler destroyed the grid
  if (hit.area == header_area)
    m_grid->header_context(HeaderInfo{hit.column, hit.offset, p, double_click});
  else if (hit.area == rows_area)
    m_grid->item_context(CellInfo{hit.column, hit.row, hit.offset, p, double_click});
}

bool ControlGrid::Painter::on_wheel(Point p, int steps) {
  // Three rows per step, with positive steps moving towards the first row: from top 10 one step
  // goes to 7.
  m_grid->set_top_row(m_grid->get_top_row() - 3 * steps);
  // The pointer has not moved but another row may now lie under it, so the highlight is worked out
  // again.
  set_highlight_at(p);
  return true;
}

}  // namespace skinner
