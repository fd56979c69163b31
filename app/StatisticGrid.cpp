/*
 * Draws the document's trips as grid rows and turns a tap on a row's picture into a command for
 * the owner. No trip is stored here: row count, row texts and paused state are read from the
 * document at each call, with trip_at() as the one place that turns a row into a trip. load() must
 * run before painting, since it fills the fonts, pictures and icon width that paint_cell() and
 * item_clicked() use.
 */
#include "app/StatisticGrid.h"

#include "base/Path.h"
#include "document/Statistic.h"
#include "ui/Properties.h"

namespace app {

ControlStatisticGrid::ControlStatisticGrid(skinner::Container& owner, const std::wstring& name, Kind kind)
    : ControlGrid(owner, name, kind) {}

ControlStatisticGrid::~ControlStatisticGrid() = default;

void ControlStatisticGrid::load() {
  ControlGrid::load();
  const skinner::Look& normal = item_look(false, false);
  // Only the font is kept from the bold look and only the picture from the odd one; the text
  // colour comes from the row's own look in paint_cell().
  m_bold = skinner::Look(*this, L"ItemNormalBold", &normal).font;
  m_odd = skinner::Look(*this, L"ItemNormalOdd", &normal).picture;
  m_play = get_image(L"Play", L"");
  m_pause = get_image(L"Pause", L"");
  m_icon_size = get_scaled_int(L"IconSize", 0);
}

void ControlStatisticGrid::update(const Hint&) {
  // A deleted last row leaves the selection past the end: the row before it is selected, so that
  // the trip commands keep a trip to act on (none once the list is empty).
  const std::int32_t rows = row_count();
  // With row 2 of three selected, a deletion leaves rows = 2, and 2 >= 2 moves the selection to 1.
  // When the last trip goes, 0 becomes -1, which trip_at() answers with null.
  if (get_selected() >= rows) set_selected(rows - 1);
  invalidate();
}

std::int32_t ControlStatisticGrid::row_count() const {
  return static_cast<std::int32_t>(Document::instance()->statistics().size());
}

// The pointer is borrowed from the document's list, so it must not be kept across a deletion.
Statistic* ControlStatisticGrid::trip_at(std::int32_t row) {
  document::Statistics& trips = Document::instance()->statistics();
  if (row < 0 || static_cast<std::size_t>(row) >= trips.size()) return nullptr;
  return trips[static_cast<std::size_t>(row)].get();
}

std::wstring ControlStatisticGrid::first_line(const Statistic& trip, const skinner::Properties& properties) {
  const Document& document = *Document::instance();
  return liba::get_base_name(trip.file_name()) + L" (" +
         document.format_distance(trip.get(L"ValueTotalDistance").number(), 1) + L" " +
         document.distance_units(properties) + L")";
}

std::wstring ControlStatisticGrid::second_line(const Statistic& trip) {
  const liba::DateTime& start = trip.get(L"ValueStartTime").time();
  // A default time means that the trip has not started; without this test it would be printed as a
  // date.
  if (start == liba::DateTime()) return std::wstring();
  const liba::DateTime& stop = trip.get(L"ValueStopTime").time();
  return start.format_short_date() + L" " + start.format_time() + L" - " + stop.format_short_date() + L" " +
         stop.format_time();
}

void ControlStatisticGrid::paint_cell(std::int32_t, std::int32_t row, skinner::Canvas& canvas,
                                      skinner::Point position, skinner::Point size, bool selected,
                                      bool highlighted) {
  // Rows count from 0, so rows 1, 3 and 5 take the odd picture. Selection wins over it, but a
  // highlighted odd row keeps it and changes only its text colour.
  const skinner::Look& look = item_look(selected, highlighted);
  (row % 2 == 1 && !selected ? m_odd : look.picture).draw(canvas, position, size);
  const Statistic* trip = trip_at(row);
  if (!trip) return;

  const skinner::ImageRef& icon = trip->is_paused() ? m_pause : m_play;
  if (!icon.empty()) {
    const skinner::Point picture = icon.size();
    // Centres the picture in the icon column: a width of 24 in a column of 40 starts 8 pixels in.
    const skinner::Point at{position.x + static_cast<std::int32_t>((m_icon_size - picture.x) / 2.0),
                            position.y + static_cast<std::int32_t>((size.y - picture.y) / 2.0)};
    icon.draw(canvas, at, picture);
  }

  // Subtracting the half keeps the odd pixel: in a cell 41 high the lower line starts at 20 and is
  // 21 high, ending at the cell's edge.
  const skinner::Point line{size.x - m_icon_size, size.y - size.y / 2};
  m_bold.draw_text_ellipsis(canvas, look.colour, first_line(*trip, get_properties()),
                            skinner::Point{position.x + m_icon_size, position.y}, line, skinner::HAlignment::LEFT,
                            skinner::VAlignment::VCENTER);
  look.font.draw_text_ellipsis(canvas, look.colour, second_line(*trip),
                               skinner::Point{position.x + m_icon_size, position.y + size.y / 2}, line,
                               skinner::HAlignment::LEFT, skinner::VAlignment::VCENTER);
}

void ControlStatisticGrid::item_clicked(const skinner::CellInfo& cell) {
  if (!trip_at(cell.row)) return;
  // The command carries no row. StatsList::on_command() applies it to the selected trip, so this
  // relies on the tapped row being the selected one.
  if (cell.offset.x < m_icon_size && cell.offset.y < row_height(cell.row)) owner().on_command(L"menuTogglePause");
}

}  // namespace app
