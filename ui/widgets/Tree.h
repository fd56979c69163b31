// The tree control: the rows of a one-column grid are the nodes whose ancestors are all expanded
// (TreeNode.h keeps the counts), each indented by branch pictures that draw the tree's lines,
// with an opened or closed picture on nodes that have children. A press in a node's own branch
// cell expands or collapses it; the selection strategy, which the classes deriving from the tree
// choose, hears of the rows that appeared or vanished.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ui/SkinImage.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/TreeNode.h"

namespace skinner {

class ControlTree : public ControlGrid, public TreeRows {
 public:
  using Node = TreeNode;

  ControlTree(Container& owner, const std::wstring& name, Kind kind);

  void load() override;
  void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                  bool highlighted) override;
  void expander_clicked(const CellInfo& cell) override;
  std::int32_t expander_width(std::int32_t row) const override;

  virtual Node& root() = 0;
  virtual const Node& root() const = 0;

  std::int32_t row_count() const override { return root().count(); }
  std::int32_t column_count() const override { return 1; }
  // The node shown in `row`; the root when none is.
  Node* node_at_row(std::int32_t row) { return root().node_at_row(row); }
  const Node* node_at_row(std::int32_t row) const { return const_cast<Node&>(root()).node_at_row(row); }
  std::int32_t branch_width() const { return m_branch_width; }
  const ImageRef& picture(TreeBranchPicture which) const;

 private:
  void tree_rows_inserted(std::int32_t after_row, std::int32_t count) override;
  void tree_rows_removed(std::int32_t after_row, std::int32_t count) override;
  void tree_repaint() override { Control::invalidate(); }

  // In the order of TreeBranchPicture.
  ImageRef m_pictures[6];
  std::int32_t m_branch_width = 0;
};

// A tree that owns its root, a node of class N made with the tree and `args`.
template <class N>
class ControlTreeGeneric : public ControlTree {
 public:
  template <class... Args>
  ControlTreeGeneric(Container& owner, const std::wstring& name, Kind kind, Args&&... args)
      : ControlTree(owner, name, kind), m_root(std::make_unique<N>(this, std::forward<Args>(args)...)) {}

  N& root() override { return *m_root; }
  const N& root() const override { return *m_root; }

 private:
  std::unique_ptr<N> m_root;
};

}  // namespace skinner
