// The map page of the main form ("panStatsTrack"): the current trip's track over the map, the
// receiver state, the page title and the information panel of the current point. The map is either tied to the document's current point (it
// moves only when that point leaves the screen, and then centres on it) or free: dragged with the
// stylus or panned with the arrow keys. Enter, a tap on the track, "menuFollowTrack" and
// "menuStayOnTrack" tie it again. The page zooms through the map's scale steps ("menuPlus",
// "menuMinus": toolbar buttons on a touch screen with a toolbar, soft-key entries otherwise) and
// remembers the map centre across runs in Navigation/StartPositionLongitude and Latitude.
//
// Decisions kept here:
// - A trip's fitting scale is the first step above its box's diameter over the map's shorter side
//   (not always its width), so that the whole trip shows on landscape screens too.
// - The first update comes before the form's layout, when the map has no size yet: a trip's
//   fitting scale is then worked out at the map's first layout, and until then the scale stays.
// - A stored start position that is not a number, or lies outside the earth's ranges, gives the
//   default centre (83, 55) instead.
#pragma once

#include <cstdint>

#include "app/ControlInfoPanel.h"
#include "document/Document.h"
#include "gps/GPSPoint.h"
#include "gps/Listener.h"
#include "maps/GPSWidgets.h"
#include "maps/Labels.h"
#include "maps/MapOverlays.h"
#include "maps/MapTrack.h"
#include "maps/MapWidget.h"
#include "ui/Menu.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Panel.h"

namespace app {

class StatsTrack;

// The map widget of the page: it pans itself while the stylus drags it, and frees the page's map.
class ControlMapToggleMode : public skinner::ControlMap {
 public:
  ControlMapToggleMode(StatsTrack& page, skinner::Container& owner, atlas::engine::TransformationFollow* follow,
                       atlas::engine::MapView* view);
  ~ControlMapToggleMode() override;

  void on_pointer_move(skinner::Point p) override;
  bool set_bounds(skinner::Point position, skinner::Point size) override;

 private:
  StatsTrack* m_page;
};

class StatsTrack : public skinner::ControlPanel, public gps::Listener, public Document::View {
 public:
  static constexpr double timer_seconds = 0.1;
  static constexpr double default_longitude = 83.0;
  static constexpr double default_latitude = 55.0;

  explicit StatsTrack(skinner::Container& owner);
  // Stores the map centre in the two start-position settings and saves the settings.
  ~StatsTrack() override;

  void update(const Hint& hint) override;
  void on_command(const std::wstring& command) override;
  void on_menu_popup(skinner::MenuItem* menu, std::int32_t argument) override;
  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
  bool on_key_down(skinner::KeyCode key) override;
  bool on_key_up(skinner::KeyCode key) override;
  void on_timer(std::uintptr_t id) override;

  // Marks the point and keeps it on screen.
  void show_point(const GPSPoint& point);

  // The map widget dragged the map: it is free from now on.
  void map_dragged();
  // The map widget has its size: a fitting scale waiting for it is set.
  void map_resized();

  bool is_free() const { return m_free; }
  atlas::engine::TransformationFollow& transformation() { return m_follow; }
  ControlMapToggleMode& map() { return m_map; }
  skinner::ControlMapTrack& track_layer() { return m_track; }
  skinner::ControlMapDestinationRouting& destination() { return m_destination; }
  const std::wstring& destination_name() const { return m_destination_name; }
  ControlInfoPanel& info_panel() { return m_info; }

 private:
  // The label commands (StatsTrackLabels.cpp): "menuSetPushpin", "menuPushpins",
  // "menuShowDirection", "menuCancelShowDirection".
  void set_pushpin();
  void manage_pushpins();
  void show_direction();
  void cancel_direction();
  // Points the destination arrow at the label and shows it.
  void aim_at(const Label& label);
  // At a labels hint: the destination label's new place, or no arrow when it is gone.
  void follow_destination();
  // The View settings of the overlays, and the target while a point is chosen on a tied map.
  void show_overlay_settings();

  // The free-map flag, then the document's update with the point flag.
  void set_free(bool free);
  // The current trip became another: the title, the map centre and scale, the track layer.
  void show_trip();
  // Navigation/StartPositionLongitude and Latitude, or the default centre.
  void centre_on_start_position();
  // Reads the current point of the shown track.
  bool read_current_point(GPSPoint& point);

  atlas::engine::TransformationFollow m_follow;
  ControlMapToggleMode m_map;
  skinner::ControlMapGrid m_grid;  // reads the track layer's skin entry "Track"
  skinner::ControlMapScale m_scale;
  skinner::MenuMainButton m_minus;
  skinner::MenuMainButton m_plus;
  skinner::ControlMapTrack m_track;
  ControlInfoPanel m_info;
  ControlGPSState m_gps;
  ControlGPSStateText m_gps_text;
  skinner::ControlMapTarget m_target;
  skinner::ControlMapLabels m_labels;
  skinner::ControlMapDestinationRouting m_destination;  // hidden until a label is chosen
  std::wstring m_destination_name;
  skinner::ControlMapCompass m_compass;
  skinner::ControlFrame m_title;
  skinner::KeyCode m_pressed = skinner::key::none;
  bool m_free = false;
  // The radius (metres) of a trip's box whose fitting scale waits for the map's width; negative
  // when none waits.
  double m_fit_radius = -1;
};

}  // namespace app
