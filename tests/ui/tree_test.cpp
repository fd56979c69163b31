// The tree control over the grid: rows from the expanded nodes, presses in the branch area that
// expand and collapse, the selection following the rows, and a skin without a branch width.
#include "ui/widgets/Tree.h"

#include "tests/ui/FormTesting.h"

namespace montaro::testing {
namespace {

using skinner::Control;
using skinner::Form;
using skinner::TreeNode;

const char* const tree_skin = R"(
<skin name="Trees">
  <resolution width="240" height="320"/>
  <kind name="Flat">
    <int key="ItemHeight">20</int>
  </kind>
  <kind name="Tree">
    <int key="ItemHeight">20</int>
    <int key="BranchWidth">16</int>
  </kind>
  <form name="Flat">
    <pair key="Size" x="200" y="120"/>
  </form>
  <form name="Trees">
    <pair key="Size" x="240" y="200"/>
  </form>
</skin>
)";

class SingleRowTree : public skinner::ControlTreeGeneric<TreeNode>, public skinner::GridSelectionStrategySingleRow {
 public:
  using ControlTreeGeneric::ControlTreeGeneric;
};

class TreeTest : public FormTest {
 protected:
  void SetUp() override {
    use_skin(tree_skin);
    form = std::make_unique<Form>(nullptr, *properties, L"Trees", &owner);
    form->load();
  }

  // Root with A, B (children B1, B2) and D.
  void fill(SingleRowTree& tree) {
    auto add = [&](TreeNode& parent) -> TreeNode& { return parent.add_child(std::make_unique<TreeNode>(&tree)); };
    a = &add(tree.root());
    b = &add(tree.root());
    d = &add(tree.root());
    b1 = &add(*b);
    add(*b);
    tree.load();
    tree.set_bounds(Point{0, 0}, Point{200, 120});
    tree.relayout();
  }

  OwnerRecorder owner;
  std::unique_ptr<Form> form;
  TreeNode* a = nullptr;
  TreeNode* b = nullptr;
  TreeNode* d = nullptr;
  TreeNode* b1 = nullptr;
};

TEST_F(TreeTest, PressesInANodesBranchCellExpandItAndTheSelectionFollows) {
  SingleRowTree tree(*form, L"Tree", Control::with_kind_path);
  fill(tree);
  EXPECT_EQ(tree.row_count(), 3);
  EXPECT_EQ(tree.branch_width(), 16);
  EXPECT_EQ(tree.expander_width(1), 16);

  tree.set_selected(2);  // D
  tree.painter().on_pointer_down(Point{8, 25}, false);  // B's branch cell, row 1
  EXPECT_TRUE(b->expanded());
  EXPECT_EQ(tree.row_count(), 5);
  EXPECT_EQ(tree.get_selected(), 4);  // still D
  EXPECT_EQ(tree.node_at_row(tree.get_selected()), d);
  EXPECT_EQ(tree.expander_width(2), 32);  // B1 is one level down

  tree.painter().on_pointer_down(Point{8, 25}, false);  // collapse again
  EXPECT_FALSE(b->expanded());
  EXPECT_EQ(tree.row_count(), 3);
  EXPECT_EQ(tree.get_selected(), 2);
}

TEST_F(TreeTest, PressesBesideTheBranchAreaSelectInsteadOfToggling) {
  SingleRowTree tree(*form, L"Tree", Control::with_kind_path);
  fill(tree);
  tree.painter().on_pointer_down(Point{40, 25}, false);  // B's content
  EXPECT_FALSE(b->expanded());
  EXPECT_EQ(tree.get_selected(), 1);
  tree.painter().on_pointer_down(Point{8, 5}, false);  // A is a leaf: its branch cell does nothing
  EXPECT_FALSE(a->expanded());
  EXPECT_EQ(tree.get_selected(), 1);
}

TEST_F(TreeTest, KeysWalkTheShownRows) {
  SingleRowTree tree(*form, L"Tree", Control::with_kind_path);
  fill(tree);
  b->set_expanded(true);
  EXPECT_TRUE(tree.on_key_down(skinner::key::down));
  EXPECT_TRUE(tree.on_key_down(skinner::key::down));
  EXPECT_TRUE(tree.on_key_down(skinner::key::down));
  EXPECT_EQ(tree.node_at_row(tree.get_selected()), b1);
  EXPECT_TRUE(tree.on_key_down(skinner::key::end));
  EXPECT_EQ(tree.node_at_row(tree.get_selected()), d);
}

TEST_F(TreeTest, WithoutABranchWidthNothingToggles) {
  SingleRowTree tree(*form, L"Flat", Control::with_kind_path);
  fill(tree);
  EXPECT_EQ(tree.expander_width(1), 0);
  tree.expander_clicked(skinner::CellInfo{0, 1, Point{0, 5}, Point{0, 25}, false});
  EXPECT_FALSE(b->expanded());
  tree.painter().on_pointer_down(Point{0, 25}, false);
  EXPECT_FALSE(b->expanded());
  EXPECT_EQ(tree.get_selected(), 1);
}

}  // namespace
}  // namespace montaro::testing
