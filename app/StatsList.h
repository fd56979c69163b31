// The first page of the main form ("panStatsList"): the live receiver display, a speedometer
// needle with its scale labels, three large values the user rotates with Left and Right (speed,
// acceleration, height), the receiver state picture and text and the picture of the activity,
// above the list of every trip. The page adds the trip commands to the form's menu and to the
// list's tap-and-hold menu; the list's selected row is the trip they act on.
#pragma once

#include <cstdint>

#include "app/StatisticGrid.h"
#include "base/DateTime.h"
#include "document/Document.h"
#include "gps/Driver.h"
#include "gps/GPSPoint.h"
#include "maps/GPSWidgets.h"
#include "ui/widgets/ButtonMultistate.h"
#include "ui/Menu.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/Picture.h"

namespace app {

class StatsList : public skinner::ControlPanel, public Document::View {
 public:
  explicit StatsList(skinner::Container& owner);
  ~StatsList() override;

  // A processed fix: it becomes the current one and moves the needle; the document's hint after
  // every fix repaints the values.
  void on_fix(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time);
  void update(const Hint& hint) override;
  // Left and Right rotate the displays, Enter shows the selected trip's map; other keys go to the
  // panel (Up and Down move the list's selection).
  bool on_key_down(skinner::KeyCode key) override;
  // "menuTogglePause" pauses or resumes the selected trip; every other command stops here, so
  // that nothing goes back up to the form.
  void on_command(const std::wstring& command) override;
  // The list's selection events stop here.
  void on_selection_changed(skinner::Control* sender) override { (void)sender; }
  // "menuMenu": "menuNew", then the selected trip's entries.
  void on_menu_popup(skinner::MenuItem* menu, std::int32_t argument) override;
  // Tap-and-hold on a trip's row: its entries and the view entries in a pop-up menu; the choice
  // goes to the main form.
  void on_item_context(skinner::Control* sender, const skinner::CellInfo& cell) override;

  // The trip entries (toggle pause, rename, delete and a separator) and the view entries.
  void add_trip_entries(skinner::MenuItem& menu, bool with_trip_entries, bool trip_paused,
                        bool with_view_entries) const;

  ControlStatisticGrid& trip_list() { return m_list; }

  std::int32_t display_mode() const { return m_mode; }

 private:
  GPSPoint m_previous;
  GPSPoint m_current;
  std::int32_t m_mode = 0;
  ControlStatisticGrid m_list;
  skinner::ControlPicture m_people;
  // Made before the displays over it, so that the dial is drawn under its scale labels.
  skinner::ControlSpeedometer m_speedometer;
  skinner::ControlLCD m_lcd_big;
  skinner::ControlLCD m_lcd1;
  skinner::ControlLCD m_lcd2;
  skinner::ControlLCD m_spd0;
  skinner::ControlLCD m_spd1;
  skinner::ControlLCD m_spd2;
  skinner::ControlLCD m_spd3;
  skinner::ControlLCD m_spd4;
  skinner::ControlFrame m_big_name;
  skinner::ControlFrame m_lcd1_name;
  skinner::ControlFrame m_lcd1_units;
  skinner::ControlFrame m_lcd2_name;
  skinner::ControlFrame m_lcd2_units;
  skinner::ControlFrame m_speed_units;
  skinner::ControlButtonMultistate m_icon;
  ControlGPSState m_gps;
  ControlGPSStateText m_gps_text;
};

}  // namespace app
