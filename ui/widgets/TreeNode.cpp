// Row bookkeeping of tree nodes: counts kept at every change, rows found from them.
#include "ui/widgets/TreeNode.h"

#include <algorithm>

namespace skinner {

// Maintains for each node the number of rows its subtree shows when expanded, and derives rows and
// nodes from those counts. add_child(), detach() and set_expanded() pass their change upwards
// through propagate(), which stops at the first collapsed node, so a collapsed branch keeps a
// correct count that its ancestors do not include. row() and node_at_row() are inverse walks over
// these counts and treat the top as expanded whatever its flag says. The free functions at the end
// turn depth and siblings into branch pictures and hit tests.
TreeNode::TreeNode(TreeRows* tree) : m_tree(tree) {}

TreeNode::~TreeNode() {
  // A node deleted while still attached gives up its slot without the slot deleting it again.
  if (m_parent != nullptr) {
    detach().release();
  }
  while (!m_children.empty()) {
    std::unique_ptr<TreeNode> last = std::move(m_children.back());
    m_children.pop_back();
    // Cleared before `last` is destroyed; otherwise the child's destructor would try to detach
    // itself from a list it has already left.
    last->m_parent = nullptr;
  }
}

void TreeNode::paint(Canvas& canvas, Point position, Point size, bool selected, bool highlighted) {
  (void)canvas, (void)position, (void)size, (void)selected, (void)highlighted;
}

void TreeNode::propagate(std::int32_t delta) {
  TreeNode* p = this;
  p->m_count += delta;
  // The node's own count changes even when it is collapsed, but its parent's does not. Adding a
  // leaf to a collapsed node raises only that node's count; the parent receives the sum when the
  // node is expanded.
  while (p->m_expanded && p->m_parent != nullptr) {
    p = p->m_parent;
    p->m_count += delta;
  }
}

TreeNode& TreeNode::add_child(std::unique_ptr<TreeNode> node, std::size_t position) {
  TreeNode& added = *node;
  added.m_parent = this;
  const auto at = m_children.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_children.size()));
  m_children.insert(at, std::move(node));
  // A node that arrives already expanded with 4 rows below it adds 5, not 1.
  propagate(added.shown_rows());
  return added;
}

TreeNode& TreeNode::add_child(std::unique_ptr<TreeNode> node) {
  return add_child(std::move(node), m_children.size());
}

std::unique_ptr<TreeNode> TreeNode::detach() {
  TreeNode* parent = m_parent;
  if (parent == nullptr) {
    return nullptr;
  }
  auto& siblings = parent->m_children;
  const auto it = std::find_if(siblings.begin(), siblings.end(),
                               [this](const std::unique_ptr<TreeNode>& c) { return c.get() == this; });
  // Ownership is taken out first, so erasing the slot destroys an empty pointer and not this node.
  std::unique_ptr<TreeNode> self = std::move(*it);
  siblings.erase(it);
  m_parent = nullptr;
  // The node's own flag and count stay untouched, so the same number of rows is added again when
  // it is attached elsewhere.
  parent->propagate(-shown_rows());
  return self;
}

void TreeNode::set_expanded(bool flag) {
  if (flag == m_expanded) {
    return;
  }
  if (m_parent != nullptr) {
    // m_count does not depend on the node's own flag, so it is exactly the number of rows that
    // appear or vanish for the parent.
    m_parent->propagate(flag ? m_count : -m_count);
  }
  // -1 for the top and for a node under a collapsed ancestor: no visible row changes then, and the
  // control is only asked to repaint.
  const std::int32_t r = row();
  m_expanded = flag;
  if (m_tree == nullptr) {
    return;
  }
  m_tree->tree_repaint();
  // Last: moving the selection raises its event, whose handler may destroy the tree and its nodes.
  if (r != -1) {
    if (flag) {
      m_tree->tree_rows_inserted(r, m_count);
    } else {
      m_tree->tree_rows_removed(r, m_count);
    }
  }
}

std::int32_t TreeNode::row() const {
  std::int32_t result = -1;
  const TreeNode* current = this;
  while (current->m_parent != nullptr) {
    const TreeNode* q = current->m_parent;
    if (q->m_parent != nullptr && !q->m_expanded) {
      return -1;
    }
    // Each level adds the rows of the earlier siblings plus one for the step down. If A is
    // expanded with 2 rows and B follows it, B gets -1 + 3 + 1 = 3, and A's first child gets -1 +
    // 1 + 1 = 1.
    for (const auto& sibling : q->m_children) {
      if (sibling.get() == current) {
        break;
      }
      result += sibling->shown_rows();
    }
    current = q;
    result += 1;
  }
  return result;
}

TreeNode* TreeNode::node_at_row(std::int32_t row) {
  if (row < 0) {
    return this;
  }
  TreeNode* level = this;
  bool descended = true;
  while (descended) {
    descended = false;
    for (const auto& child : level->m_children) {
      if (row == 0) {
        return child.get();
      }
      // The target lies inside this child, so the child's own row is taken off and the search goes
      // on one level deeper. With A expanded over 2 rows and B after it, row 1 descends and
      // becomes 0, A's first child; row 3 skips A's 3 rows and becomes 0 at B.
      if (child->m_expanded && child->m_count >= row) {
        level = child.get();
        row -= 1;
        descended = true;
        break;
      }
      row -= child->shown_rows();
    }
  }
  return this;
}

std::int32_t TreeNode::depth() const {
  std::int32_t ancestors = 0;
  for (const TreeNode* p = m_parent; p != nullptr; p = p->m_parent) {
    ++ancestors;
  }
  return ancestors - 1;
}

bool TreeNode::has_next_sibling() const {
  return m_parent != nullptr && m_parent->m_children.back().get() != this;
}

std::vector<TreeBranchCell> tree_branch_cells(const TreeNode& node) {
  std::vector<TreeBranchCell> cells;
  if (node.parent() == nullptr) {
    return cells;
  }
  std::int32_t k = node.depth();
  cells.push_back({k, node.has_next_sibling() ? TreeBranchPicture::Cross : TreeBranchPicture::Branch});
  if (node.has_children()) {
    cells.push_back({k, node.expanded() ? TreeBranchPicture::Opened : TreeBranchPicture::Closed});
  }
  // An ancestor with a next sibling needs its vertical line carried past this row; without one the
  // column stays blank. A node of depth 2 yields column 2 for itself, then 1 and 0 for its
  // ancestors.
  for (const TreeNode* a = node.parent(); a->parent() != nullptr; a = a->parent()) {
    --k;
    cells.push_back({k, a->has_next_sibling() ? TreeBranchPicture::Line : TreeBranchPicture::Space});
  }
  return cells;
}

std::int32_t tree_expander_width(const TreeNode& node, std::int32_t branch_width) {
  return branch_width * (node.depth() + 1);
}

bool tree_expander_click(TreeNode* node, std::int32_t x_offset, std::int32_t branch_width) {
  // Negative offsets must be refused here because integer division rounds toward zero: -5 / 16 is
  // 0 and would hit a node of depth 0.
  if (node == nullptr || node->parent() == nullptr || !node->has_children() || branch_width <= 0 ||
      x_offset < 0) {
    return false;
  }
  // With a branch width of 16, offset 35 falls into column 2 and toggles only a node of depth 2.
  if (x_offset / branch_width != node->depth()) {
    return false;
  }
  node->set_expanded(!node->expanded());
  return true;
}

}  // namespace skinner
