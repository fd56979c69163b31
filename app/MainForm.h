// The program's main window (skin form "Main"): a view of the document that shows one page at a
// time, builds the sub-menus "menuMenu" and "menuView", runs the application commands and owns
// the receiver driver, the fix filter and the 0.1 s timer that is the program's heartbeat (fixes,
// SMS sending and receiving, autosave, keep-awake).
//
// Decisions kept here:
// - A command that neither the form nor the current page handles is dropped: the page hears it
//   once, and whatever it passes back up is not sent down again.
// - A filtered point carries the receiver state of the fix whose push let it out.
// - A recording trip whose autosave fails is logged at every failure and reported on screen once,
//   and once more after each autosave that succeeded again (a disk that filled up a second time).
// - The SMS period counts as at least min_sms_period seconds, whatever the settings file holds.
// - The settings are saved when the form goes (shut-down), whatever page is shown.
// - request_close (any thread) closes the modal forms over the main form first, then the main
//   form, so that a shut-down from outside ends as "menuExit" does.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/Stopwatch.h"
#include "document/Document.h"
#include "gps/Driver.h"
#include "gps/FixFilter.h"
#include "gps/GPSPoint.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/Power.h"
#include "ui/Subclass.h"
#include "ui/widgets/Panel.h"

namespace app {

class StatsAltitude;
class StatsList;
class StatsValues;
class StatsTrack;

// Loads the skin of View/Skin, or the default skin when that one fails (a failing default is
// fatal and names the file), then the language of Language.
void apply_skin_settings(skinner::Properties& properties);

class MainForm : public skinner::Form, public Document::View {
 public:
  static constexpr double min_sms_period = 60.0;
  static constexpr double autosave_seconds = 100.0;

  explicit MainForm(skinner::Properties& properties);
  ~MainForm() override;

  // Lets the user choose the receiver in the scanner form; its choice becomes the driver.
  void create_gps_driver();
  // Replaces the driver (tests give a fake one) and tells the listeners.
  void set_driver(std::unique_ptr<gps::Driver> driver);
  gps::Driver* driver() const { return m_driver.get(); }
  StatsList& stats_list() const { return *m_stats_list; }
  StatsValues& stats_values() const { return *m_stats_values; }
  StatsTrack& stats_track() const { return *m_stats_track; }
  StatsAltitude& altitude_page() const { return *m_altitude_page; }
  StatsAltitude& speed_page() const { return *m_speed_page; }
  skinner::ControlPanel* current_page() const { return m_page; }

  // Any thread: ends the program as "menuExit" does, after closing the modal forms over it.
  void request_close();

  // The form's load; every page but the current one stays hidden (the skin lists pages that the
  // form may not build, and the container makes those itself).
  void load() override;
  void update(const Hint& hint) override;
  void on_command(const std::wstring& command) override;
  void on_menu_popup(skinner::MenuItem* menu, std::int32_t argument) override;
  void on_timer(std::uintptr_t id) override;
  void process_fix(const GPSPoint& fix, GPSState state);
  void send_position_sms();

 private:
  class CloseHook : public skinner::ControlSubclass {
   public:
    explicit CloseHook(MainForm& form) : m_form(&form) {}
    skinner::LResult on_message(skinner::MessageId message, skinner::WParam wparam, skinner::LParam lparam,
                                bool& not_handled) override;

   private:
    MainForm* m_form;
  };

  void show_page(skinner::ControlPanel& page);
  // The trip of the trip list's selected row becomes the current one (none without a selection),
  // then the page is shown.
  void show_selected_trip(skinner::ControlPanel& page);
  // apply_skin_settings on the form's properties, remembering the language it applied.
  void apply_skin();
  // The settings dialog, then the skin and language again when either setting changed.
  void run_settings();
  // The SMS dialog in position mode; "btnSend" sends at once.
  void run_send_position();
  // SMS/Period 0, saved.
  void cancel_send_position();
  void keep_awake();
  void drain_fixes();
  void autosave();
  void close_step();

  GPSPoint m_last_sent;
  GPSPoint m_last_valid;
  Stopwatch m_sms_send;
  Stopwatch m_sms_receive;
  Stopwatch m_autosave;
  FixFilter m_filter;
  skinner::ControlMenuMain m_menu_main;
  std::unique_ptr<gps::Driver> m_driver;
  std::unique_ptr<StatsList> m_stats_list;
  std::unique_ptr<StatsValues> m_stats_values;
  std::unique_ptr<StatsTrack> m_stats_track;
  std::unique_ptr<StatsAltitude> m_altitude_page;
  std::unique_ptr<StatsAltitude> m_speed_page;
  skinner::ControlPanel* m_page = nullptr;
  std::int32_t m_last_state = 0;
  skinner::ControlHelp m_help;
  skinner::MenuMainSubMenu m_menu_menu;
  skinner::MenuMainSubMenu m_menu_view;
  std::uintptr_t m_timer = 0;
  skinner::PowerManager m_power;
  CloseHook m_close_hook{*this};
  std::set<std::wstring> m_autosave_reported;
  // A page hands what it does not answer back to the form: each direction is guarded on its own,
  // so that the menus built while a page's command runs a dialog still get their entries.
  int m_forwarding_command = 0;
  int m_forwarding_popup = 0;
  // The setting Language as last applied to the form's properties (the properties know only the
  // file's suffix, not which file it was).
  std::wstring m_language;
};

}  // namespace app
