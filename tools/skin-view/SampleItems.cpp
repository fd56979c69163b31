// skin-view's sample items for empty string lists and trees.
#include "tools/skin-view/SampleItems.h"

#include <memory>

#include "ui/Container.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/List.h"
#include "ui/widgets/Tree.h"

namespace skinview {

namespace {

// A tree node that shows its label in the tree's cell look, as a string list shows its lines.
class SampleNode : public skinner::TreeNode {
 public:
  SampleNode(skinner::ControlTree& tree, std::wstring label) : TreeNode(&tree), m_tree(&tree), m_label(std::move(label)) {}

  void paint(skinner::Canvas& canvas, skinner::Point position, skinner::Point size, bool selected,
             bool highlighted) override {
    const skinner::Look& look = m_tree->item_look(selected, highlighted);
    look.picture.draw(canvas, position, size);
    look.font.draw_text(canvas, look.colour, m_label, position, size, skinner::HAlignment::LEFT,
                        skinner::VAlignment::VCENTER);
  }

 private:
  skinner::ControlTree* m_tree;
  std::wstring m_label;
};

skinner::TreeNode& add(skinner::ControlTree& tree, skinner::TreeNode& parent, const wchar_t* label) {
  return parent.add_child(std::make_unique<SampleNode>(tree, label));
}

// Two top nodes, both expanded. The first holds a leaf and a collapsed branch, the second a leaf:
// every branch picture shows ("Cross", "Branch", "Line", "Space", "Opened", "Closed").
void fill_tree(skinner::ControlTree& tree) {
  skinner::TreeNode& root = tree.root();
  skinner::TreeNode& tracks = add(tree, root, L"Tracks");
  add(tree, tracks, L"Today");
  skinner::TreeNode& older = add(tree, tracks, L"Older");
  add(tree, older, L"2025");
  skinner::TreeNode& maps = add(tree, root, L"Maps");
  add(tree, maps, L"Europe");
  tracks.set_expanded(true);
  maps.set_expanded(true);
}

void fill_list(skinner::ControlListString& list) {
  list.items = sample_list_lines();
  list.relayout();
  if (auto* rows = dynamic_cast<skinner::GridSelectionStrategySingleRow*>(&list)) rows->set_selected(1);
}

}  // namespace

const std::vector<std::wstring>& sample_list_lines() {
  static const std::vector<std::wstring> lines{L"North", L"East", L"South"};
  return lines;
}

void fill_sample_items(skinner::Container& container) {
  for (skinner::Control* control : container.children()) {
    if (auto* list = dynamic_cast<skinner::ControlListString*>(control)) {
      if (list->items.empty()) fill_list(*list);
    } else if (auto* tree = dynamic_cast<skinner::ControlTree*>(control)) {
      if (!tree->root().has_children()) {
        fill_tree(*tree);
        tree->relayout();
      }
    } else if (skinner::Container* inner = control->get_container()) {
      fill_sample_items(*inner);
    }
  }
}

}  // namespace skinview
