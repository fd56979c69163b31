// The information panel of the map and profile pages (skin panel "PanelInfo", whose template the
// pages share): speed, height, time and date of the current point in the user's units. The page
// that owns it fills it; its own view update does nothing.
#pragma once

#include "document/Document.h"
#include "gps/GPSPoint.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Panel.h"

namespace app {

class ControlInfoPanel : public skinner::ControlPanel, public Document::View {
 public:
  explicit ControlInfoPanel(skinner::Container& owner);
  ~ControlInfoPanel() override;

  // The point's speed and height with one decimal and their unit labels, its time of day
  // (without seconds) and its short date.
  void show_point(const GPSPoint& point);
  // Every text empty.
  void clear();

 private:
  skinner::ControlFrame m_speed;
  skinner::ControlFrame m_speed_units;
  skinner::ControlFrame m_height;
  skinner::ControlFrame m_height_units;
  skinner::ControlFrame m_time;
  skinner::ControlFrame m_date;
};

}  // namespace app
