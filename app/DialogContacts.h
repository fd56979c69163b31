// The contact picker of the SMS dialog: the device's contacts in a one-column grid, one row per
// contact ("display name, a blank, mobile number"), odd unselected rows in the skin's "ItemOdd"
// look. "btnOk" hands back the mobile number of the selected contact (empty without a selection or
// for a contact without one), "btnCancel" an empty text. The picker owns the one ContactManager
// while it is open, so only one picker can be open at a time.
//
// Keys of the grid: with no row selected Up and Down scroll by a page and Enter selects the top
// visible row; with one selected Enter raises the item-clicked event and Left clears the selection.
//
// Skin (the dialog skin's form "Contacts"): "btnOk", "btnCancel", "lstContacts" (grid keys and
// "ItemOdd"), "MenuMain".
#pragma once

#include <string>

#include "app/Contacts.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/Look.h"

namespace app {

// Rows are the contacts of the current ContactManager, in its order; none without one.
class ControlContactGrid : public skinner::ControlGrid, public skinner::GridSelectionStrategySingleRow {
 public:
  ControlContactGrid(skinner::Container& owner, const std::wstring& name, Kind kind);
  ~ControlContactGrid() override;

  std::int32_t row_count() const override;
  std::int32_t column_count() const override { return 1; }
  void load() override;
  // draw_cell: the row's look picture over the cell, then "name number" left-aligned, vertically
  // centred, cut with an ellipsis.
  void paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas, skinner::Point position,
                  skinner::Point size, bool selected, bool highlighted) override;
  bool on_key_down(skinner::KeyCode key) override;
  bool on_key_up(skinner::KeyCode key) override;

  // The look of row `row` in its state: "ItemOdd" for an odd row that is not selected.
  const skinner::Look& row_look(std::int32_t row, bool selected, bool highlighted) const;
  // "display name" + " " + "mobile number".
  static std::wstring row_text(Contact& contact);

 private:
  bool has_selection() const;
  skinner::Look m_item_odd;
};

class DialogContacts : public skinner::Form {
 public:
  DialogContacts(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form);
  ~DialogContacts() override;

  // Runs the picker modally; the chosen mobile number, or "" when none was chosen.
  std::wstring do_modal();

  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;

  ControlContactGrid& grid() { return m_contacts; }
  ContactManager& contacts() { return m_manager; }

 private:
  // First: it outlives the controls, which read it while they go.
  ContactManager m_manager;
  skinner::ControlButton m_ok;
  skinner::ControlButton m_cancel;
  ControlContactGrid m_contacts;
  skinner::ControlMenuMain m_menu_main;
  std::wstring m_chosen;
};

}  // namespace app
