// The SMS sending dialog: the numbers that positions or labels are sent to and, for the position,
// how often it is sent. The numbers and the period live in the settings: SMS/Address holds each
// number followed by liba::address_separator (the last one too), SMS/Period the seconds of one of
// the seven periods (0 = never). The settings change only on "btnOk" and "btnSend"; "btnCancel"
// leaves them as they were, whatever was edited.
//
// The address list always ends in an empty row shown as "ADD_ADDRESS": a tap on a row (or Enter
// on the selected one) edits it in place; text typed into the last row becomes a new number, an
// emptied row goes. "btnContacts" adds the number picked in the contact picker ("Contacts").
//
// Decisions kept here:
// - A number holding the separator (typed, or from a contact card) is refused: stored, it would
//   split into other numbers. The row keeps what it had.
// - In label mode (no period shown) the stored period is left as it is, also a value the table
//   does not hold, so a label sent never switches the periodic sending off.
// - A last number stored without its separator (a hand-edited file) is still a number.
//
// Skin (the dialog skin's form "SendSMS"): "btnOk", "btnSend", "btnCancel", "btnRemove",
// "labSendPosition", "btnContacts", "cmbPeriod", "MenuMain", "lstTo" (list keys, "Indent" and
// "EditKind", the kind of its editor).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maps/Labels.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/List.h"

namespace app {

class DialogSendSMS : public skinner::Form {
 public:
  struct Period {
    std::int32_t seconds;
    const wchar_t* text;  // language key
  };
  static constexpr Period periods[] = {
      {0, L"SEND_PERIOD_NEVER"},    {60, L"SEND_PERIOD_1_MIN"},   {300, L"SEND_PERIOD_5_MIN"},
      {600, L"SEND_PERIOD_10_MIN"}, {1200, L"SEND_PERIOD_20_MIN"}, {1800, L"SEND_PERIOD_30_MIN"},
      {3600, L"SEND_PERIOD_60_MIN"},
  };

  // The numbers; the last string is always the empty "ADD_ADDRESS" row.
  class AddressList : public skinner::ControlListStringSelectionStrategySingleRow {
   public:
    AddressList(skinner::Container& owner, const std::wstring& name, Kind kind);
    ~AddressList() override;

    void load() override;
    // draw_cell: the row's number, or the translated "ADD_ADDRESS" for the empty row, after the
    // indent, cut with an ellipsis.
    void paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas, skinner::Point position,
                    skinner::Point size, bool selected, bool highlighted) override;
    // A click on a row of this list edits it.
    void on_item_clicked(skinner::Control* sender, const skinner::CellInfo& cell) override;
    // Enter edits the selected row; a key the grid does not take counts as handled.
    bool on_key_down(skinner::KeyCode key) override;

    // Puts the row's text into the editor, selects all of it and edits the cell in place.
    void start_edit(std::int32_t row);
    skinner::ControlEdit* editor_control() const { return m_edit.get(); }

   private:
    std::unique_ptr<skinner::ControlEdit> m_edit;
  };

  // `position_mode` shows the period and "labSendPosition"; label mode hides both.
  DialogSendSMS(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form, bool position_mode);
  ~DialogSendSMS() override;

  // Runs the dialog modally; the name of the last control clicked ("btnOk", "btnSend",
  // "btnCancel"), or "" when it was closed another way.
  std::wstring do_modal();

  // The dialog's non-empty numbers, in order, appended.
  void get_addresses(std::vector<std::wstring>& list) const;
  // Appends every non-empty number of `text` (an SMS/Address value) in order.
  static void split_addresses(const std::wstring& text, std::vector<std::wstring>& list);
  // The same for the setting SMS/Address of the document's settings.
  static void load_addresses(std::vector<std::wstring>& list);
  // Stores the period (position mode) and the numbers, then writes the settings file.
  void save_settings();
  // Whether `number` may be stored (it holds no separator).
  static bool acceptable_address(const std::wstring& number);
  // The dialog in label mode over `parent`; on "btnSend" one label message goes to each number.
  // The program hands this to the edit-label form's send button.
  static void send_label(skinner::Form& parent, const Label& label);

  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
  void on_inplace_edit_end(skinner::Control* sender, const skinner::EditEndInfo& info) override;
  void on_selection_changed(skinner::Control* sender) override;

  AddressList& address_list() { return m_to; }
  skinner::ControlComboBoxStringReadonly& period_box() { return m_period; }

 private:
  // Drops empty numbers, appends the empty row, repaints, enables "btnRemove" for a real number.
  void refresh_list();
  void update_remove_button();
  void log_cancel_state();
  void pick_contact();

  skinner::ControlButton m_ok;
  skinner::ControlButton m_send;
  skinner::ControlButton m_cancel;
  skinner::ControlButton m_remove;
  skinner::ControlFrame m_label;
  skinner::ControlButton m_contacts;
  skinner::ControlComboBoxStringReadonly m_period;
  skinner::ControlMenuMain m_menu_main;
  AddressList m_to;
  bool m_position_mode;
  std::wstring m_closed_by;
};

}  // namespace app
