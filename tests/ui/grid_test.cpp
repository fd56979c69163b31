// The grid with each strategy: column layout, scroll positions and pending scrolls, the painter's
// cell geometry, pointer and wheel input, keys, in-place editing and the cells it paints.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/FormTesting.h"
#include "ui/widgets/Grid.h"

namespace montaro::testing {
namespace {

namespace key = skinner::key;
using skinner::CellInfo;
using skinner::Control;
using skinner::ControlGrid;

// A grid whose rows, columns and widths the test sets; it records the cells it paints.
template <class Strategy>
class TestGrid : public ControlGrid, public Strategy {
 public:
  // The name ties the grid to the control of that name in the skin, and load() reads its item
  // height and borders from there.
  TestGrid(skinner::Container& owner, const std::wstring& name) : ControlGrid(owner, name, from_skin) {}

  std::int32_t row_count() const override { return rows; }
  std::int32_t column_count() const override { return static_cast<std::int32_t>(widths.size()); }
  // A positive width is fixed in pixels and a negative one is a share of the space left over, so
  // -2 gets twice as much as -1. There is no range check: c must be below column_count().
  std::int32_t column_width(std::int32_t c) const override { return widths[static_cast<std::size_t>(c)]; }
  std::int32_t header_height() const override { return header; }
  std::int32_t expander_width(std::int32_t) const override { return expander; }
  void expander_clicked(const CellInfo& cell) override { expanders.push_back(cell.row); }
  void paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas&, Point at, Point size, bool selected,
                  bool highlighted) override {
    // Gives texts such as "1,1@60,45 150,20 sel": column, row, position, size, then the flags. The
    // list only grows, so a second paint appends to the first.
    cells.push_back(std::to_wstring(column) + L"," + std::to_wstring(row) + L"@" + Probe::at(at) + L" " +
                    Probe::at(size) + (selected ? L" sel" : L"") + (highlighted ? L" hl" : L""));
  }
  void paint_header_cell(std::int32_t column, skinner::Canvas&, Point at, Point size) override {
    headers.push_back(std::to_wstring(column) + L"@" + Probe::at(at) + L" " + Probe::at(size));
  }

  // Control and the strategy both have an on_pointer_down, with different parameters. Going
  // through the Control base says which one the test means.
  Control& control() { return *this; }
  skinner::GridSelectionStrategy& selection() { return *this; }

  std::int32_t rows = 10;
  // One proportional column by default, which fills the painter's width.
  std::vector<std::int32_t> widths{-1};
  std::int32_t header = 0;
  std::int32_t expander = 0;
  std::vector<std::wstring> cells;
  std::vector<std::wstring> headers;
  std::vector<std::int32_t> expanders;
};

using RowGrid = TestGrid<skinner::GridSelectionStrategySingleRow>;
using CellGrid = TestGrid<skinner::GridSelectionStrategySingleCell>;

// Records the grid events that bubble up to the form's owner.
class GridEvents : public OwnerRecorder {
 public:
  // Events are stored as text in the order they arrive, so a test can compare the whole sequence,
  // for example that the selection changes before the click is reported.
  void on_item_clicked(Control*, const CellInfo& c) override {
    journal.push_back(L"item " + std::to_wstring(c.column) + L"," + std::to_wstring(c.row));
  }
  void on_item_context(Control*, const CellInfo& c) override {
    journal.push_back(L"context " + std::to_wstring(c.column) + L"," + std::to_wstring(c.row));
  }
  void on_header_clicked(Control*, const skinner::HeaderInfo& h) override {
    journal.push_back(L"header " + std::to_wstring(h.column));
  }
  void on_header_context(Control*, const skinner::HeaderInfo& h) override {
    journal.push_back(L"header-context " + std::to_wstring(h.column));
  }
  void on_selection_changed(Control*) override { journal.push_back(L"selection"); }
  void on_inplace_edit_end(Control*, const skinner::EditEndInfo& e) override {
    journal.push_back(L"edit-end " + std::to_wstring(e.column) + L"," + std::to_wstring(e.row) +
                      (e.commit ? L" commit" : L" cancel"));
  }
};

// Four variants of one grid: rows of 20 pixels, rows of height 0 with a minimum border, no values
// at all to show the defaults, and rows of 20 with scroll bars 10 wide. Only "bars" gives up
// painter space to its bars; "grid" keeps its full size even when the rows overflow.
const char* const grid_skin = R"(
<skin name="Grids"><resolution width="240" height="320"/>
  <form name="F"><pair key="Size" x="240" y="200"/>
    <control name="grid" type="TestGrid"><int key="ItemHeight">20</int></control>
    <control name="flat" type="TestGrid"><int key="ItemHeight">0</int><pair key="BorderMin" x="2" y="3"/></control>
    <control name="plain" type="TestGrid"/>
    <control name="bars" type="TestGrid"><int key="ItemHeight">20</int><int key="ScrollWidth">10</int></control>
  </form>
</skin>)";

class GridTest : public FormTest {
 protected:
  void SetUp() override {
    use_skin(grid_skin);
    // The skin has to be in place first, because the form is looked up in it by name. Passing the
    // recorder as the form's owner is what brings the grid events into the journal.
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", &events);
    form->load();
  }
  // The grids are locals of the test bodies and are gone by now, so none of them outlives the form
  // it was built on.
  void TearDown() override { form.reset(); }

  // Loads the grid and lays it out at (10, 10) with a 200 x 100 painter.
  template <class G>
  void place(G& g, Point size = {200, 100}) {
    // Loading comes first, because the layout needs the row height and bar width from the skin.
    // Rows, widths and header should be set before this call; a later change needs relayout().
    g.control().load();
    g.control().set_bounds(Point{10, 10}, size);
  }
  // Paints once with the whole 240 x 320 surface as the clip, so the positions recorded in cells
  // and headers are form coordinates.
  void paint(ControlGrid& g) {
    platform::gfx::Surface surface(240, 320);
    skinner::CanvasImpl impl(surface, Point{}, Point{240, 320});
    skinner::Canvas canvas(impl);
    g.paint(canvas, Point{}, Point{240, 320});
  }
  // Empties the journal as it hands it over, so the next check sees only what happened after this
  // one.
  Journal events_taken() {
    Journal j = events.journal;
    events.journal.clear();
    return j;
  }

  GridEvents events;
  std::unique_ptr<skinner::Form> form;
};

TEST_F(GridTest, SkinValuesAndTheirDefaults) {
  RowGrid g(*form, L"grid");
  RowGrid flat(*form, L"flat");
  RowGrid plain(*form, L"plain");
  g.control().load();
  flat.control().load();
  plain.control().load();
  EXPECT_EQ(g.row_height(0), 20);
  // A height of 0 in the skin is kept as it is; the default of 40 applies only when the value is
  // absent, as for "plain".
  EXPECT_EQ(flat.row_height(0), 0);
  EXPECT_EQ(plain.row_height(0), 40);
  EXPECT_EQ(flat.cell_border_min(), (Point{2, 3}));
  EXPECT_EQ(flat.cell_border_max(), (Point{2, 3}));  // BorderMax defaults to BorderMin
  EXPECT_EQ(plain.cell_border_min(), (Point{0, 0}));
  // The painter lives in an inner container, and that container, not the form, is the parent an
  // in-place editor needs.
  EXPECT_EQ(g.get_container(), &g.painter().owner());
}

// There is one offset more than there are columns, and the last is the full content width. For a
// painter of 301 the fixed 100 leaves 201, shared as 100 and 101. For shares of 1, 2 and 1 in 100
// pixels, one share is 25. When fixed columns already overflow, a proportional one gets width 0,
// which shows as 150 twice.
TEST_F(GridTest, ColumnOffsetsShareTheSpaceLeftByFixedColumns) {
  struct Case {
    std::vector<std::int32_t> widths;
    std::int32_t painter_width;
    std::vector<std::int32_t> offsets;
  };
  const Case cases[] = {
      {{-1, 100, -1}, 301, {0, 100, 200, 301}},  // the last proportional column takes the odd pixel
      {{-1, -2, -1}, 100, {0, 25, 75, 100}},
      {{50, 60}, 100, {0, 50, 110}},
      {{150, -1, 100}, 200, {0, 150, 150, 250}},  // fixed columns wider than the painter
      {{}, 100, {0}},
  };
  for (const Case& c : cases) {
    RowGrid g(*form, L"grid");
    g.widths = c.widths;
    place(g, Point{c.painter_width, 100});
    EXPECT_EQ(g.column_offsets(), c.offsets) << "painter " << c.painter_width;
    EXPECT_EQ(g.horizontal_bar().max(), c.offsets.back());
    // The page never exceeds the content: widths 50 and 60 in a painter of 100 give a range of 110
    // and a page of 100, and no columns give 0 for both.
    EXPECT_EQ(g.horizontal_bar().get_page(), std::min(c.painter_width, c.offsets.back()));
  }
}

TEST_F(GridTest, PaintsHeaderCellsThenTheVisibleRowsWithSelectionAndHighlight) {
  RowGrid g(*form, L"grid");
  g.rows = 100;
  g.widths = {50, -1};
  g.header = 15;
  place(g);
  g.set_selected(1);
  g.set_highlight(0, 2);
  paint(g);
  EXPECT_EQ(g.headers, (std::vector<std::wstring>{L"0@10,10 50,15", L"1@60,10 150,15"}));
  // (100 - 15) / 20 = 4 whole rows and a part of a fifth.
  ASSERT_EQ(g.cells.size(), 10u);
  // Rows start at 10 + 15 = 25, and cells come row by row, so index 3 is column 1 of row 1. Row 4
  // starts at 25 + 4 * 20 = 105 and is passed at its full height of 20, although the painter ends
  // at 110.
  EXPECT_EQ(g.cells[0], L"0,0@10,25 50,20");
  EXPECT_EQ(g.cells[3], L"1,1@60,45 150,20 sel");
  EXPECT_EQ(g.cells[4], L"0,2@10,65 50,20 hl");
  EXPECT_EQ(g.cells[9], L"1,4@60,105 150,20");
  // The page counts whole rows only, 4, while the painter draws 5 to fill the partial one.
  EXPECT_EQ(g.vertical_bar().get_page(), 4);
  EXPECT_EQ(g.vertical_bar().max(), 100);
}

TEST_F(GridTest, WithoutRowsOnlyTheHeaderIsPaintedAndATapSelectsNothing) {
  RowGrid g(*form, L"grid");
  g.rows = 0;
  g.header = 15;
  place(g);
  // The header ends at y 25, so y 40 falls in the first row slot. The strategy refuses it, but the
  // click event is still raised, so an owner has to check the row against the count.
  g.control().on_pointer_down(Point{20, 40}, false);
  g.control().on_pointer_up(Point{20, 40}, false);
  paint(g);
  EXPECT_EQ(g.headers.size(), 1u);
  EXPECT_TRUE(g.cells.empty());
  EXPECT_EQ(g.get_selected(), -1);
  // The click names row 0, which is the row count: no row.
  EXPECT_EQ(events_taken(), Journal{L"item 0,0"});
}

TEST_F(GridTest, PointsMapToCellsRowsAndAreas) {
  RowGrid g(*form, L"grid");
  g.rows = 6;
  g.widths = {50, 80};
  g.header = 10;
  place(g);  // painter (10,10) 200 x 100: rows at y 20, 40, 60, 80, 100 (a partial last one)
  using H = ControlGrid::Painter;
  struct Case {
    Point p;
    std::int32_t column, row;
    Point offset;
    H::Area area;
  };
  // Offsets are measured from the top left of the cell hit. Column 1 starts at x 60 and row 0 at y
  // 20, so (65, 25) gives {5, 5}, and the header point (10, 10) gives -10 because it lies above
  // row 0. Column ends are exclusive: the last one ends at 140, so x 140 has no column and an x
  // offset of 0.
  const Case cases[] = {
      {{10, 10}, 0, 0, {0, -10}, H::header_area},
      {{65, 25}, 1, 0, {5, 5}, H::rows_area},
      {{59, 59}, 0, 1, {49, 19}, H::rows_area},
      {{140, 30}, -1, 0, {0, 10}, H::rows_area},   // right of the last column
      {{9, 30}, -1, 0, {0, 10}, H::rows_area},     // left of the painter
      {{20, 109}, 0, 4, {10, 9}, H::rows_area},   // the last visible row, cut by the painter
      {{20, 115}, 0, 4, {10, 15}, H::no_area},     // below the painter: never beyond that row
  };
  for (const Case& c : cases) {
    const H::Hit hit = g.painter().hit_at(c.p);
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(hit.column, c.column);
    EXPECT_EQ(hit.row, c.row);
    EXPECT_EQ(hit.offset, c.offset);
    EXPECT_EQ(hit.area, c.area);
  }
  // Scrolled to the end the rows past the count are no rows.
  g.rows = 3;
  // With 3 rows left, (90 - 20) / 20 = 3 equals the count. The hit still returns it, so code using
  // a hit must treat a row at or past the count as none.
  g.relayout();
  EXPECT_EQ(g.painter().hit_at(Point{20, 90}).row, 3);
}

TEST_F(GridTest, TapsSelectAndClickOnlyWhereTheyStartedAndEnded) {
  RowGrid g(*form, L"grid");
  g.header = 10;
  place(g);
  struct Case {
    Point down, up;
    Journal events;
    std::int32_t selected;
  };
  // The press selects at once, while the click waits for the release. With the header ending at y
  // 20, y 45 is row (45 - 20) / 20 = 1.
  const Case cases[] = {
      {{20, 45}, {20, 45}, {L"selection", L"item 0,1"}, 1},
      {{20, 15}, {20, 17}, {L"header 0"}, -1},
      {{20, 15}, {20, 45}, {}, -1},             // header press released on the rows: nothing
      {{20, 45}, {20, 15}, {L"selection"}, 1},  // row press released in the header: no click
  };
  for (const Case& c : cases) {
    // The selection is cleared before the journal, so that an event raised by the clearing is not
    // taken for one of the tap.
    g.set_selected(-1);
    events.journal.clear();
    g.control().on_pointer_down(c.down, false);
    g.control().on_pointer_up(c.up, false);
    EXPECT_EQ(events_taken(), c.events) << c.down.y << " -> " << c.up.y;
    EXPECT_EQ(g.get_selected(), c.selected);
  }
}

TEST_F(GridTest, DraggingSelectsAndMovingHighlightsTheRowUnderThePointer) {
  RowGrid g(*form, L"grid");
  place(g);
  // Without a header, y 55 is row (55 - 10) / 20 = 2, and y 75 below is row 3.
  g.control().on_pointer_move(Point{20, 55});
  EXPECT_EQ(g.get_highlighted_row(), 2);
  EXPECT_EQ(g.get_selected(), -1);  // moving without a press selects nothing
  g.control().on_pointer_down(Point{20, 15}, false);
  g.control().on_pointer_move(Point{20, 75});
  EXPECT_EQ(g.get_selected(), 3);
  g.control().on_pointer_up(Point{20, 75}, false);
  EXPECT_TRUE(g.selection_key_down(key::down));
  EXPECT_EQ(g.get_highlighted_row(), -1);  // a key removes the pointer's highlight
  // Leaving also sets the highlighted column to -1, which the key before it does not do for a row
  // strategy.
  g.control().on_pointer_leave();
  EXPECT_EQ(g.get_highlighted_column(), -1);
}

TEST_F(GridTest, ContextPressSelectsAndItsReleaseRaisesTheContextEvent) {
  RowGrid g(*form, L"grid");
  g.header = 10;
  place(g);
  g.control().on_context_down(Point{20, 45}, false);
  // For the context button the release place decides the event: a press on a row released in the
  // header gives a header event, where an ordinary tap gives none. The press must still have been
  // on the rows, as the next pair shows.
  g.control().on_context_up(Point{20, 15}, false);
  EXPECT_EQ(events_taken(), (Journal{L"selection", L"header-context 0"}));
  g.control().on_context_down(Point{20, 15}, false);  // in the header: no press
  g.control().on_context_up(Point{20, 45}, false);
  EXPECT_EQ(events_taken(), Journal{});
  g.control().on_context_down(Point{20, 65}, false);
  g.control().on_context_up(Point{20, 65}, false);
  EXPECT_EQ(events_taken(), (Journal{L"selection", L"context 0,2"}));
}

TEST_F(GridTest, TheExpanderAreaTakesThePressInsteadOfTheSelection) {
  RowGrid g(*form, L"grid");
  g.expander = 12;
  place(g);
  // The expander covers x 10 to 21 of the row, so x 15 is inside it and x 22 is not. The press
  // reports row (35 - 10) / 20 = 1 to the expander handler, with no selection and no click event.
  g.control().on_pointer_down(Point{15, 35}, false);
  g.control().on_pointer_up(Point{15, 35}, false);
  EXPECT_EQ(g.expanders, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(g.get_selected(), -1);
  EXPECT_EQ(events_taken(), Journal{});
  g.control().on_pointer_down(Point{22, 35}, false);
  EXPECT_EQ(g.get_selected(), 1);
}

TEST_F(GridTest, WheelAndKeysScrollTheTopRowWithinTheRows) {
  RowGrid g(*form, L"grid");
  g.rows = 20;
  place(g);  // page of 5 rows
  // One wheel step is 3 rows, and a negative step moves down. Ten more steps would reach 33 and
  // stop at 20 - 5 = 15, then two steps up give 9.
  EXPECT_TRUE(g.control().on_wheel(Point{20, 20}, -1));
  EXPECT_EQ(g.get_top_row(), 3);
  g.control().on_wheel(Point{20, 20}, -10);
  EXPECT_EQ(g.get_top_row(), 15);  // rows - page
  g.control().on_wheel(Point{20, 20}, 2);
  EXPECT_EQ(g.get_top_row(), 9);
  // A selected row below the page scrolls into view at the next layout.
  EXPECT_TRUE(g.control().on_key_down(key::end));
  // The key only notes that row 19 should be visible; the top row stays put until the next layout
  // applies it. A check without relayout() would see the old position.
  EXPECT_EQ(g.get_top_row(), 9);
  g.relayout();
  EXPECT_EQ(g.get_top_row(), 15);
  EXPECT_TRUE(g.control().on_key_down(key::home));
  g.relayout();
  EXPECT_EQ(g.get_top_row(), 0);
  // Up on the first row is not handled, so the container may move the focus on.
  EXPECT_FALSE(g.control().on_key_down(key::up));
  // The Apps key never reaches the strategy.
  EXPECT_TRUE(g.control().on_key_down(key::apps));
  EXPECT_EQ(g.get_selected(), 0);
}

TEST_F(GridTest, ScrollBarsAppearWhenTheContentOverflowsAndCountRowsAndPixels) {
  struct Case {
    std::int32_t rows;
    std::vector<std::int32_t> widths;
    bool vertical, horizontal;
    Point painter;
  };
  // Rows take 20 pixels each: 3 rows need 60 and fit, 20 rows need 400 and bring the vertical bar,
  // which takes 10 from the width. Widths of 150 and 100 exceed 200 and bring the horizontal bar,
  // which takes 10 from the height.
  const Case cases[] = {
      {3, {-1}, false, false, {200, 100}},
      {20, {-1}, true, false, {190, 100}},
      {3, {150, 100}, false, true, {200, 90}},
      {20, {150, 100}, true, true, {190, 90}},
  };
  for (const Case& c : cases) {
    RowGrid g(*form, L"bars");
    g.rows = c.rows;
    g.widths = c.widths;
    place(g);
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(g.vertical_bar().own_visible(), c.vertical);
    EXPECT_EQ(g.horizontal_bar().own_visible(), c.horizontal);
    EXPECT_EQ(g.painter().size(), c.painter);
    EXPECT_EQ(g.vertical_bar().max(), c.rows);
    // With a painter height of 90 there are 4 whole rows, but a grid of 3 rows has a page of 3.
    EXPECT_EQ(g.vertical_bar().get_page(), std::min(c.painter.y / 20, c.rows));
    EXPECT_EQ(g.horizontal_bar().max(), g.column_offsets().back());
  }
  // Moving the bar moves the rows the painter shows.
  RowGrid g(*form, L"bars");
  g.rows = 20;
  place(g);
  // Unlike a scroll asked for by a key, moving the bar takes effect at once, with no layout
  // needed: the first visible row is 7 for hits and painting alike.
  g.vertical_bar().set_position(7);
  EXPECT_EQ(g.get_top_row(), 7);
  EXPECT_EQ(g.painter().hit_at(Point{20, 15}).row, 7);
  paint(g);
  EXPECT_EQ(g.cells.front(), L"0,7@10,10 190,20");
}

TEST_F(GridTest, PendingColumnsScrollHorizontallyLeftEdgeFirst) {
  CellGrid g(*form, L"grid");
  // The column offsets are 0, 120, 240 and 540. Right goes from the starting cell to column 1,
  // whose right edge at 240 needs a scroll of 240 - 200 = 40. Column 2 would need 340 to show its
  // right edge, which would hide its left one, so the scroll stops at 240.
  g.widths = {120, 120, 300};
  place(g);
  EXPECT_TRUE(g.control().on_key_down(key::right));
  // Each key is followed by a layout, because the wanted column is only scrolled to there.
  g.relayout();
  EXPECT_EQ(g.get_horizontal_position(), 40);  // the right edge of column 1 at the painter's
  EXPECT_TRUE(g.control().on_key_down(key::right));
  g.relayout();
  EXPECT_EQ(g.get_horizontal_position(), 240);  // column 2 is wider than the painter: its left edge
  EXPECT_EQ(g.painter().hit_at(Point{10, 20}).column, 2);
  EXPECT_TRUE(g.control().on_key_down(key::home));
  g.relayout();
  EXPECT_EQ(g.get_horizontal_position(), 0);
}

TEST_F(GridTest, ARowHeightOfZeroPutsNoPointOnARowAndLeavesTheRangesAlone) {
  RowGrid g(*form, L"flat");
  place(g);
  // The grid has 10 rows by default, yet the range stays 0, since no row count can be turned into
  // pages without a height.
  EXPECT_EQ(g.vertical_bar().max(), 0);
  g.control().on_pointer_down(Point{20, 20}, false);
  g.control().on_pointer_up(Point{20, 20}, false);
  EXPECT_EQ(g.get_selected(), -1);
  // With no height to divide by, the hit answers the row count, the usual value for no row, and so
  // the tap above selects nothing.
  EXPECT_EQ(g.painter().hit_at(Point{20, 20}).row, g.rows);
  paint(g);
  EXPECT_TRUE(g.cells.empty());
}

TEST_F(GridTest, InplaceEditorSitsOnItsCellAndEndsByKeyTapFocusAndDisabling) {
  RowGrid g(*form, L"grid");
  g.widths = {60, -1};
  g.rows = 20;
  place(g);
  // The editor is made in the grid's inner container, as start_inplace_edit() requires, and starts
  // hidden. The grid shows and hides this one control through all the cases and never destroys it.
  Probe editor(*g.get_container(), L"editor", &journal, Control::without_kind);
  editor.set_visible(false);
  struct Case {
    const char* how;
    Journal events;
  };
  const Case cases[] = {
      {"escape", {L"edit-end 1,7 cancel"}},
      {"enter", {L"edit-end 1,7 commit"}},
      {"tap", {L"selection", L"edit-end 1,7 commit", L"item 0,0"}},  // the press first reaches the cells
      {"focus", {L"edit-end 1,7 commit"}},
      {"disable", {L"edit-end 1,7 cancel"}},
      {"restart", {L"edit-end 1,7 commit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Puts back what the previous case changed: the tap needs an empty selection to raise its
    // event again, and the disabling case leaves the grid disabled.
    g.set_selected(-1);
    g.control().set_enabled(true);
    events.journal.clear();
    g.start_inplace_edit(&editor, 1, 7);
    ASSERT_EQ(g.editor(), &editor);
    // Row 7 lies below the page of 5: the top row follows it, and the editor covers the cell.
    EXPECT_EQ(g.get_top_row(), 3);
    // The top row becomes 7 - 5 + 1 = 3, so row 7 is the fifth one shown, at y 10 + 4 * 20 = 90.
    // Column 1 starts at 10 + 60 = 70 and gets the remaining 140 pixels.
    EXPECT_EQ(editor.position(), (Point{70, 10 + 4 * 20}));
    EXPECT_EQ(editor.size(), (Point{140, 20}));
    EXPECT_TRUE(editor.own_visible());
    EXPECT_EQ(g.get_container()->focused(), &editor);
    const std::string how = c.how;
    if (how == "escape") {
      // Escape and Enter are sent to the grid, which takes them itself to end the edit, instead of
      // passing them to the editor as it does with Left further down.
      EXPECT_TRUE(g.control().on_key_down(key::escape));
    }
    if (how == "enter") {
      EXPECT_TRUE(g.control().on_key_down(key::enter));
    }
    if (how == "tap") {
      // Brings row 0 back under y 15, which would otherwise hit row 3. The scroll does not end the
      // edit, as the expected events show: the commit comes only after the selection made by the
      // press.
      g.set_top_row(0);
      g.control().on_pointer_down(Point{20, 15}, false);
      g.control().on_pointer_up(Point{20, 15}, false);
    }
    if (how == "focus") g.control().on_focus_lost();
    if (how == "disable") g.control().set_enabled(false);
    if (how == "restart") {
      // Starting again commits the open edit first. With no editor given, no new edit begins, so
      // editor() is null afterwards as in the other cases.
      g.start_inplace_edit(nullptr, 0, 0);
    }
    EXPECT_EQ(events_taken(), c.events);
    EXPECT_EQ(g.editor(), nullptr);
    EXPECT_FALSE(editor.own_visible());
  }
  // Other keys go to the editor while it is open.
  g.control().set_enabled(true);
  g.start_inplace_edit(&editor, 0, 0);
  // This is the probe's own journal, separate from the one that records grid events.
  journal.clear();
  g.control().on_key_down(key::left);
  EXPECT_EQ(take(), (Journal{L":key " + std::to_wstring(key::left)}));  // a probe made by code has no name
  // The editor is declared after the grid and so is destroyed before it. Ending the edit here
  // keeps the grid from holding a control that is gone.
  g.end_inplace_edit(true);
}

TEST_F(GridTest, AnEditorOutsideTheInnerContainerIsAFatalFault) {
  RowGrid g(*form, L"grid");
  place(g);
  // The parent here is the form, while an editor has to sit in the container from get_container().
  // The call runs in a child process under EXPECT_DEATH, so the fault does not end the test run.
  Probe stranger(*form, L"stranger", nullptr, Control::without_kind);
  EXPECT_DEATH(g.start_inplace_edit(&stranger, 0, 0), "");
}

}  // namespace
}  // namespace montaro::testing
