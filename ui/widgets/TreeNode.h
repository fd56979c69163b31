// The nodes of a tree control. Every node keeps how many rows its subtree shows when it is
// expanded, so a node's row, the node of a row and the row count are found without walking the
// whole tree, and expanding or collapsing tells the control exactly which rows appeared or
// vanished. The root is never shown: its children take rows 0, 1, ... and it counts as expanded.
//
// Decisions kept here:
// - Nodes own their children (unique_ptr); a node moves to another parent by detach() and then
//   add_child(), which is the "detach from its current parent" step of adding.
// - Adding and detaching change the counts but tell the control nothing; only expanding and
//   collapsing do (the tree's users build their nodes before they are shown).
// - A click in the branch area toggles a node only inside its own branch cell, and never when
//   the branch width is 0 or less (a skin without "BranchWidth" has no branch cells to hit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/Point.h"

namespace skinner {

class Canvas;

// What the nodes tell the control that shows them (the tree control implements it and hands the
// row changes to its grid's selection strategy).
class TreeRows {
 public:
  virtual void tree_rows_inserted(std::int32_t after_row, std::int32_t count) = 0;
  virtual void tree_rows_removed(std::int32_t after_row, std::int32_t count) = 0;
  virtual void tree_repaint() = 0;

 protected:
  ~TreeRows() = default;
};

class TreeNode {
 public:
  // A detached, collapsed node without children, shown by `tree` (may be null).
  explicit TreeNode(TreeRows* tree);
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;
  // Detaches the node (adjusting its parent's counts) and deletes its children, last first.
  virtual ~TreeNode();

  virtual void set_expanded(bool flag);
  // Draws the node's own content right of its branch cells; the base draws nothing.
  virtual void paint(Canvas& canvas, Point position, Point size, bool selected, bool highlighted);
  virtual bool has_children() const { return !m_children.empty(); }

  // Inserts `node` (a detached node) at `position` (past the end appends) and returns it.
  TreeNode& add_child(std::unique_ptr<TreeNode> node, std::size_t position);
  TreeNode& add_child(std::unique_ptr<TreeNode> node);
  // Takes the node out of its parent, adjusting the counts; the caller owns it then. A detached
  // node gives null.
  std::unique_ptr<TreeNode> detach();

  // The row of this node below the top of its tree, or -1 for the top itself and for a node with
  // a collapsed ancestor (other than the top).
  std::int32_t row() const;
  // The node shown in `row` below this node taken as the top; this node when none is.
  TreeNode* node_at_row(std::int32_t row);
  // Ancestors minus one: 0 for a child of the top, -1 for the top.
  std::int32_t depth() const;
  // Whether the node has a next sibling.
  bool has_next_sibling() const;

  bool expanded() const { return m_expanded; }
  std::int32_t count() const { return m_count; }
  TreeNode* parent() const { return m_parent; }
  TreeRows* tree() const { return m_tree; }
  const std::vector<std::unique_ptr<TreeNode>>& children() const { return m_children; }

 private:
  // Rows this node adds to its parent's count: itself, plus its subtree when expanded.
  std::int32_t shown_rows() const { return 1 + (m_expanded ? m_count : 0); }
  // Adds `delta` to this node's count and on up while the nodes on the way are expanded.
  void propagate(std::int32_t delta);

  TreeRows* m_tree;
  std::vector<std::unique_ptr<TreeNode>> m_children;
  bool m_expanded = false;
  std::int32_t m_count = 0;
  TreeNode* m_parent = nullptr;
};

// The branch pictures of a tree row, in the order the skin names them.
enum class TreeBranchPicture { Cross, Branch, Line, Space, Opened, Closed };

struct TreeBranchCell {
  std::int32_t column;  // branch column k: drawn at x + k * BranchWidth
  TreeBranchPicture picture;
  friend bool operator==(const TreeBranchCell&, const TreeBranchCell&) = default;
};

// What the branch area of `node`'s row draws, in drawing order: the node's own cell ("Cross" or
// "Branch", then "Opened" or "Closed" over it when it has children), then each ancestor below the
// top ("Line" or "Space"), columns running from the node's depth down to 0. Empty for the top.
std::vector<TreeBranchCell> tree_branch_cells(const TreeNode& node);

// Width of the branch area at the left of `node`'s row.
std::int32_t tree_expander_width(const TreeNode& node, std::int32_t branch_width);

// A press `x_offset` pixels into the row of `node` inside its branch area: toggles the node when
// the press fell into its own branch cell and it has children. Whether it toggled.
bool tree_expander_click(TreeNode* node, std::int32_t x_offset, std::int32_t branch_width);

}  // namespace skinner
