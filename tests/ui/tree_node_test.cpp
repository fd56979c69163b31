// Tree node bookkeeping: counts, rows, the node of a row, row-change reports, branch pictures and
// expander clicks.
#include "ui/widgets/TreeNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace skinner {
namespace {

// One tree_rows_inserted or tree_rows_removed call kept as a value; the defaulted equality lets a
// test compare a whole sequence of reports at once.
struct RowReport {
  bool inserted;
  // Row of the node that was expanded or collapsed; the affected rows start just below it.
  std::int32_t after_row;
  std::int32_t count;
  friend bool operator==(const RowReport&, const RowReport&) = default;
};

// Keeps reports in call order and never clears them itself, so a test that wants only the latest
// change must empty reports first.
class RecordingRows : public TreeRows {
 public:
  void tree_rows_inserted(std::int32_t after_row, std::int32_t count) override {
    reports.push_back({true, after_row, count});
  }
  void tree_rows_removed(std::int32_t after_row, std::int32_t count) override {
    reports.push_back({false, after_row, count});
  }
  void tree_repaint() override { ++repaints; }

  std::vector<RowReport> reports;
  int repaints = 0;
};

// The parent owns the new node; the returned reference stays good until that node is destroyed,
// even if it is detached and moved elsewhere.
TreeNode& add(TreeNode& parent, TreeRows* rows) { return parent.add_child(std::make_unique<TreeNode>(rows)); }

class TreeNodeTest : public ::testing::Test {
 protected:
  // Root with A, B (two children B1, B2) and D, all collapsed.
  TreeNodeTest() : root(&rows), a(add(root, &rows)), b(add(root, &rows)), d(add(root, &rows)) {
    b1 = &add(b, &rows);
    b2 = &add(b, &rows);
  }

  // Declared before root so that it is destroyed after it: the nodes are built with a pointer to
  // this object.
  RecordingRows rows;
  TreeNode root;
  TreeNode& a;
  TreeNode& b;
  TreeNode& d;
  TreeNode* b1 = nullptr;
  TreeNode* b2 = nullptr;
};

TEST_F(TreeNodeTest, CollapsedChildrenTakeConsecutiveRows) {
  EXPECT_EQ(root.count(), 3);
  EXPECT_EQ(a.row(), 0);
  EXPECT_EQ(b.row(), 1);
  EXPECT_EQ(d.row(), 2);
  // -1 means the node has no row: B1 is hidden under collapsed B, and the root is the top, which
  // takes no row itself.
  EXPECT_EQ(b1->row(), -1);
  EXPECT_EQ(root.row(), -1);
  // A node's count covers the rows below it as if it were expanded, so collapsed B still counts 2
  // while the root counts only B itself.
  EXPECT_EQ(b.count(), 2);
}

TEST_F(TreeNodeTest, ExpandingShowsChildrenAndReportsInsertedRows) {
  b.set_expanded(true);
  EXPECT_EQ(root.count(), 5);
  EXPECT_EQ(b1->row(), 2);
  EXPECT_EQ(b2->row(), 3);
  EXPECT_EQ(d.row(), 4);
  EXPECT_EQ(root.node_at_row(2), b1);
  EXPECT_EQ(root.node_at_row(4), &d);
  // B sits at row 1 and shows two children, hence two rows inserted after row 1.
  EXPECT_EQ(rows.reports, (std::vector<RowReport>{{true, 1, 2}}));
  EXPECT_EQ(rows.repaints, 1);

  b.set_expanded(true);  // no change: nothing reported
  EXPECT_EQ(rows.reports.size(), 1u);

  b.set_expanded(false);
  EXPECT_EQ(root.count(), 3);
  EXPECT_EQ(d.row(), 2);
  EXPECT_EQ(rows.reports.back(), (RowReport{false, 1, 2}));
}

TEST_F(TreeNodeTest, RowsPastTheEndAndNegativeRowsGiveTheTop) {
  // With three rows the valid range is 0 to 2, so 3 is the first row past the end.
  EXPECT_EQ(root.node_at_row(3), &root);
  EXPECT_EQ(root.node_at_row(-1), &root);
  TreeNode empty(&rows);
  EXPECT_EQ(empty.node_at_row(0), &empty);
}

TEST_F(TreeNodeTest, ChangesBelowACollapsedAncestorStopThereAndReportNothing) {
  TreeNode& b11 = add(*b1, &rows);
  add(b11, &rows);
  add(b11, &rows);
  b11.set_expanded(true);  // b1 is collapsed: its count grows, b's does not
  // B11 itself plus its two children now shown: 1 + 2 = 3.
  EXPECT_EQ(b1->count(), 3);
  EXPECT_EQ(b.count(), 2);
  EXPECT_EQ(root.count(), 3);
  b11.set_expanded(false);
  EXPECT_EQ(b1->count(), 1);
  EXPECT_TRUE(rows.reports.empty());
}

TEST_F(TreeNodeTest, AddingToACollapsedNodeLeavesItsParentAlone) {
  add(a, &rows);
  EXPECT_EQ(a.count(), 1);
  EXPECT_EQ(root.count(), 3);
  a.set_expanded(true);
  EXPECT_EQ(root.count(), 4);
  EXPECT_EQ(d.row(), 3);
}

TEST_F(TreeNodeTest, DetachingAndDeletingTakeTheSubtreesRowsAway) {
  b.set_expanded(true);
  // The caller now owns the node, so the reference b stays valid as long as taken, or a later
  // parent, holds it.
  std::unique_ptr<TreeNode> taken = b.detach();
  ASSERT_EQ(taken.get(), &b);
  // B and its two shown children leave together: 5 - 3 = 2.
  EXPECT_EQ(root.count(), 2);
  EXPECT_EQ(d.row(), 1);
  EXPECT_EQ(b.parent(), nullptr);
  EXPECT_EQ(b.detach(), nullptr);

  // Moved under A (collapsed): A's count includes B and its shown children, the root's does not.
  a.add_child(std::move(taken), 0);
  // B kept its expanded state while detached, so A gains 1 + 2 rows.
  EXPECT_EQ(a.count(), 3);
  EXPECT_EQ(root.count(), 2);
  a.set_expanded(true);
  EXPECT_EQ(root.count(), 5);
  // The order is now A 0, B 1, B1 2, B2 3, D 4.
  EXPECT_EQ(b2->row(), 3);

  std::unique_ptr<TreeNode> gone = b1->detach();
  // B1 is destroyed here and the pointer b1 dangles, so the checks below use only b and b2.
  gone.reset();
  EXPECT_EQ(b.count(), 1);
  EXPECT_EQ(root.count(), 4);
  EXPECT_EQ(b2->row(), 2);
}

TEST_F(TreeNodeTest, AddingPastTheEndAppends) {
  TreeNode& e = root.add_child(std::make_unique<TreeNode>(&rows), 99);
  TreeNode& first = root.add_child(std::make_unique<TreeNode>(&rows), 0);
  // The later insert at index 0 moves everything down one: first 0, A 1, B 2, D 3, e 4.
  EXPECT_EQ(e.row(), 4);
  EXPECT_EQ(first.row(), 0);
  EXPECT_EQ(a.row(), 1);
}

// Rows counted the slow way: a pre-order walk below the top through expanded nodes only.
void collect_rows(TreeNode& n, std::vector<TreeNode*>& out) {
  // A node is pushed before its children, so its index in out is its expected row.
  for (const auto& c : n.children()) {
    out.push_back(c.get());
    if (c->expanded()) {
      collect_rows(*c, out);
    }
  }
}

// Ignores whether n itself is expanded, matching what count() promises; only the flags of the
// nodes below matter.
std::int32_t naive_count(const TreeNode& n) {
  std::int32_t sum = 0;
  for (const auto& c : n.children()) {
    sum += 1 + (c->expanded() ? naive_count(*c) : 0);
  }
  return sum;
}

// Unlike collect_rows, this includes n and hidden nodes, so changes also hit collapsed branches
// and the list is never empty.
void all_nodes(TreeNode& n, std::vector<TreeNode*>& out) {
  out.push_back(&n);
  for (const auto& c : n.children()) {
    all_nodes(*c, out);
  }
}

// The fixed seed repeats the same 600 steps on every run, so a step number in a failure message
// can be reproduced.
TEST(TreeNodeRandom, CountsRowsAndReportsMatchARecount) {
  std::mt19937 random(17);
  RecordingRows rows;
  TreeNode root(&rows);
  for (int step = 0; step < 600; ++step) {
    std::vector<TreeNode*> nodes;
    all_nodes(root, nodes);
    TreeNode* n = nodes[random() % nodes.size()];
    const std::int32_t before = root.count();
    const unsigned action = random() % 10;
    // The root is only ever added to, since it has no parent to leave. Other nodes gain a child in
    // 5 of 10 draws, toggle in 4 and are deleted in 1.
    if (action < 5 || n == &root) {
      n->add_child(std::make_unique<TreeNode>(&rows), random() % (n->children().size() + 1));
    } else if (action < 9) {
      rows.reports.clear();
      // Taken before the toggle. A shown leaf must still give one report, with count 0, because
      // subtree is 0 then.
      const bool was_shown = n->row() != -1;
      const std::int32_t subtree = n->count();
      n->set_expanded(!n->expanded());
      if (was_shown) {
        ASSERT_EQ(rows.reports.size(), 1u);
        EXPECT_EQ(rows.reports[0].after_row, n->row());
        EXPECT_EQ(rows.reports[0].count, subtree);
        EXPECT_EQ(root.count() - before, n->expanded() ? subtree : -subtree);
      } else {
        EXPECT_TRUE(rows.reports.empty());
        EXPECT_EQ(root.count(), before);
      }
    } else {
      n->detach().reset();
    }

    // Collected afresh because the step may have added a node or deleted a subtree, leaving stale
    // pointers in nodes.
    std::vector<TreeNode*> all;
    all_nodes(root, all);
    for (TreeNode* node : all) {
      ASSERT_EQ(node->count(), naive_count(*node)) << "step " << step;
    }
    std::vector<TreeNode*> shown;
    collect_rows(root, shown);
    ASSERT_EQ(root.count(), static_cast<std::int32_t>(shown.size()));
    for (std::size_t r = 0; r < shown.size(); ++r) {
      ASSERT_EQ(root.node_at_row(static_cast<std::int32_t>(r)), shown[r]) << "step " << step;
      ASSERT_EQ(shown[r]->row(), static_cast<std::int32_t>(r)) << "step " << step;
    }
  }
}

TEST_F(TreeNodeTest, BranchPicturesFollowSiblingsAndExpansion) {
  using P = TreeBranchPicture;
  TreeNode& b21 = add(*b2, &rows);
  TreeNode& b11 = add(*b1, &rows);
  // B stays collapsed, so B1 has no row: the pictures depend on the tree's structure and flags,
  // not on what is shown.
  b1->set_expanded(true);
  struct Case {
    const char* name;
    const TreeNode* node;
    std::vector<TreeBranchCell> cells;
  };
  // Cells run from the node's own depth up to depth 0. An ancestor column holds Line if that
  // ancestor has a next sibling, otherwise Space: B21 gets Space at 1 because B2 is last, and Line
  // at 0 because D follows B.
  const std::vector<Case> cases = {
      {"leaf with next sibling", &a, {{0, P::Cross}}},
      {"collapsed parent with next sibling", &b, {{0, P::Cross}, {0, P::Closed}}},
      {"last leaf", &d, {{0, P::Branch}}},
      {"expanded inner node", b1, {{1, P::Cross}, {1, P::Opened}, {0, P::Line}}},
      {"last child under a middle node", &b11, {{2, P::Branch}, {1, P::Line}, {0, P::Line}}},
      {"last child of a last child", &b21, {{2, P::Branch}, {1, P::Space}, {0, P::Line}}},
      {"the top", &root, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree_branch_cells(*c.node), c.cells) << c.name;
  }
}

TEST_F(TreeNodeTest, ExpanderClicksToggleOnlyInTheNodesOwnCell) {
  // Without a child B1 would be a leaf, and a click in its own cell would not toggle it.
  TreeNode& b11 = add(*b1, &rows);
  (void)b11;
  struct Case {
    const char* name;
    TreeNode* node;
    std::int32_t x_offset;
    std::int32_t branch_width;
    bool toggles;
  };
  // At width 20, B1 at depth 1 owns the column from 20, so 25 hits and 19 falls in column 0.
  // Truncating division would also put -1 / 20 and -5 / -20 in column 0, which is why negative
  // offsets and widths have cases of their own.
  const std::vector<Case> cases = {
      {"own cell at depth 0", &b, 5, 20, true},
      {"own cell at depth 1", b1, 25, 20, true},
      {"an ancestor's column", b1, 19, 20, false},
      {"a leaf's own cell", &a, 5, 20, false},
      {"the top", &root, 0, 20, false},
      {"no node", nullptr, 0, 20, false},
      {"branch width 0", &b, 0, 0, false},
      {"negative branch width", &b, -5, -20, false},
      {"left of the cell", &b, -1, 20, false},
  };
  for (const Case& c : cases) {
    // Read for each case because the cases share one tree: B stays expanded after the first.
    const bool before = c.node != nullptr && c.node->expanded();
    EXPECT_EQ(tree_expander_click(c.node, c.x_offset, c.branch_width), c.toggles) << c.name;
    if (c.node != nullptr) {
      EXPECT_EQ(c.node->expanded(), c.toggles ? !before : before) << c.name;
    }
  }
}

// The width is (depth + 1) times the branch width: B1 gives 2 * 16 = 32, and the root at depth -1
// gives 0.
TEST_F(TreeNodeTest, ExpanderWidthGrowsWithDepth) {
  EXPECT_EQ(tree_expander_width(a, 16), 16);
  EXPECT_EQ(tree_expander_width(*b1, 16), 32);
  EXPECT_EQ(tree_expander_width(root, 16), 0);
  EXPECT_EQ(b1->depth(), 1);
  EXPECT_EQ(root.depth(), -1);
}

}  // namespace
}  // namespace skinner
