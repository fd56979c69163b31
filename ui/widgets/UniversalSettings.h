// The settings tree: a branch of the settings store as a two-column tree, the setting names
// (translated) in the first column and their values, painted by an editors' factory
// (SettingEditors.h), in the second. Activating a value cell, by a tap or by Enter on a leaf, lays
// the factory's editor over the cell as the grid's in-place editor; when the edit ends with a
// commit the edited text is stored into the setting and normalised. A setting whose factory makes
// no editor (a check box) changes inside the factory and is only repainted.
//
// Keys the grid leaves: Left collapses the selected node, or collapses its parent and selects it
// (clearing the selection at the top level); Right expands a node with children; Enter edits a
// leaf. Skin keys: the tree's, plus "ColumnTreeSize" and "ColumnControlsSize" (scaled; negative
// widths are proportional weights, -1 each by default).
//
// Decisions kept here:
// - The hidden root is no node: with no rows nothing is edited or committed and Left and Right do
//   nothing, and an edit never stores into the branch's own setting.
// - A new edit first ends the one in progress (committing it, as losing the focus does), so the
//   previous editor is deleted only once the grid no longer uses it.
// - Read-only settings may be opened, but a committed edit leaves them unchanged.
// - Destroying the tree cancels an edit in progress.
// - A combo editor's edit is not ended by the tree losing the focus: the drop-down that the editor
//   opens at once takes it; the edit ends when the drop-down closes, however it closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Settings.h"
#include "ui/widgets/SettingEditors.h"
#include "ui/widgets/Tree.h"

namespace skinner {

class ControlUniversalSettings;

class ControlUniversalSettingsNode : public TreeNode {
 public:
  ControlUniversalSettingsNode(TreeRows* rows, ControlUniversalSettings* control, SettingNode* setting);

  // The cell look for the state, then the setting's name translated, left-aligned and centred.
  void paint(Canvas& canvas, Point position, Point size, bool selected, bool highlighted) override;

  SettingNode* setting() const { return m_setting; }

 private:
  SettingNode* m_setting;
  ControlUniversalSettings* m_control;
};

class ControlUniversalSettings : public ControlTreeGeneric<ControlUniversalSettingsNode>,
                                 public GridSelectionStrategySingleRow {
 public:
  // A node for every visible setting below `branch` (a hidden one hides its subtree too), all
  // collapsed. The factory is not owned.
  ControlUniversalSettings(SettingNode& branch, IOControlFactory& factory, Container& owner, const std::wstring& name,
                           Kind kind);
  ~ControlUniversalSettings() override;

  // The combo editor's drop-down closing ends the edit with a commit.
  void on_popup_closed(Control* sender) override;
  // Ends the edit with a commit, as the grid does, except for a combo editor: its drop-down takes
  // the focus when it opens, and its closing ends the edit.
  void on_focus_lost() override;
  bool on_key_down(KeyCode key) override;
  void load() override;
  std::int32_t column_width(std::int32_t column) const override;
  std::int32_t column_count() const override { return 2; }
  void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                  bool highlighted) override;
  void item_clicked(const CellInfo& cell) override;
  void inplace_edit_ended(const EditEndInfo& info) override;

  // Lays the factory's editor for the node's setting over (column, row); see the decisions above.
  void start_edit(ControlUniversalSettingsNode* node, std::int32_t row, std::int32_t column);

  // The node shown in `row`, or null when there is none (never the hidden root).
  ControlUniversalSettingsNode* settings_node_at_row(std::int32_t row);
  IOControl* current_editor() const { return m_editor.get(); }

 private:
  std::unique_ptr<IOControl> m_editor;
  IOControlFactory* m_factory;
  std::int32_t m_tree_size = -1;
  std::int32_t m_controls_size = -1;
};

}  // namespace skinner
