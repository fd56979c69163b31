/*
 * Shows the live receiver values above the trip list and routes the trip commands. on_fix() stores
 * the last two fixes and moves the needle, while update() works out the texts, scale labels and
 * activity picture from them, the settings and m_mode. Keys change m_mode and then send a hint
 * through the document to have the page redrawn. Pausing is done here on the list's selected trip;
 * the other menu choices are left to the form.
 */
#include "app/StatsList.h"

#include <array>

#include "app/TripCommands.h"
#include "base/Text.h"
#include "document/Statistic.h"
#include "gps/Listener.h"
#include "ui/Form.h"
#include "ui/PopupMenu.h"
#include "ui/Properties.h"

namespace app {

namespace {

// Both factors turn a speed into metres per second: 36 km/h gives 10, and 10 knots, at 1852 metres
// per nautical mile, give about 5.14.
constexpr double mps_per_kmh = 1.0 / 3.6;
constexpr double mps_per_knot = 1852.0 / 3600.0;

struct Triple {
  std::wstring value, name, units;
};

}  // namespace

StatsList::StatsList(skinner::Container& owner)
    : ControlPanel(owner, L"panStatsList", from_skin),
      m_list(inner(), L"lstStats", from_skin),
      m_people(inner(), L"People", from_skin),
      m_speedometer(inner(), L"Speedometer", from_skin),
      m_lcd_big(inner(), L"lcdBig", from_skin),
      m_lcd1(inner(), L"lcd1", from_skin),
      m_lcd2(inner(), L"lcd2", from_skin),
      m_spd0(inner(), L"spd0", from_skin),
      m_spd1(inner(), L"spd1", from_skin),
      m_spd2(inner(), L"spd2", from_skin),
      m_spd3(inner(), L"spd3", from_skin),
      m_spd4(inner(), L"spd4", from_skin),
      m_big_name(inner(), L"frmBigName", from_skin),
      m_lcd1_name(inner(), L"frmLCD1Name", from_skin),
      m_lcd1_units(inner(), L"frmLCD1Units", from_skin),
      m_lcd2_name(inner(), L"frmLCD2Name", from_skin),
      m_lcd2_units(inner(), L"frmLCD2Units", from_skin),
      m_speed_units(inner(), L"spdUnits", from_skin),
      m_icon(3, inner(), L"Icon", from_skin),
      m_gps(inner(), L"GPS", from_skin),
      m_gps_text(inner(), L"GPSText", from_skin) {
  // The icon only displays m_mode, which update() copies into it; its three states match the three
  // rotations.
  m_icon.set_enabled(false);
}

StatsList::~StatsList() = default;

void StatsList::on_fix(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time) {
  // The old fix must be saved before it is overwritten, since update() subtracts the two speeds.
  // After the first fix the previous one is still a default point.
  m_previous = m_current;
  m_current = fix;
  m_speedometer.on_position(driver, fix, time);
}

void StatsList::update(const Hint&) {
  m_list.invalidate();
  Document& document = *Document::instance();
  skinner::Properties& props = get_properties();
  Settings& settings = document.settings();
  m_people.set_picture(get_image(settings[L"Statistic"][L"Activity"].value(), L""));

  std::array<Triple, 3> triples{
      Triple{document.format_speed(m_current.speed, 1), props.translate_text(L"Speed"), document.speed_units(props)},
      Triple{liba::format_fixed(m_current.speed - m_previous.speed, 1), props.translate_text(L"Acceleration"),
             props.translate_text(L"Acceleration_UNITS")},
      Triple{document.format_short_distance(m_current.height, 0), props.translate_text(L"Height"),
             document.short_distance_units(props)}};
  // Rotates the three values by m_mode. In mode 1 the big display takes index 1 (acceleration),
  // the first small one index 2 (height) and the second (1 + 2) % 3 = 0 (speed).
  const auto at = [&](int i) -> const Triple& { return triples[static_cast<std::size_t>((m_mode + i) % 3)]; };
  m_lcd_big.set_text(at(0).value);
  m_big_name.set_text(at(0).name + L": " + at(0).units);
  m_lcd1.set_text(at(1).value);
  m_lcd1_name.set_text(at(1).name);
  m_lcd1_units.set_text(at(1).units);
  m_lcd2.set_text(at(2).value);
  m_lcd2_name.set_text(at(2).name);
  m_lcd2_units.set_text(at(2).units);
  m_icon.set_state(m_mode);
  m_speed_units.set_text(document.speed_units(props));

  const double scale = settings[L"Navigation"][L"SpeedometerScale"].as_double(0);
  skinner::ControlLCD* labels[] = {&m_spd0, &m_spd1, &m_spd2, &m_spd3, &m_spd4};
  // The labels stand at fifths of the scale, beginning with 0: a scale of 200 gives 0, 40, 80, 120
  // and 160, and the full value itself has no label.
  for (int i = 0; i < 5; ++i) labels[i]->set_text(liba::format_fixed(i * (scale * 0.2), 0));
  // The setting is in the user's units and the needle's limit in metres per second, so 180 becomes
  // 50 with metric units; otherwise the setting is taken as knots.
  m_speedometer.set_max_speed(scale * (document.metric_units() ? mps_per_kmh : mps_per_knot));
}

bool StatsList::on_key_down(skinner::KeyCode key) {
  if (key == skinner::key::left || key == skinner::key::right) {
    // Left adds 2 instead of subtracting 1, which is the same modulo 3 but never goes negative:
    // mode 0 becomes 2, where (0 - 1) % 3 would give -1 and a bad index in update().
    m_mode = (m_mode + (key == skinner::key::left ? 2 : 1)) % 3;
    Document::instance()->update(Hint{});
    return true;
  }
  if (key == skinner::key::enter) {
    // Sent to the form directly, because this page's own on_command() drops everything but
    // "menuTogglePause".
    get_form().on_command(L"menuTrackView");
    return true;
  }
  return ControlPanel::on_key_down(key);
}

void StatsList::on_command(const std::wstring& command) {
  if (command != L"menuTogglePause") return;
  Statistic* trip = m_list.selected_trip();
  // Null when the list is empty or no valid row is selected.
  if (!trip) return;
  if (trip->is_paused())
    trip->resume();
  else
    trip->pause();
  // A trip that records from now on has its levels opened and checked before its first point.
  if (!trip->is_paused()) repair_tracks(get_form());
  // The hint has the list repainted, so that the row's picture follows the new paused state.
  Document::instance()->update(Hint{});
}

// Only appends, so entries the caller has already put in the menu stay ahead of these. The two
// groups are independent: the form's menu asks for the trip entries alone, the tap-and-hold menu
// for both.
void StatsList::add_trip_entries(skinner::MenuItem& menu, bool with_trip_entries, bool trip_paused,
                                 bool with_view_entries) const {
  skinner::Properties& props = get_properties();
  const auto entry = [&](const wchar_t* command, const wchar_t* caption) {
    menu.children.push_back(skinner::MenuItem(command, props.translate_text(caption)));
  };
  if (with_trip_entries) {
    // The command is the same in both states and only the caption changes, since on_command()
    // looks at the trip itself to decide between pause and resume.
    entry(L"menuTogglePause", trip_paused ? L"menuResume" : L"menuPause");
    entry(L"menuRename", L"menuRename");
    entry(L"menuDelete", L"menuDelete");
    menu.separate_last();
  }
  // Each view name serves both as the command and as the key of its translated caption.
  if (with_view_entries)
    for (const wchar_t* view : {L"menuStatisticView", L"menuTrackView", L"menuAltitudeView", L"menuSpeedView"})
      entry(view, view);
}

void StatsList::on_menu_popup(skinner::MenuItem* menu, std::int32_t) {
  // Other menus pass through here too and must be left unchanged.
  if (!menu || menu->command != L"menuMenu") return;
  menu->children.push_back(skinner::MenuItem(L"menuNew", get_properties().translate_text(L"menuNew")));
  menu->separate_last();
  if (const Statistic* trip = m_list.selected_trip()) add_trip_entries(*menu, true, trip->is_paused(), false);
}

void StatsList::on_item_context(skinner::Control* sender, const skinner::CellInfo& cell) {
  if (sender != &m_list) return;
  // The paused state shown is that of the held row, whereas the pause command acts on the selected
  // one, so the two need to be the same row.
  const Statistic* trip = ControlStatisticGrid::trip_at(cell.row);
  if (!trip) return;
  skinner::MenuItem menu(L"menuPopup", L"");
  add_trip_entries(menu, true, trip->is_paused(), true);
  // Fetched before the menu is shown, so that sending the command needs only locals and no member
  // of this page.
  skinner::Form& form = get_form();
  const std::wstring command = skinner::show_popup_menu_at(form, menu, cell.point, nullptr);
  // The command may delete the trip or the page: nothing here is touched after it.
  if (!command.empty()) form.on_command(command);
}

}  // namespace app
