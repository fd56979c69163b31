// String lists and the combo drop-down list.
#include "ui/widgets/List.h"

#include "ui/widgets/Look.h"

namespace skinner {

// Paints the rows of string lists and of the combo drop-down: the string list draws its own items,
// while List forwards painting and each new selection to its delegate.
ControlListString::ControlListString(Container& owner, const std::wstring& name, Kind kind)
    : ControlListGeneric(owner, name, kind) {}

void ControlListString::load() {
  ControlGrid::load();
  m_indent = get_scaled_int(L"Indent", 0);
}

void ControlListString::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position,
                                   Point size, bool selected, bool highlighted) {
  (void)column;
  const Look& look = item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  if (row < 0 || row >= row_count()) return;
  // The width shrinks by the indent so the right edge stays put: a cell at x 10, 200 wide, with
  // indent 8 gives text from 18 to 210.
  look.font.draw_text(canvas, look.colour, items[static_cast<std::size_t>(row)], Point{position.x + m_indent, position.y},
                      Point{size.x - m_indent, size.y}, HAlignment::LEFT, VAlignment::VCENTER);
}

// Only the delegate's address is kept, so the delegate must outlive its use by the list.
List::List(Container& owner, const std::wstring& name, Kind kind, ControlComboBoxGenericInterface& delegate)
    : ControlGrid(owner, name, kind), m_delegate(&delegate) {}

void List::load() {
  ControlGrid::load();
  m_indent = get_scaled_int(L"Indent", 0);
}

void List::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size,
                      bool selected, bool highlighted) {
  (void)column;
  m_delegate->paint_item(row, canvas, position, size, selected, highlighted);
}

void List::notify_selection_changed() {
  // Reached from set_selected after the new row is stored, so get_selected() already returns it.
  m_delegate->set_selected(get_selected());
  ControlGrid::notify_selection_changed();
}

}  // namespace skinner
