/*
 * Shows the current trip's values as a list and repeats the selected one in large form above it.
 * Both parts read the document afresh through value_at(), which ties a row number to a value key,
 * so no values are copied into the page. A selection change runs the page's update(), and Enter or
 * a double click goes through open_value_point() to the track point behind the value.
 */
#include "app/StatsValues.h"

#include "base/Path.h"
#include "document/ValueText.h"
#include "ui/Canvas.h"
#include "ui/Properties.h"

namespace app {

// --- the list

ControlValuesGrid::ControlValuesGrid(skinner::Container& owner, const std::wstring& name, Kind kind)
    : ControlGrid(owner, name, kind) {}

ControlValuesGrid::~ControlValuesGrid() = default;

void ControlValuesGrid::load() {
  // The base part is loaded first, as the fallback below takes its picture from the grid's own row
  // look.
  ControlGrid::load();
  m_name_width = get_scaled_int(L"NameWidth", 0);
  m_date_width = get_scaled_int(L"DateWidth", 0);
  m_odd = get_image(L"ItemNormalOdd", L"");
  // A skin without a picture for odd rows gets the normal one, so all unselected rows look alike.
  if (m_odd.empty()) m_odd = item_look(false, false).picture;
  m_indent = get_scaled_int(L"Indent", 0);
}

std::int32_t ControlValuesGrid::column_width(std::int32_t column) const {
  if (column == 0) return m_name_width;
  if (column == 2) return m_date_width;
  return -1;
}

void ControlValuesGrid::update(const Hint&) { invalidate(); }

std::int32_t ControlValuesGrid::row_count() const {
  const Document& document = *Document::instance();
  const std::vector<std::wstring>* keys = document.current_value_keys();
  // Zero rows without a trip or without keys matches value_at(), which returns null in the same
  // cases.
  if (!document.current_statistic() || !keys) return 0;
  return static_cast<std::int32_t>(keys->size());
}

const Statistic::Value* ControlValuesGrid::value_at(std::int32_t row) const {
  const Document& document = *Document::instance();
  const Statistic* trip = document.current_statistic();
  const std::vector<std::wstring>* keys = document.current_value_keys();
  // The row is checked here because callers may pass a selection left from a longer list, or a
  // negative one.
  if (!trip || !keys || row < 0 || row >= static_cast<std::int32_t>(keys->size())) return nullptr;
  return &trip->get((*keys)[static_cast<std::size_t>(row)], -1);
}

std::wstring ControlValuesGrid::cell_text(std::int32_t column, std::int32_t row) const {
  const Statistic::Value* value = value_at(row);
  if (!value) return std::wstring();
  skinner::Properties& props = get_properties();
  if (column == 0) return props.translate_text(value->key());
  if (column == 1) return document::value_line(*value, *Document::instance(), props);
  // A default time marks a value that was never reached; its date cell stays empty.
  if (column == 2 && value->time() != liba::DateTime())
    return value->time().format_short_date() + L" " + value->time().format_time();
  return std::wstring();
}

void ControlValuesGrid::paint_cell(std::int32_t column, std::int32_t row, skinner::Canvas& canvas,
                                   skinner::Point position, skinner::Point size, bool selected, bool highlighted) {
  const skinner::Look& look = item_look(selected, highlighted);
  (row % 2 == 1 && !selected ? m_odd : look.picture).draw(canvas, position, size);
  const Statistic::Value* value = value_at(row);
  // The background is already drawn, so a row without a value still appears as an empty row.
  if (!value) return;
  // The indent shortens the text box on one side. With a cell 100 wide and an indent of 4, the
  // name starts at 4 and ends at 100, while the right-aligned date runs from 0 to 96.
  const skinner::Point text_size{size.x - m_indent, size.y};
  if (column == 1) {
    document::draw_value(*value, *Document::instance(), get_properties(), look.font, look.colour, canvas, position,
                         text_size);
    // The value column is drawn by draw_value() from the value itself, so cell_text() is not used
    // for it here.
    return;
  }
  const std::wstring text = cell_text(column, row);
  if (text.empty()) return;
  if (column == 0)
    look.font.draw_text_ellipsis(canvas, look.colour, text, skinner::Point{position.x + m_indent, position.y},
                                 text_size, skinner::HAlignment::LEFT, skinner::VAlignment::VCENTER);
  else
    look.font.draw_text_ellipsis(canvas, look.colour, text, position, text_size, skinner::HAlignment::RIGHT,
                                 skinner::VAlignment::VCENTER);
}

// --- the page

StatsValues::StatsValues(skinner::Container& owner)
    : ControlPanel(owner, L"panStatsValues", from_skin),
      m_gps(inner(), L"GPS", from_skin),
      m_gps_text(inner(), L"GPSText", from_skin),
      m_lcd_value(inner(), L"lcdValue", from_skin),
      m_name(inner(), L"frmName", from_skin),
      m_units(inner(), L"frmUnits", from_skin),
      m_title(inner(), L"ViewTitle", from_skin),
      m_icon(inner(), L"Icon", from_skin),
      m_values(inner(), L"lstValues", from_skin) {
  m_icon.set_enabled(false);
  // Starting with row 0 selected gives update() a row to show before the user has chosen one.
  m_values.set_selected(0);
  m_values.set_focus();
}

StatsValues::~StatsValues() = default;

// The hint is ignored and everything is rebuilt, which lets on_selection_changed() call this with
// an empty hint.
void StatsValues::update(const Hint&) {
  Document& document = *Document::instance();
  skinner::Properties& props = get_properties();
  const Statistic* trip = document.current_statistic();
  std::wstring title = props.translate_text(L"StatisticViewTitle");
  if (trip) title += L" - " + liba::get_base_name(trip->file_name());
  m_title.set_text(title);
  if (!trip) return;

  std::int32_t row = m_values.get_selected();
  // Only the local row falls back to 0; the grid's selection is not touched, so this cannot set
  // off another selection change.
  if (row < 0 || row >= m_values.row_count()) row = 0;
  // Null here means the list is empty, as row 0 is otherwise valid.
  if (const Statistic::Value* value = m_values.value_at(row)) {
    m_lcd_value.set_text(document::value_text(*value, document));
    m_name.set_text(props.translate_text(value->key()));
    m_units.set_text(document::value_units(*value, document, props));
    const std::wstring category = value->category();
    // A value without a category clears the picture, so the one of the previously selected value
    // does not remain.
    m_icon.set_picture(category.empty() ? skinner::ImageRef() : m_icon.get_image(category, L""));
  }
  m_values.invalidate();
}

void StatsValues::open_value_point() {
  Document& document = *Document::instance();
  const std::int32_t row = m_values.get_selected();
  const Statistic::Value* value = row < m_values.row_count() ? m_values.value_at(row) : nullptr;
  // With no trip or a selection outside the list, neither the selected point nor the shown page
  // changes.
  if (!value) return;
  // The point is selected before the command is raised, so the map page finds it already chosen
  // when it is shown.
  document.select_point(document::value_point(*value));
  // Last: the main form may show another page or rebuild this one.
  on_command(L"menuTrackViewFromStatistics");
}

void StatsValues::on_item_clicked(skinner::Control* sender, const skinner::CellInfo& cell) {
  // A single click only moves the selection, which on_selection_changed() handles.
  if (sender == &m_values && cell.double_click) open_value_point();
}

void StatsValues::on_selection_changed(skinner::Control* sender) {
  if (sender == &m_values) update(Hint{});
}

void StatsValues::on_menu_popup(skinner::MenuItem*, std::int32_t) {}

bool StatsValues::on_key_down(skinner::KeyCode key) {
  if (key == skinner::key::enter) {
    open_value_point();
    // Enter counts as handled even when no value could be opened, so the base panel does not see
    // it.
    return true;
  }
  return ControlPanel::on_key_down(key);
}

}  // namespace app
