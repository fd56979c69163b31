// Combo boxes: drop button, pop-up form and its placement, and the string box.
#include "ui/widgets/ComboBox.h"

#include "ui/widgets/DropdownPlacement.h"

namespace skinner {

// Opens and closes the pop-up of a combo box and lays out its value field and drop button.
// open_dropdown() works in a fixed order: place the pop-up, create its form, let the derived box
// build the list inside it, load the form, then focus the list. The close comes back through
// on_popup_closed(), which the generic box overrides to drop the list. The form object stays until
// the next opening or delete_dropdown(), so whether the pop-up is open is judged by its window
// too.
ControlComboBox::Button::Button(ControlComboBox& box, const std::wstring& kind)
    : ControlButton(box.inner(), kind, with_kind_path), m_box(&box) {}

void ControlComboBox::Button::click(const ClickInfo& info) {
  (void)info;
  if (m_box->dropdown_open()) {
    m_box->dropdown_form()->close();
  } else {
    m_box->open_dropdown();
  }
}

ControlComboBox::CBForm::CBForm(ControlComboBox& box, Point position, Point size)
    : FormCombo(box.get_form(), box.get_properties(), box.m_form_name, &box, position, size) {}

bool ControlComboBox::CBForm::on_key_down(KeyCode key) {
  if (FormCombo::on_key_down(key)) return true;
  if (key == key::escape || key == key::enter) {
    close();
    return true;
  }
  return false;
}

ControlComboBox::ControlComboBox(Container& owner, const std::wstring& name, Kind kind)
    : ControlPanel(owner, name, kind), m_button(*this, get_string(L"ButtonKind", L"")) {
  m_dropdown_size = get_point(L"DropdownSize", Point{0, 0});
  m_button_width = get_scaled_int(L"ButtonWidth", 0);
  m_form_name = get_string(L"DropdownForm", L"");
}

ControlComboBox::~ControlComboBox() = default;

void ControlComboBox::on_popup_closed(Control* sender) {
  (void)sender;
  ControlPanel::on_popup_closed(this);
}

bool ControlComboBox::on_key_down(KeyCode key) {
  if (ControlPanel::on_key_down(key)) return true;
  if (key != key::enter) return false;
  m_button.click_at_centre();
  return true;
}

bool ControlComboBox::set_bounds(Point position, Point size) {
  const bool changed = ControlPanel::set_bounds(position, size);
  // With x 10, width 100 and a button width of 20, the value field covers 10 to 90 and the button
  // starts at 90.
  if (Control* value = value_control()) value->set_bounds(position, Point{size.x - m_button_width, size.y});
  m_button.set_bounds(Point{position.x + size.x - m_button_width, position.y}, Point{m_button_width, size.y});
  return changed;
}

void ControlComboBox::open_dropdown() {
  const DropdownPlacement placement = place_dropdown(position(), size(), m_dropdown_size, get_form().window_size().y);
  create_dropdown_form(placement.position, placement.size);
  // The list is built in the form before load(), so that it is already there when the form loads.
  // A null list leaves the focus alone.
  Control* list = create_list(*m_form);
  m_form->load();
  if (list) list->set_focus();
}

void ControlComboBox::show_dropdown() {
  if (!dropdown_open()) open_dropdown();
}

void ControlComboBox::create_dropdown_form(Point position, Point size) {
  // Destroys the old form first; the assignment alone would construct the new one while the old
  // one still existed.
  m_form.reset();
  m_form = std::make_unique<CBForm>(*this, position, size);
}

void paint_combo_item(const List* list, const Look& look, const std::wstring* text, bool indented, Canvas& canvas,
                      Point position, Point size) {
  look.picture.draw(canvas, position, size);
  if (text == nullptr || list == nullptr) return;
  const Point border_min = list->cell_border_min();
  const Point border_max = list->cell_border_max();
  const std::int32_t indent = indented ? list->indent() : 0;
  // With borders 2 and 3, an indent of 4 and a width of 100, the text starts at 6 and gets 100 - 2
  // - 3 - 4 = 91.
  look.font.draw_text(canvas, look.colour, *text, Point{position.x + border_min.x + indent, position.y + border_min.y},
                      Point{size.x - border_min.x - border_max.x - indent, size.y - border_min.y - border_max.y},
                      HAlignment::LEFT, VAlignment::VCENTER);
}

void ControlComboBoxStringReadonly::paint_item(std::int32_t index, Canvas& canvas, Point position, Point size,
                                               bool selected, bool highlighted) {
  paint_combo_item(list(), item_look(selected, highlighted), item_at(index), true, canvas, position, size);
}

void ControlComboBoxStringReadonly::on_selection_changed(Control* sender) {
  const std::wstring* item = item_at(get_selected());
  // Set before the base call, which returns early when the list is the sender, so the text follows
  // even then.
  value_frame().set_text(item ? *item : std::wstring());
  ControlComboBoxGenericBase::on_selection_changed(sender);
}

}  // namespace skinner
