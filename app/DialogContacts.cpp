/*
 * Lets the user pick one contact and hands back its mobile number. The dialog's manager loads the
 * contacts in the constructor, and the grid finds them through ContactManager::instance(), holding
 * no copy. Grid row and contact index are the same number, which is how a selected row leads to
 * its contact. The result is kept in a member until the modal run ends.
 */
#include "app/DialogContacts.h"

#include "base/Log.h"

namespace app {

ControlContactGrid::ControlContactGrid(skinner::Container& owner, const std::wstring& name, Kind kind)
    : ControlGrid(owner, name, kind) {}

ControlContactGrid::~ControlContactGrid() = default;

std::int32_t ControlContactGrid::row_count() const {
  const ContactManager* manager = ContactManager::instance();
  return manager ? manager->count() : 0;
}

void ControlContactGrid::load() {
  ControlGrid::load();
  m_item_odd = skinner::Look(*this, L"ItemOdd", &item_look(false, false));
}

const skinner::Look& ControlContactGrid::row_look(std::int32_t row, bool selected, bool highlighted) const {
  // Row 0 is even, so the first row has the normal look. An odd unselected row looks the same
  // whether highlighted or not.
  if (row % 2 == 0 || selected) return item_look(selected, highlighted);
  return m_item_odd;
}

std::wstring ControlContactGrid::row_text(Contact& contact) {
  return contact.display_name() + L" " + contact.mobile_number;
}

void ControlContactGrid::paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas,
                                    skinner::Point position, skinner::Point size, bool selected, bool highlighted) {
  (void)column;
  const skinner::Look& look = row_look(row, selected, highlighted);
  // The background is drawn before the range check, so a row without a contact still gets its
  // picture, only no text.
  look.picture.draw(canvas, position, size);
  ContactManager* manager = ContactManager::instance();
  if (!manager || row < 0 || row >= manager->count()) return;
  look.font.draw_text_ellipsis(canvas, look.colour, row_text(manager->contact_at(row)), position, size,
                               skinner::HAlignment::LEFT, skinner::VAlignment::VCENTER);
}

bool ControlContactGrid::has_selection() const {
  const std::int32_t selected = get_selected();
  return selected >= 0 && selected < row_count();
}

bool ControlContactGrid::on_key_down(skinner::KeyCode key) {
  // With top row 10 and a page of 6, Down asks for row 16 and Up for row 4. Once a row is
  // selected, both keys go to the base grid.
  if (!has_selection() && (key == skinner::key::up || key == skinner::key::down)) {
    const std::int32_t page = vertical_bar().get_page();
    set_top_row(get_top_row() + (key == skinner::key::up ? -page : page));
    invalidate();
    return true;
  }
  return ControlGrid::on_key_down(key);
}

bool ControlContactGrid::on_key_up(skinner::KeyCode key) {
  if (key == skinner::key::left) {
    set_selected(-1);
    invalidate();
    return true;
  }
  if (key == skinner::key::enter) {
    if (has_selection()) {
      on_item_clicked(this, skinner::CellInfo{0, get_selected(), skinner::Point{}, skinner::Point{}, false});
      return true;  // raised last: its handler may close the dialog
    }
    // The first Enter only selects, and a second one raises the click. An empty list takes the key
    // and does nothing.
    if (row_count() > 0) {
      set_selected(get_top_row());
      make_row_visible(get_selected());
      invalidate();
    }
    return true;
  }
  return ControlGrid::on_key_up(key);
}

DialogContacts::DialogContacts(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form)
    : Form(parent, properties, form, nullptr),
      m_ok(*this, L"btnOk", skinner::Control::from_skin),
      m_cancel(*this, L"btnCancel", skinner::Control::from_skin),
      m_contacts(*this, L"lstContacts", skinner::Control::from_skin),
      m_menu_main(*this, L"MenuMain") {
  m_manager.open(*this);
}

DialogContacts::~DialogContacts() = default;

std::wstring DialogContacts::do_modal() {
  get_log() << L"DialogContacts::do_modal() 1\n";
  // Cleared for each run, so a cancelled run does not return the number of an earlier one.
  m_chosen.clear();
  show_modal();
  get_log() << L"DialogContacts::do_modal() 2\n";
  return m_chosen;
}

void DialogContacts::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
  if (sender == &m_ok) {
    const std::int32_t selected = m_contacts.get_selected();
    // Without a valid selection the text stays empty, which the caller takes as nothing chosen.
    if (selected >= 0 && selected < m_manager.count()) m_chosen = m_manager.contact_at(selected).mobile_number;
    close();
  } else if (sender == &m_cancel) {
    close();
  } else {
    Form::on_click(sender, info);
  }
}

}  // namespace app
