// Tab controls: page switching, header layout and scrolling, the Smartphone page menu.
#include "ui/widgets/Tab.h"

#include <algorithm>

#include "ui/Device.h"
#include "ui/Form.h"

namespace skinner {

// Pages enter the tab's page list when constructed and leave it when destroyed. Selecting a header
// column asks that list to show the page; a page becoming visible hides the others and calls
// update_headers, which selects the matching column, so a page shown by other means moves the
// header too. The metrics read in load are used only by set_bounds, so a layout has to follow
// loading before the headers get their proper sizes.
ControlTabBase::ControlTabBase(Container& owner, const std::wstring& name, Kind kind) : ControlPanel(owner, name, kind) {}

void ControlTabBase::paint(Canvas& canvas, Point area_position, Point area_size) {
  // Tested here because the background is drawn before the panel's own paint is reached.
  if (!is_visible()) return;
  m_tab_background.draw(canvas, position(), size());
  ControlPanel::paint(canvas, area_position, area_size);
}

void ControlTabBase::load() {
  ControlPanel::load();
  m_tab_background = get_image(L"Background", L"");
  // Comes after the panel's load, so pages made during loading are already in the list.
  m_pages.show_first_if_none();
}

void ControlTabBase::add_page(ControlTabElement& page) {
  m_pages.add(page);
  invalidate();
}

void ControlTabBase::remove_page(ControlTabElement& page) {
  m_pages.remove(page);
  invalidate();
}

ControlTab::Grid::Grid(ControlTab& tab, const std::wstring& kind)
    : ControlGrid(tab.inner(), kind, with_kind_path), m_tab(&tab) {}

std::int32_t ControlTab::Grid::column_count() const { return static_cast<std::int32_t>(m_tab->pages().pages().size()); }

std::int32_t ControlTab::Grid::row_height(std::int32_t row) const {
  (void)row;
  // The single row is as tall as the grid, so set_bounds alone decides the header height.
  return size().y;
}

std::int32_t ControlTab::Grid::column_width(std::int32_t column) const {
  // The widths date from the last set_bounds, while column_count follows the page list at once.
  // With a third page just added and two widths stored, column 2 is 0 wide until the next layout.
  if (column < 0 || static_cast<std::size_t>(column) >= widths.size()) return 0;
  return widths[static_cast<std::size_t>(column)];
}

void ControlTab::Grid::paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size,
                                  bool selected, bool highlighted) {
  (void)row;
  const Look& look = item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  const auto& pages = m_tab->pages().pages();
  if (column < 0 || static_cast<std::size_t>(column) >= pages.size()) return;
  look.font.draw_text(canvas, look.colour, caption_of(*pages[static_cast<std::size_t>(column)]), position, size,
                      HAlignment::CENTER, VAlignment::VCENTER);
}

void ControlTab::Grid::notify_selection_changed() {
  // Taken before the base call, since afterwards the grid may be gone and no member, m_tab
  // included, may be read without this check.
  const auto life = this->life();
  ControlGrid::notify_selection_changed();
  if (life.expired()) return;  // the handler destroyed the tab, and this grid with it
  // Read after the handler has run, because it may have added or removed pages; the selection is
  // then checked against the current list.
  const auto& pages = m_tab->pages().pages();
  const std::int32_t selected = get_selected();
  if (selected >= 0 && static_cast<std::size_t>(selected) < pages.size())
    m_tab->pages().show(*pages[static_cast<std::size_t>(selected)]);
}

ControlTab::ControlTab(Container& owner, const std::wstring& name, Kind kind)
    : ControlTabBase(owner, name, kind),
      m_grid(*this, get_string(L"KindGrid", L"")),
      m_left(inner(), get_string(L"KindMin", L""), with_kind_path),
      m_right(inner(), get_string(L"KindMax", L""), with_kind_path) {
  m_metrics.header = !is_smartphone();
  m_grid.set_z_order(0);
  m_left.set_z_order(1);
  m_right.set_z_order(1);
  m_left.set_want_focus(false);
  m_right.set_want_focus(false);
  if (!m_metrics.header) {
    m_grid.set_visible(false);
    m_left.set_visible(false);
    m_right.set_visible(false);
    get_form().menu_manager().add_item(this);
  }
}

// Destroying the shown page can make another one visible, which calls update_headers. The
// ControlTab part is already gone by then, so the virtual call lands on the empty base version and
// the destroyed grid is not touched.
ControlTabBase::~ControlTabBase() { inner().delete_skin_children(); }

ControlTab::~ControlTab() {
  if (!m_metrics.header) get_form().menu_manager().remove_item(this);
}

MenuItem ControlTab::describe() const {
  MenuItem item(placement_tab, L"");
  // The menu manager asks the entry's owner to fill the sub-menu; that is the tab itself.
  item.owner = const_cast<ControlTab*>(this);
  return item;
}

std::wstring ControlTab::caption_of(const Control& page) {
  const auto* element = dynamic_cast<const ControlTabElement*>(&page);
  return element ? element->caption() : std::wstring();
}

void ControlTab::on_click(Control* sender, const ClickInfo& info) {
  if (sender == &m_left || sender == &m_right) {
    m_grid.set_horizontal_position(
        tab_scroll_position(m_grid.get_horizontal_position(), m_grid.size().x, sender == &m_right));
    return;
  }
  ControlTabBase::on_click(sender, info);
}

void ControlTab::on_command(const std::wstring& command) {
  if (pages().show_named(command)) return;
  ControlTabBase::on_command(command);
}

void ControlTab::on_menu_popup(MenuItem* item, std::int32_t argument) {
  // describe builds the tab's entry with placement_tab, which is how it is recognised here; a null
  // item goes to the base.
  if (item != nullptr && item->command == placement_tab) {
    pages().fill_menu(*item, caption_of);
    return;
  }
  ControlTabBase::on_menu_popup(item, argument);
}

bool ControlTab::set_bounds(Point position, Point size) {
  // Everything below runs even when the bounds are unchanged, because pages, captions or metrics
  // may have changed since the last layout.
  const bool changed = ControlPanel::set_bounds(position, size);
  std::vector<std::int32_t> captions;
  for (const Control* page : pages().pages()) {
    const std::wstring caption = caption_of(*page);
    std::int32_t widest = 0;
    // The widest of the four looks counts, so a caption fits in every state: 40 normal and 46
    // selected gives 46, and columns do not shift when the selection moves.
    for (const bool selected : {false, true})
      for (const bool highlighted : {false, true})
        widest = std::max(widest, m_grid.item_look(selected, highlighted).font.text_extent(caption).x);
    captions.push_back(widest);
  }
  const TabLayout layout = layout_tab(position, size, m_metrics, captions);
  // Hidden pages get their bounds too, so switching pages needs no new layout.
  for (Control* page : pages().pages()) page->set_bounds(layout.page_position, layout.page_size);
  if (m_metrics.header) {
    // Set before the grid is laid out, since column_width reads them. The explicit relayout covers
    // widths that change while the grid's rectangle stays the same.
    m_grid.widths = layout.column_widths;
    m_grid.set_bounds(layout.grid_position, layout.grid_size);
    m_grid.relayout();
    m_left.set_bounds(layout.scroll_left_position, layout.button_size);
    m_right.set_bounds(layout.scroll_right_position, layout.button_size);
  }
  return changed;
}

void ControlTab::load() {
  ControlTabBase::load();
  m_metrics.header_height = get_scaled_int(L"HeaderHeight", 0);
  m_metrics.button_width = get_scaled_int(L"ButtonWidth", 0);
  m_metrics.text_border = get_scaled_int(L"TextBorder", 0);
  // Only the exact text "BOTTOM" moves the headers down; anything else, or no entry, keeps them on
  // top.
  m_metrics.bottom = get_string(L"Orientation", L"") == L"BOTTOM";
  update_headers();
}

void ControlTab::update_headers() {
  if (!m_metrics.header) return;
  const std::int32_t shown = pages().shown_index();
  if (shown < 0) return;
  // If this raises notify_selection_changed, the page it asks for is the one already shown.
  m_grid.set_selected(shown);
  m_grid.make_column_visible(shown);
  m_grid.invalidate();
}

ControlTabElement::ControlTabElement(ControlTabBase& tab, const std::wstring& name, Kind kind)
    : ControlPanel(tab.inner(), name, kind), m_tab(&tab) {
  // The caption is still empty here. Headers are measured in set_bounds, so a caption set later
  // needs another layout.
  m_tab->add_page(*this);
}

// The tab must outlive its pages, as this call goes through m_tab.
ControlTabElement::~ControlTabElement() { m_tab->remove_page(*this); }

void ControlTabElement::on_visible_changed(bool visible, bool visible_again) {
  ControlPanel::on_visible_changed(visible, visible_again);
  // Pages hidden by hide_others stop here instead of hiding others in turn.
  if (!visible) return;
  // Must precede update_headers, which relies on the list's single shown page.
  m_tab->pages().hide_others(*this);
  m_tab->update_headers();
  set_focus();
  invalidate();
}

void ControlTabElement::load() {
  ControlPanel::load();
  // The present caption is the fallback, so one given through set_caption survives a skin without
  // "Text".
  m_caption = get_string(L"Text", m_caption);
}

}  // namespace skinner
