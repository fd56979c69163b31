// The widgets that show what the receiver reports: the speedometer needle, the receiver state as a
// picture and as a text, and the sky view of the satellites. Each is a gps::Listener: it registers
// when it is built and is told of every processed fix and receiver change through
// gps::Listener::notify_position / notify_state_changed (the main form's timer calls them).
//
// How the program uses them:
// - A page or dialog builds each one in code with its skin name, as any skinned control:
//   `skinner::ControlSpeedometer needle(page, L"Speedometer", skinner::Control::from_skin);` and the
//   same for ControlGPSState ("GPS"), ControlGPSStateText ("GPSText") and skinner::ControlSkyView
//   ("SkyView"). The skin entries give place and looks (keys below).
// - Or, after register_gps_controls() at start-up, a skin entry of type "Speedometer", "GPSState",
//   "GPSStateText" or "SkyView" makes one when its form loads; the code finds it with
//   Container::find_control and a dynamic_cast. A control made in code with the same name replaces
//   the skin-made one, so both ways can be mixed.
// - A widget shows nothing of the receiver until it is first told: call
//   gps::Listener::notify_state_changed(current driver, or null) once after building a form that
//   holds any of them, and again whenever the driver changes or goes away.
// - The speedometer page sets the full scale with set_max_speed (metres per second) from the
//   settings; the page's fix goes to on_position.
//
// Decisions kept here:
// - A full scale of 0 or less (or not a number) puts the needle at its start angle; a speed that is
//   not a number counts as 0.
// - A signal strength below 0 counts as 0, one above 99 as 99.
// - The sky view draws the usual sky plot: the zenith in the centre of the background, the horizon
//   at 0.4 of its height from the centre, north up and east to the right.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gps/Listener.h"
#include "gps/Satellite.h"
#include "ui/SkinImage.h"
#include "ui/widgets/Arrow.h"
#include "ui/widgets/Frame.h"

namespace skinner {

// The needle of the speed: an arrow whose angle runs from the start angle at speed 0 to the stop
// angle at the full-scale speed.
class ControlSpeedometer : public ControlArrow, public gps::Listener {
 public:
  ControlSpeedometer(Container& owner, const std::wstring& name, Kind kind) : ControlArrow(owner, name, kind) {}

  // The arrow keys, then the raw integers "max_speed" (m/s; default the current full scale,
  // truncated), "start_angle" and "stop_angle" (degrees, default 0).
  void load() override;
  void on_position(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time) override;
  // Metres per second; recomputes the needle.
  void set_max_speed(double speed);
  // Works out the needle's angle from the speed and repaints.
  void update_angle();

  double max_speed() const { return m_max_speed; }
  double start_angle() const { return m_start_angle; }  // radians
  double stop_angle() const { return m_stop_angle; }    // radians
  double speed() const { return m_speed; }

 private:
  double m_max_speed = 0.0;
  double m_start_angle = 0.0;
  double m_stop_angle = 0.0;
  double m_speed = 0.0;
};

// The satellites in view on a sky plot, each a picture chosen by its signal strength.
class ControlSkyView : public Control, public gps::Listener {
 public:
  ControlSkyView(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  // Control keys, the picture "Background", the pictures "satellite_0" to "satellite_9".
  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  // Copies the driver's satellites (none without a driver) and repaints.
  void on_state_changed(gps::Driver* driver) override;

  const std::vector<Satellite>& satellites() const { return m_satellites; }
  // The picture number for a signal strength: 0 for 0 to 9 (and below 0), 9 for 90 and above.
  static std::int32_t picture_index(std::int32_t snr);
  // Where a satellite's picture is centred, relative to the background's centre, for a background
  // `height` pixels high: the zenith at (0, 0), north up, east right.
  static Point plot_offset(const Satellite& satellite, std::int32_t height);

 private:
  ImageRef m_background;
  std::vector<ImageRef> m_pictures;
  std::vector<Satellite> m_satellites;
};

// Makes the four skin types "Speedometer", "GPSState", "GPSStateText" and "SkyView".
void register_gps_controls();

}  // namespace skinner

// The receiver state as one of four pictures; never takes the focus.
class ControlGPSState : public skinner::Control, public gps::Listener {
 public:
  ControlGPSState(skinner::Container& owner, const std::wstring& name, Kind kind);

  // Control keys, then the pictures "NO_GPS", "NO_DATA", "NO_POSITION", "POSITION".
  void load() override;
  // The picture of the state over the control's rectangle; nothing for a state outside 0 to 3.
  void paint(skinner::Canvas& canvas, skinner::Point area_position, skinner::Point area_size) override;
  // The driver's state, or NO_GPS without a driver; repaints.
  void on_state_changed(gps::Driver* driver) override;

  std::int32_t state() const { return m_state; }

 private:
  std::array<skinner::ImageRef, 4> m_pictures;
  std::int32_t m_state = NO_GPS;
};

// The receiver state as a translated text: "ControlGPSStateText_" and the state's name, with the
// number of satellites in view put in place of "%ControlGPSStateText_SATELITES%".
class ControlGPSStateText : public skinner::ControlFrame, public gps::Listener {
 public:
  ControlGPSStateText(skinner::Container& owner, const std::wstring& name, Kind kind) : ControlFrame(owner, name, kind) {}

  void on_state_changed(gps::Driver* driver) override;
  // The satellites in view change while the state stays (a receiver reports them every few
  // seconds): each fix brings the count up to date.
  void on_position(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time) override;

 private:
  void show(gps::Driver* driver);

  // What the text was made of, so that a fix that changes neither costs no new text.
  std::int32_t m_shown_state = -1;
  std::size_t m_shown_count = 0;
};

// The name of a receiver state ("NO_GPS", "NO_DATA", "NO_POSITION", "POSITION"); empty for any
// other value.
std::wstring gps_state_name(std::int32_t state);
