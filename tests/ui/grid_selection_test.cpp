// Selection strategies on their own, with a recording owner in place of a grid: keys of each
// strategy from each starting selection, pointer selection in and out of range, row insertion and
// removal, and the highlight.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/widgets/GridSelection.h"

namespace montaro::testing {
namespace {

namespace key = skinner::key;
using skinner::Point;

// The owner's side of a strategy: counts set by the test, callbacks recorded.
template <class Strategy>
class Owned : public Strategy {
 public:
  // Both counts are read from public fields at each call, so a case can set them after
  // construction and before it sends the first key or pointer event.
  std::int32_t row_count() const override { return rows; }
  std::int32_t column_count() const override { return columns; }
  void notify_selection_changed() override { ++changes; }
  void invalidate() override { ++repaints; }
  void make_column_visible(std::int32_t c) override { visible_column = c; }
  void make_row_visible(std::int32_t r) override { visible_row = r; }

  // The pointer test never sets these two, and its out-of-range points, row 5 and column 3, are
  // these very counts. Changing a default turns those points into real cells.
  std::int32_t rows = 5;
  std::int32_t columns = 3;
  int changes = 0;
  int repaints = 0;
  // The value -2 differs from every row and column in the cases and from -1, which stands for no
  // selection. A field still at -2 after a key shows that no scroll was asked for.
  std::int32_t visible_column = -2;
  std::int32_t visible_row = -2;
};

using Row = Owned<skinner::GridSelectionStrategySingleRow>;
using Column = Owned<skinner::GridSelectionStrategySingleColumn>;
using Cell = Owned<skinner::GridSelectionStrategySingleCell>;

// Both Up and Down from no selection land on row 0, and the page keys move by a single row. At the
// first or last row a move returns false and changes nothing.
TEST(GridSelectionRow, KeysMoveWithinTheRowsAndLetThePastEndKeysGo) {
  struct Case {
    std::int32_t rows, start;
    skinner::KeyCode key;
    bool handled;
    std::int32_t after;
  };
  const Case cases[] = {
      {5, -1, key::up, true, 0},        {5, 0, key::up, false, 0},       {5, 3, key::up, true, 2},
      {5, 3, key::page_up, true, 2},    {5, -1, key::down, true, 0},     {5, 2, key::down, true, 3},
      {5, 2, key::page_down, true, 3},  {5, 4, key::down, false, 4},     {5, 4, key::page_down, false, 4},
      {5, 2, key::home, true, 0},       {5, 2, key::end, true, 4},       {5, 2, key::left, false, 2},
      {5, 2, key::enter, false, 2},     {0, -1, key::down, false, -1},   {0, -1, key::home, false, -1},
      {1, -1, key::down, true, 0},      {1, 0, key::down, false, 0},
  };
  for (const Case& c : cases) {
    Row s;
    s.rows = c.rows;
    s.set_selected(c.start);
    // A highlight on row 1 gives a handled key something to remove, and lets the test see that an
    // ignored key leaves it alone.
    s.set_highlight(1, 1);
    // Drops whatever the setup counted, so that only a change made by the key is compared below.
    s.changes = 0;
    SCOPED_TRACE(::testing::Message() << "rows " << c.rows << " start " << c.start << " key " << c.key);
    EXPECT_EQ(s.selection_key_down(c.key), c.handled);
    EXPECT_EQ(s.get_selected(), c.after);
    // One move gives one notification. For example, End from row 2 of 5 goes to 4 and counts 1,
    // while Left from row 2 counts 0.
    EXPECT_EQ(s.changes, c.after != c.start ? 1 : 0);
    if (c.handled) {
      // No row shows the highlight after a key, and the selected row is scrolled into view.
      EXPECT_EQ(s.get_highlighted_row(), -1);
      EXPECT_EQ(s.get_highlighted_column(), 0);
      EXPECT_EQ(s.visible_row, c.after);
    } else {
      EXPECT_EQ(s.get_highlighted_row(), 1);
      EXPECT_EQ(s.visible_row, -2);
    }
  }
}

// Left at column 0 and Right at the last column return true although nothing moves, where the row
// strategy returns false at its ends. With no columns even Right is refused, and keys that move
// between rows are refused as well.
TEST(GridSelectionColumn, KeysClampAtTheEndsAndAreAlwaysHandled) {
  struct Case {
    std::int32_t columns, start;
    skinner::KeyCode key;
    bool handled;
    std::int32_t after;
  };
  const Case cases[] = {
      {3, -1, key::left, true, 0},  {3, 0, key::left, true, 0},    {3, 2, key::left, true, 1},
      {3, -1, key::right, true, 0}, {3, 2, key::right, true, 2},   {3, 0, key::right, true, 1},
      {3, 1, key::home, true, 0},   {3, 1, key::end, true, 2},     {3, 1, key::up, false, 1},
      {3, 1, key::page_down, false, 1}, {0, -1, key::right, false, -1},
  };
  for (const Case& c : cases) {
    Column s;
    s.columns = c.columns;
    s.set_selected(c.start);
    s.set_highlight(1, 1);
    SCOPED_TRACE(::testing::Message() << "columns " << c.columns << " start " << c.start << " key " << c.key);
    EXPECT_EQ(s.selection_key_down(c.key), c.handled);
    EXPECT_EQ(s.get_selected(), c.after);
    // The scroll request is expected even when the selection stays: Left on column 0 still asks
    // for column 0. Both parts of the highlight become -1, while a key on the row strategy leaves
    // the column part at 0.
    if (c.handled) {
      EXPECT_EQ(s.get_highlighted_column(), -1);
      EXPECT_EQ(s.get_highlighted_row(), -1);
      EXPECT_EQ(s.visible_column, c.after);
    }
  }
}

TEST(GridSelectionCell, KeysAlwaysLandOnARealCell) {
  struct Case {
    std::int32_t columns, rows;
    Point start;  // column, row
    skinner::KeyCode key;
    bool handled;
    Point after;
  };
  // Each key moves along one axis and stops at the edge: Right from {2, 1} with 3 columns stays
  // there and still returns true. A step from -1 lands on the first index, so Right from {-1, 2}
  // gives column 0, not 1. If either count is 0 there is no cell to go to and the key is refused.
  const Case cases[] = {
      {3, 5, {0, 0}, key::left, true, {0, 0}},    {3, 5, {2, 1}, key::left, true, {1, 1}},
      {3, 5, {2, 1}, key::right, true, {2, 1}},   {3, 5, {0, 1}, key::right, true, {1, 1}},
      {3, 5, {1, 0}, key::up, true, {1, 0}},      {3, 5, {1, 3}, key::up, true, {1, 2}},
      {3, 5, {1, 3}, key::down, true, {1, 4}},    {3, 5, {1, 4}, key::down, true, {1, 4}},
      {3, 5, {2, 3}, key::home, true, {0, 3}},    {3, 5, {0, 3}, key::end, true, {2, 3}},
      {3, 5, {1, 1}, key::page_down, false, {1, 1}}, {3, 5, {1, 1}, key::page_up, false, {1, 1}},
      {3, 5, {1, 1}, key::enter, false, {1, 1}},  {0, 5, {0, 0}, key::right, false, {0, 0}},
      {3, 0, {0, 0}, key::down, false, {0, 0}},
      // A cleared column or row becomes the first one: Down no longer selects a missing cell, and
      // Up, Left and Right do not keep a column of -1 either.
      {3, 5, {-1, 2}, key::down, true, {0, 3}},   {3, 5, {-1, 2}, key::up, true, {0, 1}},
      {3, 5, {-1, -1}, key::down, true, {0, 0}},  {3, 5, {-1, -1}, key::up, true, {0, 0}},
      {3, 5, {-1, 2}, key::left, true, {0, 2}},   {3, 5, {-1, 2}, key::right, true, {0, 2}},
      {3, 5, {2, -1}, key::right, true, {2, 0}},  {3, 5, {1, -1}, key::end, true, {2, 0}},
  };
  for (const Case& c : cases) {
    Cell s;
    s.columns = c.columns;
    s.rows = c.rows;
    s.set_selected(c.start.x, c.start.y);
    SCOPED_TRACE(::testing::Message() << "start " << c.start.x << "," << c.start.y << " key " << c.key);
    EXPECT_EQ(s.selection_key_down(c.key), c.handled);
    EXPECT_EQ(s.get_selected_column(), c.after.x);
    EXPECT_EQ(s.get_selected_row(), c.after.y);
    if (c.handled) {
      // After a key the highlight sits on the selected cell, where the other two strategies clear
      // it, and both the column and the row are asked to be visible.
      EXPECT_EQ(s.get_highlighted_column(), c.after.x);
      EXPECT_EQ(s.get_highlighted_row(), c.after.y);
      EXPECT_EQ(s.visible_column, c.after.x);
      EXPECT_EQ(s.visible_row, c.after.y);
      EXPECT_TRUE(s.is_selected(c.after.x, c.after.y));
    }
  }
}

TEST(GridSelection, PointerSelectsOnlyCellsInRangeAndReleasesSelectNothing) {
  // (column, row) given to down, drag and context-down; the row count is 5, the column count 3.
  struct Case {
    Point at;
    std::int32_t row_after, column_after;
    Point cell_after;
  };
  const Case cases[] = {
      {{1, 2}, 2, 1, {1, 2}},
      {{-1, 2}, 2, -1, {0, 0}},  // no column: the row strategy ignores it, the others select nothing
      {{1, 5}, -1, 1, {0, 0}},   // the row count means no row
      {{3, 1}, 1, -1, {0, 0}},
  };
  // Runs every point through three entries: 0 is a press, 1 a drag with no press before it, 2 a
  // context press. All three must select by the same rules.
  for (int how = 0; how < 3; ++how) {
    for (const Case& c : cases) {
      // Fresh strategies for each point: row and column start with nothing selected, the cell
      // strategy on {0, 0}, which is why a refused point leaves {0, 0} in the table.
      Row r;
      Column col;
      Cell cell;
      SCOPED_TRACE(::testing::Message() << "how " << how << " at " << c.at.x << "," << c.at.y);
      auto feed = [&](skinner::GridSelectionStrategy& s) {
        if (how == 0) s.on_pointer_down(c.at.x, c.at.y, {}, {}, nullptr);
        if (how == 1) s.on_pointer_drag(c.at.x, c.at.y, {}, {}, nullptr);
        if (how == 2) s.on_context_down(c.at.x, c.at.y, nullptr);
        // The releases are sent to (0, 0) on purpose. If one of them selected, the first case
        // would end on row 0 and column 0 instead of row 2 and column 1.
        s.on_pointer_up(0, 0, {}, {}, nullptr);
        s.on_context_up(0, 0, nullptr);
      };
      feed(r), feed(col), feed(cell);
      EXPECT_EQ(r.get_selected(), c.row_after);
      EXPECT_EQ(col.get_selected(), c.column_after);
      EXPECT_EQ(cell.get_selected_column(), c.cell_after.x);
      EXPECT_EQ(cell.get_selected_row(), c.cell_after.y);
      // A refused point leaves the starting cell and raises no change. The comparison works
      // because no case selects {0, 0} itself.
      EXPECT_EQ(cell.changes, (c.cell_after == Point{0, 0} ? 0 : 1));
    }
  }
}

TEST(GridSelectionRow, InsertedAndRemovedRowsShiftOrClearTheSelection) {
  struct Case {
    std::int32_t selected;
    bool insert;
    std::int32_t after, count;
    std::int32_t result;
  };
  // The block begins one row past "after". Inserting 2 rows after row 1 moves a selection on 2 to
  // 4, and after row 2 leaves it. Removing 2 after row 2 takes rows 3 and 4, so 5 becomes 3;
  // removing 3 takes row 5 too and clears the selection to -1. An "after" of -1 means before the
  // first row, so 0 becomes 1.
  const Case cases[] = {
      {2, true, 2, 2, 2},  {2, true, 1, 2, 4},   {-1, true, -5, 3, -1}, {0, true, -1, 1, 1},
      {5, false, 2, 2, 3}, {5, false, 2, 3, -1}, {5, false, 5, 2, 5},   {3, false, 2, 1, -1},
      {-1, false, -3, 2, -1},
  };
  for (const Case& c : cases) {
    Row s;
    s.rows = 10;
    s.set_selected(c.selected);
    s.changes = 0;
    SCOPED_TRACE(::testing::Message() << c.selected << (c.insert ? " insert " : " remove ") << c.after << "+" << c.count);
    if (c.insert)
      s.on_rows_inserted(c.after, c.count);
    else
      s.on_rows_removed(c.after, c.count);
    EXPECT_EQ(s.get_selected(), c.result);
    // A shifted index counts as a change even though the same row stays selected under its new
    // number.
    EXPECT_EQ(s.changes, c.result != c.selected ? 1 : 0);
  }
  // The other strategies keep their selection.
  Cell cell;
  // Removing 4 rows after row 0 takes rows 1 to 4, which include the selected row 3, and still the
  // cell strategy keeps its index.
  cell.set_selected(1, 3);
  cell.on_rows_removed(0, 4);
  EXPECT_EQ(cell.get_selected_row(), 3);
}

// Repeating the same position must not repaint, while a new column alone does, even for the row
// strategy, which shows the same row either way.
TEST(GridSelection, HighlightRepaintsOnlyWhenItMovesAndMatchesByStrategy) {
  Row r;
  r.set_highlight(2, 3);
  r.set_highlight(2, 3);
  EXPECT_EQ(r.repaints, 1);
  r.set_highlight(1, 3);
  EXPECT_EQ(r.repaints, 2);
  EXPECT_TRUE(r.is_highlighted(0, 3));  // a whole row
  Column col;
  col.set_highlight(2, 3);
  EXPECT_TRUE(col.is_highlighted(2, 0));  // a whole column
  EXPECT_FALSE(col.is_highlighted(1, 3));
  Cell cell;
  cell.set_highlight(2, 3);
  EXPECT_TRUE(cell.is_highlighted(2, 3));
  EXPECT_FALSE(cell.is_highlighted(2, 0));
  EXPECT_TRUE(cell.is_selected(0, 0));  // a cell grid starts on the first cell
}

}  // namespace
}  // namespace montaro::testing
