// The altitude and speed profile pages of the main form ("panStatsAltitude", one page per mode):
// the current trip's height or speed over the visible point window, with the value axis and its
// numbers, the bar of the part of the trip shown, the title, the current point's information and
// the receiver state. The user zooms the window ("menuPlus", "menuMinus"), moves the current
// point with the arrow keys (one graph vertex every 0.1 s while a key is held), picks a point by
// tapping the graph, and turns following of the newest point on and off (Enter,
// "menuFollowTrack").
#pragma once

#include <cstdint>
#include <memory>

#include "app/ControlInfoPanel.h"
#include "app/ProfileWidgets.h"
#include "document/Document.h"
#include "gps/Listener.h"
#include "maps/GPSWidgets.h"
#include "ui/Menu.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Panel.h"

namespace app {

class StatsAltitude : public skinner::ControlPanel, public gps::Listener, public Document::View {
 public:
  // `speed`: the speed profile; else the altitude profile.
  StatsAltitude(skinner::Container& owner, bool speed);
  ~StatsAltitude() override;

  void update(const Hint& hint) override;
  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
  void on_command(const std::wstring& command) override;
  void on_menu_popup(skinner::MenuItem* menu, std::int32_t argument) override;
  bool on_key_down(skinner::KeyCode key) override;
  bool on_key_up(skinner::KeyCode key) override;
  void on_timer(std::uintptr_t id) override;
  // Arrow-key presses and releases reach no other listener.
  void on_selection_changed(skinner::Control* sender) override { (void)sender; }

  bool speed_mode() const { return m_speed; }
  ControlAltitudeTrack& graph() const { return *m_graph; }

 private:
  // One step of a held arrow key: the graph's vertex before or after the current point.
  void step();

  skinner::MenuMainButton m_zoom_out;
  skinner::MenuMainButton m_zoom_in;
  ControlRange m_range;
  ControlScale m_scale;
  std::unique_ptr<ControlAltitudeTrack> m_graph;
  ControlInfoPanel m_info;
  ControlGPSState m_gps;
  ControlGPSStateText m_gps_text;
  skinner::ControlFrame m_scale_min;
  skinner::ControlFrame m_scale_max;
  skinner::ControlFrame m_scale_average;
  skinner::ControlFrame m_units;
  skinner::ControlFrame m_title;
  skinner::KeyCode m_repeat = skinner::key::none;
  bool m_speed;
};

}  // namespace app
