// Tree control: branch pictures, expander clicks, and row changes handed to the strategy.
#include "ui/widgets/Tree.h"

namespace skinner {

// Turns grid rows into tree nodes: painting and expander clicks look the node up by row, and the
// geometry comes from the free functions of TreeNode.h. A click that toggles a node comes back
// through the TreeRows callbacks, which lay the grid out again and then inform the selection
// strategy. The root belongs to the deriving class and does not exist yet while this constructor
// runs. load() fills the pictures and the branch width that painting and hit testing share.
ControlTree::ControlTree(Container& owner, const std::wstring& name, Kind kind) : ControlGrid(owner, name, kind) {}

void ControlTree::load() {
  ControlGrid::load();
  // Slots are picked by enum value, so the order of these calls is free while the array must keep
  // one slot per TreeBranchPicture value.
  m_pictures[static_cast<int>(TreeBranchPicture::Opened)] = get_image(L"Opened", L"");
  m_pictures[static_cast<int>(TreeBranchPicture::Closed)] = get_image(L"Closed", L"");
  m_pictures[static_cast<int>(TreeBranchPicture::Cross)] = get_image(L"Cross", L"");
  m_pictures[static_cast<int>(TreeBranchPicture::Line)] = get_image(L"Line", L"");
  m_pictures[static_cast<int>(TreeBranchPicture::Branch)] = get_image(L"Branch", L"");
  m_pictures[static_cast<int>(TreeBranchPicture::Space)] = get_image(L"Space", L"");
  // Without the key the width stays 0: rows are not indented and expander clicks do nothing.
  m_branch_width = get_scaled_int(L"BranchWidth", 0);
}

const ImageRef& ControlTree::picture(TreeBranchPicture which) const { return m_pictures[static_cast<int>(which)]; }

void ControlTree::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size,
                             bool selected, bool highlighted) {
  (void)column;
  // Never null: a row without a node gives the root, whose depth of -1 makes the indent 0 and
  // whose list of branch cells is empty.
  Node* node = node_at_row(row);
  const std::int32_t indent = m_branch_width * (node->depth() + 1);
  node->paint(canvas, Point{position.x + indent, position.y}, Point{size.x - indent, size.y}, selected, highlighted);
  // Cells are drawn in list order, which puts Opened or Closed on top of the Cross or Branch in
  // the same column. With a branch width of 16, a node of depth 1 has its content at x + 32, its
  // own cell at x + 16 and its parent's at x.
  for (const TreeBranchCell& cell : tree_branch_cells(*node)) {
    picture(cell.picture).draw(canvas, Point{position.x + cell.column * m_branch_width, position.y},
                               Point{m_branch_width, size.y});
  }
}

void ControlTree::expander_clicked(const CellInfo& cell) {
  tree_expander_click(node_at_row(cell.row), cell.offset.x, m_branch_width);
}

std::int32_t ControlTree::expander_width(std::int32_t row) const {
  return tree_expander_width(*node_at_row(row), m_branch_width);
}

// The selection follows last: its event's handler may destroy the tree.
void ControlTree::tree_rows_inserted(std::int32_t after_row, std::int32_t count) {
  // The node counts have already changed, so the layout works with the new row_count() before the
  // strategy hears of it. Expanding row 2 with 3 rows below it arrives as (2, 3): rows 3 to 5 are
  // new.
  relayout();
  static_cast<GridSelectionStrategy&>(*this).on_rows_inserted(after_row, count);
}

void ControlTree::tree_rows_removed(std::int32_t after_row, std::int32_t count) {
  // Here `after_row` is the collapsed node's own row, which stays; the `count` rows that followed
  // it are gone.
  relayout();
  static_cast<GridSelectionStrategy&>(*this).on_rows_removed(after_row, count);
}

}  // namespace skinner
