// The receiver form: the user picks the serial port and baud rate of the GPS receiver, or lets
// the program search for them, while the satellites of the held receiver show in the sky view and
// its raw sentences in the information list. It runs modally at every start and from the main
// form's "menuGPS"; it takes the main form's driver and hands back the one it holds when it
// closes. "btnOk" saves the port and rate in the registry (HKCU\Software\Kelvora\GPS).
//
// Decisions kept here:
// - A search that fails or is stopped shows and keeps the port and rate the form had before it,
//   so that confirming then does not wipe the port that worked.
// - Confirming without a held driver opens a new one on the shown port and rate, so that a port
//   chosen by hand (or confirmed during a search, which is stopped first) works at once.
// - The information list keeps the last max_info_lines lines; control characters of the raw
//   receiver text are shown as their visible symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gps/Driver.h"
#include "gps/DriverCommPort.h"
#include "gps/DriverCommPortFinder.h"
#include "maps/GPSWidgets.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/List.h"

namespace app {

inline constexpr const wchar_t* gps_registry_key = L"HKEY_CURRENT_USER\\Software\\Kelvora\\GPS";

// The saved port: an empty name and 0 when nothing is saved.
gps::PortSettings read_gps_port_settings();
// A receiver on the saved port, made even when nothing is saved (it then stays at NO_GPS).
std::unique_ptr<gps::Driver> create_saved_gps_driver();
// Raw receiver text as it is shown: line ends between sentences become one blank, other control
// characters their visible symbols (U+2400 onwards).
std::wstring visible_receiver_text(const std::string& raw);

class FormGPSScanner : public skinner::Form {
 public:
  static constexpr std::size_t max_info_lines = 300;
  static constexpr std::int32_t seconds_per_attempt = 3;

  FormGPSScanner(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form);
  ~FormGPSScanner() override;

  // Also names the window after the form's skin text.
  void load() override;

  // Builds the form, runs it with `driver` and answers the driver it held when it closed.
  static std::unique_ptr<gps::Driver> choose_driver(skinner::Form* parent, skinner::Properties& properties,
                                                    const std::wstring& form, std::unique_ptr<gps::Driver> driver);
  std::unique_ptr<gps::Driver> do_modal(std::unique_ptr<gps::Driver> driver);

  void save_port_settings();
  void load_port_settings();
  const gps::PortSettings& port_settings() const { return m_settings; }
  const std::vector<std::wstring>& info_lines() const { return m_info.items; }
  bool searching() const { return m_finder != nullptr; }

  void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
  void on_selection_changed(skinner::Control* sender) override;
  void on_timer(std::uintptr_t id) override;

 private:
  void show_port_settings();
  void add_info_line(const std::wstring& text);
  void start_search();
  void stop_search();
  void search_over();
  void set_searching(bool on);

  std::unique_ptr<gps::DriverCommPort::Finder> m_finder;
  std::unique_ptr<gps::Driver> m_driver;
  gps::PortSettings m_settings;
  gps::PortSettings m_before_search;
  bool m_busy = false;
  std::uintptr_t m_timer = 0;
  skinner::ControlMenuMain m_menu_main;
  skinner::ControlButton m_scan;
  skinner::ControlButton m_stop;
  skinner::ControlButton m_ok;
  skinner::ControlComboBoxStringReadonly m_port;
  skinner::ControlComboBoxStringReadonly m_baud;
  skinner::ControlListStringSelectionStrategySingleRow m_info;
  skinner::ControlSkyView m_sky_view;
};

}  // namespace app
