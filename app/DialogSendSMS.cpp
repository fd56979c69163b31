/*
 * Edits the list of SMS numbers and the sending period, and sends a label to those numbers. The
 * constructor fills the controls from the settings; edits then change only the list's items until
 * OK or Send writes them back. Every change of the items is followed by refresh_list(), which
 * restores the empty last row that the other methods count on. A finished in-place edit comes back
 * through on_inplace_edit_end(), where the number is checked before it enters the list.
 */
#include "app/DialogSendSMS.h"

#include "app/DialogContacts.h"
#include "base/Log.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/SmsMessages.h"
#include "ui/Properties.h"

namespace app {

namespace {

constexpr const wchar_t* add_address_key = L"ADD_ADDRESS";

const wchar_t* yes_no(bool flag) { return flag ? L"true" : L"false"; }

}  // namespace

DialogSendSMS::AddressList::AddressList(skinner::Container& owner, const std::wstring& name, Kind kind)
    : ControlListStringSelectionStrategySingleRow(owner, name, kind) {}

DialogSendSMS::AddressList::~AddressList() = default;

void DialogSendSMS::AddressList::load() {
  ControlListStringSelectionStrategySingleRow::load();
  // Later loads reuse the same editor, so an edit under way keeps its control.
  if (!m_edit) {
    // Made at the first load: its kind is read from the list's own skin entry.
    m_edit = std::make_unique<skinner::ControlEdit>(inner(), get_string(L"EditKind", L""), with_kind_path);
    m_edit->set_visible(false);
  }
  m_edit->load();
  m_edit->set_input_mode(L"Numbers");
  // An editor in use at this moment stays visible; otherwise it is hidden until start_edit() needs
  // it.
  if (editor() != m_edit.get()) m_edit->set_visible(false);
}

void DialogSendSMS::AddressList::paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas,
                                            skinner::Point position, skinner::Point size, bool selected,
                                            bool highlighted) {
  (void)column;
  const skinner::Look& look = item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  if (row < 0 || row >= row_count()) return;
  const std::wstring& number = items[static_cast<std::size_t>(row)];
  // The empty string itself marks the add row, so the prompt is only painted and never gets into
  // the items or the settings.
  const std::wstring text = number.empty() ? get_properties().translate_text(add_address_key) : number;
  look.font.draw_text_ellipsis(canvas, look.colour, text, skinner::Point{position.x + indent(), position.y},
                               skinner::Point{size.x - indent(), size.y}, skinner::HAlignment::LEFT,
                               skinner::VAlignment::VCENTER);
}

void DialogSendSMS::AddressList::start_edit(std::int32_t row) {
  // Callers may pass -1 for no selection; it is ignored here, as is a call before the first load.
  if (!m_edit || row < 0 || row >= row_count()) return;
  m_edit->set_text(items[static_cast<std::size_t>(row)]);
  m_edit->select_all();
  start_inplace_edit(m_edit.get(), 0, row);
  invalidate();
}

void DialogSendSMS::AddressList::on_item_clicked(skinner::Control* sender, const skinner::CellInfo& cell) {
  if (sender == this) {
    start_edit(cell.row);
    return;
  }
  ControlListStringSelectionStrategySingleRow::on_item_clicked(sender, cell);
}

bool DialogSendSMS::AddressList::on_key_down(skinner::KeyCode key) {
  // The base list sees the key first, so Enter starts an edit only when the base has not taken it.
  if (ControlListStringSelectionStrategySingleRow::on_key_down(key)) return true;
  if (key == skinner::key::enter) start_edit(get_selected());
  return true;
}

DialogSendSMS::DialogSendSMS(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form,
                             bool position_mode)
    : Form(parent, properties, form, nullptr),
      m_ok(*this, L"btnOk", skinner::Control::from_skin),
      m_send(*this, L"btnSend", skinner::Control::from_skin),
      m_cancel(*this, L"btnCancel", skinner::Control::from_skin),
      m_remove(*this, L"btnRemove", skinner::Control::from_skin),
      m_label(*this, L"labSendPosition", skinner::Control::from_skin),
      m_contacts(*this, L"btnContacts", skinner::Control::from_skin),
      m_period(*this, L"cmbPeriod", skinner::Control::from_skin),
      m_menu_main(*this, L"MenuMain"),
      m_to(*this, L"lstTo", skinner::Control::from_skin),
      m_position_mode(position_mode) {
  m_period.set_visible(position_mode);
  m_label.set_visible(position_mode);
  // The box is filled in table order, so its index is also the index into periods. save_settings()
  // relies on this to get the seconds back.
  for (const Period& period : periods) m_period.items.push_back(properties.translate_text(period.text));
  m_period.set_selected(0);
  // Read as the timer reads it, so that "60.000000" written by hand shows the minute it sends at.
  const double stored = Document::instance()->settings()[L"SMS"][L"Period"].as_double(0);
  // A stored 300 selects index 2, five minutes. A stored 45 matches no entry, so index 0 (never)
  // stays selected, and OK in position mode then stores 0.
  for (std::size_t i = 0; i < std::size(periods); ++i)
    if (periods[i].seconds == stored) {
      m_period.set_selected(static_cast<std::int32_t>(i));
      break;
    }
  // The numbers have to be in place before refresh_list() adds the empty row behind them.
  load_addresses(m_to.items);
  refresh_list();
  log_cancel_state();
}

DialogSendSMS::~DialogSendSMS() = default;

std::wstring DialogSendSMS::do_modal() {
  show_modal();
  return m_closed_by;
}

void DialogSendSMS::split_addresses(const std::wstring& text, std::vector<std::wstring>& list) {
  liba::split_list(text, list);
}

void DialogSendSMS::load_addresses(std::vector<std::wstring>& list) {
  split_addresses(Document::instance()->settings()[L"SMS"][L"Address"].value(), list);
}

void DialogSendSMS::get_addresses(std::vector<std::wstring>& list) const {
  for (const std::wstring& number : m_to.items)
    if (!number.empty()) list.push_back(number);
}

void DialogSendSMS::send_label(skinner::Form& parent, const Label& label) {
  Document& document = *Document::instance();
  std::vector<std::wstring> addresses;
  {
    DialogSendSMS dialog(&parent, document.translator(), L"SendSMS", false);
    // Only Send goes on to the messages; OK stores the numbers and the function ends here. The
    // inner block copies the numbers out and destroys the dialog before the first message is sent.
    if (dialog.do_modal() != L"btnSend") return;
    dialog.get_addresses(addresses);
  }
  const std::wstring text = make_label_message(label);
  // A failed message is logged and the loop goes on, so one bad number does not keep the label
  // from the others.
  for (const std::wstring& address : addresses)
    if (!document.sms_store().send(address, text)) get_log() << L"DialogSendSMS: the label message is not sent\n";
}

bool DialogSendSMS::acceptable_address(const std::wstring& number) {
  return number.find(liba::address_separator) == std::wstring::npos;
}

void DialogSendSMS::save_settings() {
  Document& document = *Document::instance();
  SettingNode& sms = document.settings()[L"SMS"];
  if (m_position_mode) {
    const std::int32_t index = m_period.get_selected();
    // Without a selection the index is -1 and 0 is stored, meaning never.
    const bool known = index >= 0 && static_cast<std::size_t>(index) < std::size(periods);
    sms[L"Period"].set(static_cast<int>(known ? periods[static_cast<std::size_t>(index)].seconds : 0));
  }
  std::wstring text;
  for (const std::wstring& number : m_to.items) {
    text += number;
    text += liba::address_separator;
  }
  sms[L"Address"].set(text);
  if (!document.settings().save()) get_log() << L"DialogSendSMS: the settings cannot be saved\n";
}

void DialogSendSMS::refresh_list() {
  // Old empty rows go first, the former add row among them, so exactly one is left at the end.
  // {"111", "", "222", ""} becomes {"111", "222", ""}.
  std::erase_if(m_to.items, [](const std::wstring& number) { return number.empty(); });
  m_to.items.emplace_back();
  const std::int32_t rows = m_to.row_count();
  // The selection is an index and does not follow its number. If row 3 was selected and 3 rows
  // remain, it moves to row 2, the add row; -1 stays as it is.
  if (m_to.get_selected() >= rows) m_to.set_selected(rows - 1);
  m_to.relayout();
  m_to.invalidate();
  update_remove_button();
}

void DialogSendSMS::update_remove_button() {
  const std::int32_t selected = m_to.get_selected();
  // The last row is the add row, which cannot be removed. With 3 rows, only rows 0 and 1 enable
  // the button.
  m_remove.set_enabled(selected >= 0 && selected < m_to.row_count() - 1);
}

void DialogSendSMS::log_cancel_state() {
  get_log() << L"btnCancel is_enabled is_visible get_want_focus=" << yes_no(m_cancel.is_enabled())
            << yes_no(m_cancel.is_visible()) << yes_no(m_cancel.want_focus()) << L"\n";
}

void DialogSendSMS::pick_contact() {
  log_cancel_state();
  std::wstring number;
  {
    // The block ends the picker, and with it the one ContactManager, before the list is touched. A
    // later pick can then create its own.
    DialogContacts picker(this, Document::instance()->translator(), L"Contacts");
    number = picker.do_modal();
  }
  if (!number.empty()) {
    get_log() << L"DialogContacts::do_modal returned something\n";
    if (acceptable_address(number)) {
      // back() is the empty add row, so overwriting it turns it into the new number and
      // refresh_list() appends a fresh one. {"111", ""} becomes {"111", "222", ""}, and the new
      // number is at 3 - 2 = row 1.
      m_to.items.back() = number;
      refresh_list();
      m_to.set_selected(m_to.row_count() - 2);
      // refresh_list() judged the button by the old selection, so it is judged again for the new
      // one.
      update_remove_button();
      m_to.invalidate();
    } else {
      get_log() << L"DialogSendSMS: a number holding the list separator is refused\n";
    }
  }
  log_cancel_state();
}

void DialogSendSMS::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
  if (!sender) return;
  // Set on each click, before any close(), so do_modal() can return the name of the button that
  // closed the dialog.
  m_closed_by = sender->name();
  if (sender == &m_ok || sender == &m_send) {
    // Commits an open edit before save_settings() reads the items, so a number still being typed
    // is stored too. Cancel ends the edit without committing.
    m_to.end_inplace_edit(true);
    save_settings();
    close();
  } else if (sender == &m_cancel) {
    m_to.end_inplace_edit(false);
    close();
  } else if (sender == &m_remove) {
    const std::int32_t selected = m_to.get_selected();
    // The same range as in update_remove_button(), so the add row survives here whatever the
    // button's state.
    if (selected >= 0 && selected < m_to.row_count() - 1) {
      m_to.items.erase(m_to.items.begin() + selected);
      refresh_list();
    }
  } else if (sender == &m_contacts) {
    pick_contact();
  } else {
    Form::on_click(sender, info);
  }
}

void DialogSendSMS::on_inplace_edit_end(skinner::Control* sender, const skinner::EditEndInfo& info) {
  if (sender != &m_to) {
    Form::on_inplace_edit_end(sender, info);
    return;
  }
  skinner::ControlEdit* edit = m_to.editor_control();
  // The row is checked again, because the list may have become shorter since the edit began.
  if (!info.commit || !edit || info.row < 0 || info.row >= m_to.row_count()) return;
  const std::wstring text = edit->get_text();
  if (!acceptable_address(text)) {
    get_log() << L"DialogSendSMS: a number holding the list separator is refused\n";
    return;
  }
  // Empty text is accepted here; refresh_list() then drops the row. Text in the last row becomes a
  // number, and a new add row follows it.
  m_to.items[static_cast<std::size_t>(info.row)] = text;
  refresh_list();
}

void DialogSendSMS::on_selection_changed(skinner::Control* sender) {
  if (sender == &m_to) update_remove_button();
  Form::on_selection_changed(sender);
}

}  // namespace app
