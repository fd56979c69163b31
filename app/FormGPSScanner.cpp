/*
 * Switches the receiver form between a held driver and a port search, which take turns on the
 * serial line: a search starts only after the driver is dropped, and its result becomes the new
 * driver. The form's timer drives the rest, polling the search, refreshing the sky view and
 * listing raw receiver text. m_settings holds the port and rate behind the two combo boxes, and
 * m_before_search is the copy that a stopped or failed search falls back to. OK writes m_settings
 * to the registry, where the free functions read them to make a driver without the form.
 */
#include "app/FormGPSScanner.h"

#include <string_view>

#include "base/Log.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "gps/DriverNMEA.h"
#include "platform/serial/SerialPort.h"
#include "ui/Properties.h"

namespace app {

namespace {

std::wstring decimal(std::int32_t v) { return std::to_wstring(v); }

// The index of the item equal to `text`, or -1.
std::int32_t index_of(const std::vector<std::wstring>& items, const std::wstring& text) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace

// The two values are read independently, so a missing one leaves its field at the PortSettings
// default while the other still takes effect.
gps::PortSettings read_gps_port_settings() {
  gps::PortSettings settings;
  std::wstring name;
  if (os::registry_read_string(gps_registry_key, L"port", name)) settings.name = name;
  std::uint32_t baud = 0;
  if (os::registry_read_dword(gps_registry_key, L"baudrate", baud)) settings.baud = static_cast<std::int32_t>(baud);
  return settings;
}

std::unique_ptr<gps::Driver> create_saved_gps_driver() {
  return std::make_unique<gps::DriverCommPort>(read_gps_port_settings());
}

// A line end is only remembered when met and written as a blank once another character follows.
// "\r\nA\r\n\r\nB\r\n" therefore becomes "A B": nothing for the leading and trailing ends, one
// blank for the double one in between.
std::wstring visible_receiver_text(const std::string& raw) {
  std::wstring wide;
  liba::ansi_to_wide(raw, wide);
  std::wstring out;
  out.reserve(wide.size());
  bool line_end = false;
  for (const wchar_t c : wide) {
    if (c == L'\r' || c == L'\n') {
      line_end = true;
      continue;
    }
    if (line_end && !out.empty()) out += L' ';
    line_end = false;
    // The visible symbols lie in the same order as the control codes, so a tab (0x09) becomes
    // U+2409; DELETE (0x7F) is outside that run and needs its own case.
    if (c < 0x20)
      out += static_cast<wchar_t>(0x2400 + c);
    else if (c == 0x7F)
      out += L'\u2421';
    else
      out += c;
  }
  return out;
}

FormGPSScanner::FormGPSScanner(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form)
    : Form(parent, properties, form, nullptr),
      m_menu_main(*this, L"MenuMain"),
      m_scan(*this, L"btnScan", skinner::Control::from_skin),
      m_stop(*this, L"btnStop", skinner::Control::from_skin),
      m_ok(*this, L"btnOk", skinner::Control::from_skin),
      m_port(*this, L"cmbPort", skinner::Control::from_skin),
      m_baud(*this, L"cmbBaudRate", skinner::Control::from_skin),
      m_info(*this, L"listInfo", skinner::Control::from_skin),
      m_sky_view(*this, L"SkyView", skinner::Control::from_skin) {
  // The settings are read before the lists are filled, because the saved port may have to be added
  // to the candidates, and the boxes can select a row only once their items exist.
  load_port_settings();
  for (const int rate : platform::serial::baud_rates) m_baud.items.push_back(decimal(rate));
  m_port.items = gps::DriverCommPort::enumerate_ports();
  // A saved port that is no candidate (a device path typed into the registry) is still offered.
  if (!m_settings.name.empty() && index_of(m_port.items, m_settings.name) < 0) m_port.items.push_back(m_settings.name);
  show_port_settings();
  m_timer = set_timer(0.1);
  m_stop.set_visible(false);
}

void FormGPSScanner::load() {
  Form::load();
  show_skin_title(name());
}

// The timer is stopped first, so that no further tick is asked for while the driver and the search
// are being taken down.
FormGPSScanner::~FormGPSScanner() {
  kill_timer(m_timer);
  m_driver.reset();
  m_finder.reset();
}

std::unique_ptr<gps::Driver> FormGPSScanner::choose_driver(skinner::Form* parent, skinner::Properties& properties,
                                                           const std::wstring& form,
                                                           std::unique_ptr<gps::Driver> driver) {
  FormGPSScanner scanner(parent, properties, form);
  return scanner.do_modal(std::move(driver));
}

std::unique_ptr<gps::Driver> FormGPSScanner::do_modal(std::unique_ptr<gps::Driver> driver) {
  m_driver = std::move(driver);
  show_modal();
  // A close that did not come through "btnOk" (a close of the program) leaves the search.
  m_finder.reset();
  // The member must be moved out explicitly, since a unique_ptr cannot be copied; the result is
  // null when the form closed without a driver.
  return std::move(m_driver);
}

// The rate is written only when the port name was. A failure is logged and nothing more, so OK
// still closes the form and uses the chosen port for this run.
void FormGPSScanner::save_port_settings() {
  const bool ok = os::registry_write_string(gps_registry_key, L"port", m_settings.name) &&
                  os::registry_write_dword(gps_registry_key, L"baudrate", static_cast<std::uint32_t>(m_settings.baud));
  if (!ok) get_log() << L"FormGPSScanner: the port settings cannot be saved\n";
}

void FormGPSScanner::load_port_settings() {
  std::wstring name;
  if (os::registry_read_string(gps_registry_key, L"port", name)) m_settings.name = name;
  std::uint32_t baud = 0;
  m_settings.baud = os::registry_read_dword(gps_registry_key, L"baudrate", baud) ? static_cast<std::int32_t>(baud) : 0;
}

void FormGPSScanner::show_port_settings() {
  // While m_busy is set, on_selection_changed leaves m_settings and m_driver alone, so that
  // filling the boxes is not taken for a choice by the user.
  m_busy = true;
  m_port.set_selected(-1);
  // A name that is not in the list gives -1, which leaves the box without a selection while
  // m_settings keeps the name; the rate below works the same way.
  m_port.set_selected(index_of(m_port.items, m_settings.name));
  m_baud.set_selected(-1);
  m_baud.set_selected(index_of(m_baud.items, decimal(m_settings.baud)));
  m_port.invalidate();
  m_baud.invalidate();
  m_busy = false;
}

void FormGPSScanner::add_info_line(const std::wstring& text) {
  auto& lines = m_info.items;
  lines.push_back(text);
  // Lines are dropped from the front: with a limit of 300, the 301st line pushes out the oldest
  // one. The selection is cleared then, because the row numbers have shifted under it.
  if (lines.size() > max_info_lines) {
    const std::size_t drop = lines.size() - max_info_lines;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(drop));
    m_info.set_selected(-1);
  }
  m_info.relayout();
  const auto last = static_cast<std::int32_t>(lines.size()) - 1;
  m_info.set_selected(last);
  m_info.make_row_visible(last);
  m_info.invalidate();
}

// The boxes are locked during a search, since a choice made there would change m_settings while
// the finder is trying ports.
void FormGPSScanner::set_searching(bool on) {
  m_scan.set_visible(!on);
  m_stop.set_visible(on);
  m_port.set_enabled(!on);
  m_baud.set_enabled(!on);
}

void FormGPSScanner::start_search() {
  m_driver.reset();  // closes its port, so that the search can open it
  m_finder.reset();
  // Kept before the finder starts; stop_search, a failed search_over and OK during a search all
  // restore m_settings from here.
  m_before_search = m_settings;
  m_finder = std::make_unique<gps::DriverCommPort::Finder>(seconds_per_attempt, m_settings);
  set_searching(true);
  m_info.set_selected(-1);
  m_info.items.clear();
  m_info.relayout();
  add_info_line(properties().translate_text(L"GPS_SEARCH_START"));
}

// The finder is dropped before the buttons and boxes come back, so the port is no longer being
// searched when the user can choose again. No driver is held afterwards; OK opens one on the
// restored settings.
void FormGPSScanner::stop_search() {
  m_driver.reset();
  m_finder.reset();
  set_searching(false);
  m_settings = m_before_search;
  show_port_settings();
  add_info_line(properties().translate_text(L"GPS_SEARCH_ABORTED"));
}

void FormGPSScanner::search_over() {
  // The driver must be taken out before the finder that holds it is destroyed.
  std::unique_ptr<gps::DriverCommPort> found = m_finder->take_driver();
  m_finder.reset();
  set_searching(false);
  if (found) {
    // The settings are copied while `found` still owns the driver; after the move below it is
    // null.
    m_settings = found->settings();
    m_driver = std::move(found);
  } else {
    m_driver.reset();
  }
  if (m_driver && !m_settings.name.empty() && m_settings.baud != 0) {
    get_log() << L"Hello, detected!\n";
    if (index_of(m_port.items, m_settings.name) < 0) m_port.items.push_back(m_settings.name);
    show_port_settings();
    add_info_line(properties().translate_text(L"GPS_SEARCH_SUCCESS"));
  } else {
    get_log() << L"Not, detected!\n";
    m_settings = m_before_search;
    show_port_settings();
    add_info_line(properties().translate_text(L"GPS_SEARCH_FAILED"));
  }
}

void FormGPSScanner::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
  if (sender == &m_scan) {
    start_search();
  } else if (sender == &m_stop) {
    if (m_finder) stop_search();
  } else if (sender == &m_ok) {
    // Confirming during a search ends it as a stop would, but without a message, and puts the
    // earlier settings back so that these are the ones saved.
    if (m_finder) {
      m_finder.reset();
      m_driver.reset();
      set_searching(false);
      m_settings = m_before_search;
    }
    save_port_settings();
    // A receiver whose line hung up (unplugged) is opened anew: OK is the user's way to get it back.
    if (auto* port = dynamic_cast<gps::DriverCommPort*>(m_driver.get()); port && port->line_lost()) m_driver.reset();
    // Reached without a driver after a hand-made change of port or rate, a stopped or failed
    // search, or a lost line. With no name or a rate of 0 nothing is opened, and do_modal returns
    // null.
    if (!m_driver && !m_settings.name.empty() && m_settings.baud != 0)
      m_driver = std::make_unique<gps::DriverCommPort>(m_settings);
    close();
  } else {
    Form::on_click(sender, info);
  }
}

void FormGPSScanner::on_selection_changed(skinner::Control* sender) {
  if (!m_busy) {
    if (sender == &m_baud) {
      if (const std::wstring* item = m_baud.item_at(m_baud.get_selected())) {
        int rate = 0;
        liba::parse_int(item->data(), item->data() + item->size(), rate);
        // Choosing the value already in use keeps the open driver. A real change drops it, since
        // it still runs on the old settings, and the replacement is opened only by OK; the port
        // branch follows the same rule.
        if (rate != m_settings.baud) {
          m_driver.reset();
          m_settings.baud = rate;
        }
      }
    } else if (sender == &m_port) {
      if (const std::wstring* item = m_port.item_at(m_port.get_selected())) {
        if (*item != m_settings.name) {
          m_driver.reset();
          m_settings.name = *item;
        }
      }
    }
  }
  Form::on_selection_changed(sender);
}

void FormGPSScanner::on_timer(std::uintptr_t id) {
  if (id == m_timer) {
    if (m_finder) {
      if (m_finder->progress() >= 1.0) {
        // Ends the search within this tick, so a driver it found already reaches the sky view and
        // the raw text below.
        search_over();
      } else {
        const std::wstring status = m_finder->status();
        const std::wstring line =
            status.empty() ? properties().translate_text(L"GPS_SEARCH_WAITING") : properties().translate_text(L"GPS_SEARCH_BAUDRATE") + status;
        // The same status is met on many ticks, about 30 during a 3-second attempt at 0.1 s a
        // tick, so a line equal to the last one is not added again.
        if (m_info.items.empty() || m_info.items.back() != line) add_info_line(line);
      }
    }
    m_sky_view.on_state_changed(m_driver.get());
    // The cast gives null both without a driver, as during a search, and for a driver that is not
    // an NMEA one; neither adds raw text.
    if (auto* nmea = dynamic_cast<gps::DriverNMEA*>(m_driver.get())) {
      const std::string raw = nmea->take_raw_text();
      if (!raw.empty()) add_info_line(visible_receiver_text(raw));
    }
  }
  Form::on_timer(id);
}

}  // namespace app
