/*
 * Shows one point's speed, height, time and date in skin frames, and blanks them again. Numbers
 * and unit labels come from the same document, so they agree on the user's units.
 */
#include "app/ControlInfoPanel.h"

namespace app {

ControlInfoPanel::ControlInfoPanel(skinner::Container& owner)
    : ControlPanel(owner, L"PanelInfo", from_skin),
      m_speed(inner(), L"frmSpeed", from_skin),
      m_speed_units(inner(), L"frmSpeedUnits", from_skin),
      m_height(inner(), L"frmHeight", from_skin),
      m_height_units(inner(), L"frmHeightUnits", from_skin),
      m_time(inner(), L"frmTime", from_skin),
      m_date(inner(), L"frmDate", from_skin) {}

ControlInfoPanel::~ControlInfoPanel() = default;

void ControlInfoPanel::show_point(const GPSPoint& point) {
  // A Document must exist by now, as the pointer is used without a check.
  const Document& document = *Document::instance();
  const skinner::Properties& props = get_properties();
  m_speed.set_text(document.format_speed(point.speed, 1));
  m_speed_units.set_text(document.speed_units(props));
  m_height.set_text(document.format_short_distance(point.height, 1));
  m_height_units.set_text(document.short_distance_units(props));
  m_time.set_text(point.date.format_time());
  m_date.set_text(point.date.format_short_date());
}

void ControlInfoPanel::clear() {
  // Clears the unit labels too, so no unit stands beside an empty value.
  for (skinner::ControlFrame* frame : {&m_speed, &m_speed_units, &m_height, &m_height_units, &m_time, &m_date})
    frame->set_text(L"");
}

}  // namespace app
