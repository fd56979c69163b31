// The settings tree: nodes bound to settings, value cells painted and edited through the factory.
#include "ui/widgets/UniversalSettings.h"

#include "ui/Form.h"
#include "ui/widgets/Look.h"

namespace skinner {

namespace {

// A node for every visible child of `setting` below `node`, recursively.
void add_visible_children(ControlUniversalSettingsNode& node, TreeRows* rows, ControlUniversalSettings* control) {
  for (SettingNode& child : node.setting()->children()) {
    if (!child.is_visible()) continue;
    // The cast holds because add_child() returns the very node made here. New nodes are collapsed,
    // so deeper ones count only in their direct parent: two visible settings with three children
    // each give the root a count of 2.
    auto& added = static_cast<ControlUniversalSettingsNode&>(
        node.add_child(std::make_unique<ControlUniversalSettingsNode>(rows, control, &child)));
    add_visible_children(added, rows, control);
  }
}

}  // namespace

ControlUniversalSettingsNode::ControlUniversalSettingsNode(TreeRows* rows, ControlUniversalSettings* control,
                                                           SettingNode* setting)
    : TreeNode(rows), m_setting(setting), m_control(control) {}

void ControlUniversalSettingsNode::paint(Canvas& canvas, Point position, Point size, bool selected, bool highlighted) {
  const Look& look = m_control->item_look(selected, highlighted);
  // The tree's paint_cell() has already taken the indent off position and size, so the background
  // starts to the right of the branch cells.
  look.picture.draw(canvas, position, size);
  const std::wstring& name = m_setting->name();
  look.font.draw_text(canvas, look.colour, m_control->translate(name, name), position, size, HAlignment::LEFT,
                      VAlignment::VCENTER);
}

ControlUniversalSettings::ControlUniversalSettings(SettingNode& branch, IOControlFactory& factory, Container& owner,
                                                   const std::wstring& name, Kind kind)
    : ControlTreeGeneric(owner, name, kind, this, &branch), m_factory(&factory) {
  // Runs in the body, when the base has made the root bound to `branch`. The nodes merely store
  // the two `this` pointers, one as the receiver of row changes and one for looks and translation.
  add_visible_children(root(), this, this);
}

ControlUniversalSettings::~ControlUniversalSettings() {
  // Ended here, while this class's inplace_edit_ended() can still be reached: virtual calls made
  // from a base destructor would no longer arrive at it. Only then is the editor deleted.
  end_inplace_edit(false);
  m_editor.reset();
}

ControlUniversalSettingsNode* ControlUniversalSettings::settings_node_at_row(std::int32_t row) {
  ControlUniversalSettingsNode* node = static_cast<ControlUniversalSettingsNode*>(node_at_row(row));
  // node_at_row() answers with the root for a row that does not exist; callers here get null and
  // so cannot touch the branch's own setting. The cast relies on every node being made as a
  // ControlUniversalSettingsNode.
  return node == &root() ? nullptr : node;
}

void ControlUniversalSettings::load() {
  ControlTreeGeneric::load();
  // The current width is passed as the default, so a skin without the key keeps the proportional
  // -1.
  m_tree_size = get_scaled_int(L"ColumnTreeSize", m_tree_size);
  m_controls_size = get_scaled_int(L"ColumnControlsSize", m_controls_size);
}

std::int32_t ControlUniversalSettings::column_width(std::int32_t column) const {
  return column == 1 ? m_controls_size : m_tree_size;
}

void ControlUniversalSettings::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position,
                                          Point size, bool selected, bool highlighted) {
  ControlUniversalSettingsNode* node = settings_node_at_row(row);
  // Without this check the tree's painting would draw the root's name in a row that has no node.
  if (node == nullptr) return;
  if (column != 1) {
    ControlTreeGeneric::paint_cell(column, row, canvas, position, size, selected, highlighted);
    return;
  }
  const Look& look = item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  m_factory->paint_value(inner(), look, canvas, position, size, *node->setting());
}

void ControlUniversalSettings::item_clicked(const CellInfo& cell) {
  // A tap on a name only selects; nothing is raised.
  if (cell.column != 1) return;
  if (ControlUniversalSettingsNode* node = settings_node_at_row(cell.row)) start_edit(node, cell.row, 1);
}

void ControlUniversalSettings::start_edit(ControlUniversalSettingsNode* node, std::int32_t row, std::int32_t column) {
  if (node == nullptr || node == &root()) return;
  // Must come before m_editor is replaced, because inplace_edit_ended() reads the old editor's
  // value from it.
  end_inplace_edit(true);
  m_editor = m_factory->create_control(inner(), *node->setting(), column);
  // m_editor is null from here on, so inplace_edit_ended() and the key handling see no open edit.
  // The repaint shows a value the factory changed itself.
  if (!m_editor) {
    invalidate();
    return;
  }
  Control& editor = m_editor->control();
  // Hidden while it loads, so it does not appear before it has a place over the cell.
  editor.set_visible(false);
  editor.load();
  start_inplace_edit(&editor, column, row);
  Form& form = get_form();
  form.set_bounds(Point{0, 0}, form.window_size());
  m_editor->set_value(node->setting()->value());
}

void ControlUniversalSettings::inplace_edit_ended(const EditEndInfo& info) {
  if (!m_editor) return;
  // The node is found by row at the time the edit ends, so an edit has to be ended before rows
  // above it appear or vanish.
  ControlUniversalSettingsNode* node = settings_node_at_row(info.row);
  if (info.commit && node != nullptr && !node->setting()->is_readonly()) {
    node->setting()->set(m_editor->get_value());
    // Works on the stored setting, so it has to follow set().
    m_factory->normalize(*node->setting());
  }
  // Only hidden, not deleted: the call may come from the editor's own popup closing. The object
  // lives until the next start_edit() or the destructor, which is why on_key_down() tests
  // visibility and not just m_editor.
  m_editor->control().set_visible(false);
}

void ControlUniversalSettings::on_popup_closed(Control* sender) {
  if (m_editor && sender == &m_editor->control()) {
    end_inplace_edit(true);
    return;
  }
  ControlTreeGeneric::on_popup_closed(sender);
}

void ControlUniversalSettings::on_focus_lost() {
  if (m_editor && editor() == &m_editor->control() && dynamic_cast<ControlComboBox*>(editor()) != nullptr) {
    // Calls the panel's handler directly, passing over the grid's, which would end the edit.
    ControlPanelAutoScroll::on_focus_lost();
    return;
  }
  ControlTreeGeneric::on_focus_lost();
}

bool ControlUniversalSettings::on_key_down(KeyCode key) {
  if (ControlTreeGeneric::on_key_down(key)) return true;
  const std::int32_t selected = get_selected();
  // Without a selection the keys act on the first row; in an empty tree the lookup gives null and
  // the key is left unhandled.
  ControlUniversalSettingsNode* n = settings_node_at_row(selected < 0 ? 0 : selected);
  if (n == nullptr) return false;
  if (key == key::left) {
    // An expanded node is collapsed itself, a collapsed one hands over to its parent. For a
    // collapsed child of a node in row 4, that parent collapses and row 4 becomes selected. At the
    // top level the target is the root, whose row() of -1 clears the selection.
    TreeNode* target = n;
    if (!n->expanded()) {
      target = n->parent();
      if (target == nullptr) return true;
    }
    // Committed before collapsing, since the rows shift afterwards and the edit's row could then
    // name another node.
    end_inplace_edit(true);
    if (target != &root()) target->set_expanded(false);
    const std::int32_t row = target->row();
    set_selected(row);
    if (row >= 0) make_row_visible(row);
    invalidate();
    return true;
  }
  if (key == key::right) {
    // A leaf leaves the key unhandled; a node that is already expanded still consumes it, although
    // set_expanded() then changes nothing.
    if (!n->has_children()) return false;
    n->set_expanded(true);
    return true;
  }
  if (key == key::enter) {
    // While an editor is showing, Enter is not consumed here and no second edit starts.
    if (m_editor && m_editor->control().is_visible()) return false;
    if (!n->has_children()) start_edit(n, n->row(), 1);
    return true;
  }
  return false;
}

}  // namespace skinner
