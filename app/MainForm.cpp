#include "app/MainForm.h"

#include <vector>

#include "app/DialogSendSMS.h"
#include "app/FormGPSScanner.h"
#include "app/SettingsForm.h"
#include "app/StatsAltitude.h"
#include "app/StatsList.h"
#include "app/StatsTrack.h"
#include "app/StatsValues.h"
#include "app/TripCommands.h"
#include "base/Log.h"
#include "base/Path.h"
#include "document/SmsMessages.h"
#include "document/Statistic.h"
#include "gps/Listener.h"
#include "gps/NmeaDecoder.h"
#include "maps/LabelDialogs.h"
#include "platform/window/Window.h"
#include "ui/FormMessage.h"
#include "ui/Properties.h"

namespace app {

namespace pw = platform::window;

namespace {

// Posted to the main form's window by request_close.
constexpr pw::MessageId wm_close_program = pw::WM_USER + 40;

constexpr const wchar_t* default_skin = L"%app_path%/skins/main/main.skin";

}  // namespace

void apply_skin_settings(skinner::Properties& properties) {
  Settings& settings = Document::instance()->settings();
  const std::wstring skin = settings[L"View"][L"Skin"].value();
  const platform::gfx::Size screen = pw::screen_size();
  if (!properties.load_skin(skin, screen) && !properties.has_skin()) {
    get_log() << L"apply_skin_settings: the skin " << skin << L" cannot be loaded; the default skin is used\n";
    if (!properties.load_skin(default_skin, screen))
      gluck(L"apply_skin_settings", L"Neither the skin " + liba::expand_path(skin) + L" nor the default skin " +
                                        liba::expand_path(default_skin) + L" can be loaded");
  }
  const std::wstring language = settings[L"Language"].value();
  if (!properties.load_language(language))
    get_log() << L"apply_skin_settings: the language file " << language << L" cannot be read\n";
}

MainForm::MainForm(skinner::Properties& properties)
    : Form(nullptr, properties, L"Main", nullptr),
      m_menu_main(*this, L"MenuMain"),
      m_stats_list(std::make_unique<StatsList>(*this)),
      m_stats_values(std::make_unique<StatsValues>(*this)),
      m_stats_track(std::make_unique<StatsTrack>(*this)),
      m_altitude_page(std::make_unique<StatsAltitude>(*this, false)),
      m_speed_page(std::make_unique<StatsAltitude>(*this, true)),
      m_help(*this, L"Montaro_help.htm"),
      m_menu_menu(*this, L"menuMenu", L"menuMenu", 1, skinner::placement_menu),
      m_menu_view(*this, L"menuView", L"menuView", 2, skinner::placement_ok),
      m_power(*this) {
  m_language = Document::instance()->settings()[L"Language"].value();  // applied by the start-up
  m_close_hook.attach(window());
  skinner::DialogAddLabel::set_send_label(DialogSendSMS::send_label);
  // The window's close ends the program as menuExit does, also while a dialog runs.
  pw::set_close_request_target(window(), wm_close_program);
  m_stats_list->set_visible(false);
  m_stats_values->set_visible(false);
  m_stats_track->set_visible(false);
  m_altitude_page->set_visible(false);
  m_speed_page->set_visible(false);
  m_timer = set_timer(0.1);
  m_driver = create_saved_gps_driver();
  show_page(*m_stats_list);
  gps::Listener::notify_state_changed(m_driver.get());
}

MainForm::~MainForm() {
  pw::set_close_request_target(pw::Hwnd{}, 0);
  skinner::DialogAddLabel::set_send_label({});
  m_close_hook.detach();
  kill_timer(m_timer);
  m_page = nullptr;
  m_speed_page.reset();
  m_altitude_page.reset();
  m_stats_track.reset();  // stores the map centre
  m_stats_values.reset();
  m_stats_list.reset();
  m_driver.reset();  // its reader thread stops before the trips are saved
  if (!Document::instance()->settings().save()) get_log() << L"MainForm: the settings cannot be saved\n";
}

void MainForm::show_page(skinner::ControlPanel& page) {
  if (m_page) m_page->set_visible(false);
  m_page = &page;
  page.set_visible(true);
  page.set_focus();
}

void MainForm::show_selected_trip(skinner::ControlPanel& page) {
  Document::instance()->select_statistic(m_stats_list->trip_list().get_selected());
  show_page(page);
}

void MainForm::load() {
  Form::load();
  // The title bar names the program: the form's skin text (a window starts as "Loading..." and
  // only a caption button would change that; the main form has none).
  show_skin_title(properties().translate_text(L"RegisterProductName"));
  for (skinner::Control* child : children())
    if (child->get_container() && child != m_page) child->set_visible(false);
  invalidate_rect(skinner::Point{}, window_size());
}

void MainForm::create_gps_driver() {
  std::unique_ptr<gps::Driver> driver = std::move(m_driver);
  Document& document = *Document::instance();
  m_driver = FormGPSScanner::choose_driver(this, document.translator(), L"GPSSettings", std::move(driver));
  gps::Listener::notify_state_changed(m_driver.get());
}

void MainForm::set_driver(std::unique_ptr<gps::Driver> driver) {
  m_driver = std::move(driver);
  gps::Listener::notify_state_changed(m_driver.get());
}

void MainForm::request_close() { pw::post_message(window(), wm_close_program, 0, 0); }

void MainForm::close_step() {
  skinner::Form* top = skinner::Form::current_modal();
  if (top && top != this) {
    // The form over the main form goes first; the main form's turn comes at the next look.
    top->close();
    request_close();
    return;
  }
  if (top == this) {
    close();
    return;
  }
  // Not running yet (a form of the start-up runs without being modal): again once it runs.
  request_close();
}

skinner::LResult MainForm::CloseHook::on_message(skinner::MessageId message, skinner::WParam, skinner::LParam,
                                                 bool& not_handled) {
  if (message != wm_close_program) return 0;
  not_handled = false;
  m_form->close_step();
  return 0;
}

void MainForm::update(const Hint& hint) {
  // A changed set of trips, or a new current trip whose levels open before the pages draw them:
  // the open tracks are checked.
  if (hint.statistic || hint.statistics) repair_tracks(*this);
  if (!hint.statistics) return;
  // The trip commands act on the list's selected row: with trips, one is always selected.
  Document& document = *Document::instance();
  ControlStatisticGrid& list = m_stats_list->trip_list();
  if (!document.statistics().empty() && list.get_selected() < 0) list.set_selected(0);
}

void MainForm::on_command(const std::wstring& command) {
  if (command == L"#ScreenResolution#") {
    apply_skin();
  } else if (command == L"menuGPS") {
    create_gps_driver();
  } else if (command == L"menuSettings") {
    run_settings();
  } else if (command == L"menuSendPosition") {
    run_send_position();
  } else if (command == L"menuCancelSendPosition") {
    cancel_send_position();
  } else if (command == L"menuDelete") {
    delete_trip(*this, m_stats_list->trip_list().selected_trip());
  } else if (command == L"menuNew") {
    new_trip(*this);
  } else if (command == L"menuRename") {
    rename_trip(*this, m_stats_list->trip_list().selected_trip());
  } else if (command == L"menuRideView") {
    show_page(*m_stats_list);
  } else if (command == L"menuStatisticView") {
    show_selected_trip(*m_stats_values);
  } else if (command == L"menuTrackView") {
    show_selected_trip(*m_stats_track);
  } else if (command == L"menuTrackViewFromStatistics") {
    show_page(*m_stats_track);
  } else if (command == L"menuAltitudeView") {
    show_selected_trip(*m_altitude_page);
  } else if (command == L"menuSpeedView") {
    show_selected_trip(*m_speed_page);
  } else if (command == L"menuHelp") {
    m_help.show();
  } else if (command == L"menuExit") {
    close();
  } else if (m_page && m_forwarding_command == 0) {
    ++m_forwarding_command;
    m_page->on_command(command);
    --m_forwarding_command;
  } else {
    get_log() << L"MainForm: nobody answers the command " << command << L"\n";
  }
}

void MainForm::apply_skin() {
  apply_skin_settings(properties());
  m_language = Document::instance()->settings()[L"Language"].value();
}

void MainForm::run_settings() {
  Document& document = *Document::instance();
  {
    SettingsForm dialog(this, document.translator());
    dialog.show_modal();
  }
  document.reload_language();
  // Only a changed skin or language loads the main skin again (a reload keeps the layout the
  // pages read when they were made, and costs a moment).
  Settings& settings = document.settings();
  const std::wstring skin = settings[L"View"][L"Skin"].value();
  const std::wstring language = settings[L"Language"].value();
  if (!liba::is_same_path(properties().skin_path(), skin) || !liba::is_same_path(m_language, language)) apply_skin();
}

void MainForm::run_send_position() {
  std::wstring closed_by;
  {
    DialogSendSMS dialog(this, Document::instance()->translator(), L"SendSMS", true);
    closed_by = dialog.do_modal();
  }
  // Not cancelled: the next sending goes out as soon as there is a position, moved or not.
  if (closed_by != L"btnCancel") m_last_sent = GPSPoint{};
  if (closed_by == L"btnSend") send_position_sms();
}

void MainForm::cancel_send_position() {
  Document& document = *Document::instance();
  document.settings()[L"SMS"][L"Period"].set(0);
  if (!document.settings().save()) get_log() << L"MainForm: the settings cannot be saved\n";
  document.update(Hint{});
}

void MainForm::on_menu_popup(skinner::MenuItem* menu, std::int32_t argument) {
  if (!menu) return;
  if (m_page && m_forwarding_popup == 0) {
    ++m_forwarding_popup;
    m_page->on_menu_popup(menu, argument);
    --m_forwarding_popup;
  }
  if (m_forwarding_popup != 0) return;
  skinner::Properties& props = properties();
  const auto entry = [&](const wchar_t* name, bool checked) {
    skinner::MenuItem item(name, props.translate_text(name));
    item.check_mark = checked ? 1 : 0;
    menu->children.push_back(item);
  };
  if (menu->command == L"menuView") {
    menu->separate_last();
    entry(L"menuRideView", m_page == m_stats_list.get());
    entry(L"menuStatisticView", m_page == m_stats_values.get());
    entry(L"menuTrackView", m_page == m_stats_track.get());
    entry(L"menuAltitudeView", m_page == m_altitude_page.get());
    entry(L"menuSpeedView", m_page == m_speed_page.get());
    menu->separate_last();
  } else if (menu->command == L"menuMenu") {
    const bool sending = Document::instance()->settings()[L"SMS"][L"Period"].as_double(0) != 0;
    entry(sending ? L"menuCancelSendPosition" : L"menuSendPosition", false);
    entry(L"menuGPS", false);
    entry(L"menuSettings", false);
    entry(L"menuHelp", false);
    entry(L"menuExit", false);
  }
}

void MainForm::keep_awake() {
  Document& document = *Document::instance();
  for (const auto& trip : document.statistics()) {
    if (trip->is_paused()) continue;
    skinner::reset_idle_timer();
    m_power.set_interval(document.settings()[L"Power"][L"DisplayOff"].as_double(0));
    return;
  }
}

void MainForm::drain_fixes() {
  if (!m_driver) return;
  Settings& settings = Document::instance()->settings();
  // At most a full queue a tick: a receiver that sends faster than its fixes are handled (a log
  // played into a pseudo-terminal) must not hold the UI thread; the rest waits for the next tick.
  std::size_t budget = gps::NmeaDecoder::max_queued_fixes;
  while (m_driver && budget-- > 0 && m_driver->queued_fix_count() != 0) {
    std::optional<gps::QueuedFix> queued = m_driver->pop_fix();
    if (!queued) break;
    queued->point.date = liba::DateTime::now();
    const std::wstring filter = settings[L"Navigation"][L"Filter"].value();
    const int mode = filter == L"FILTER_SIMPLE" ? 0 : filter == L"FILTER_SMART" ? 1 : -1;
    if (mode < 0) {
      process_fix(queued->point, queued->state);
      continue;
    }
    m_filter.push(queued->point, mode);
    GPSPoint point;
    while (m_filter.pop(point)) process_fix(point, queued->state);
  }
  if (!m_driver) return;
  const GPSState state = m_driver->state();
  if (state != m_last_state) {
    m_last_state = state;
    gps::Listener::notify_state_changed(m_driver.get());
  }
}

void MainForm::process_fix(const GPSPoint& fix, GPSState state) {
  if (state == POSITION) m_last_valid = fix;
  Document& document = *Document::instance();
  m_stats_list->on_fix(m_driver.get(), fix, liba::DateTime::now());
  for (const auto& trip : document.statistics()) trip->process_point(state, fix, liba::DateTime::now());
  gps::Listener::notify_position(m_driver.get(), fix, liba::DateTime::now());
  document.recentre();
}

void MainForm::send_position_sms() {
  if (GPSPoint::same_position(m_last_valid, m_last_sent)) return;
  m_last_sent = m_last_valid;
  const std::wstring text = make_position_message(m_last_valid.longitude, m_last_valid.latitude);
  std::vector<std::wstring> addresses;
  DialogSendSMS::load_addresses(addresses);
  for (const std::wstring& address : addresses) Document::instance()->sms_store().send(address, text);
  m_sms_send.restart();
}

void MainForm::autosave() {
  m_autosave.restart();
  Document& document = *Document::instance();
  std::vector<std::wstring> failed;
  for (const auto& trip : document.statistics()) {
    if (trip->is_paused()) continue;
    if (trip->save()) {
      // Saved again: a later failure is news to the user.
      m_autosave_reported.erase(trip->file_name());
      continue;
    }
    get_log() << L"MainForm: the trip " << trip->file_name() << L" cannot be saved\n";
    if (m_autosave_reported.insert(trip->file_name()).second) failed.push_back(trip->file_name());
  }
  // Shown after the walk: the message's modal run lets timer ticks (and trip changes) through.
  for (const std::wstring& file : failed)
    skinner::show_message(*this, document.translator(), L"AUTOSAVE_FAILED_CAPTION", L"AUTOSAVE_FAILED", L"MessageOk", file);
}

void MainForm::on_timer(std::uintptr_t id) {
  if (id == m_timer) {
    keep_awake();
    drain_fixes();
    Settings& settings = Document::instance()->settings();
    double period = settings[L"SMS"][L"Period"].as_double(0);
    if (period > 0) {
      if (period < min_sms_period) period = min_sms_period;
      if (m_sms_send.elapsed() > period) send_position_sms();
    }
    const double receive = settings[L"SMS"][L"SMSReceive"].as_double(0);
    if (receive > 0) {
      if (m_sms_receive.elapsed() > receive) {
        Document::instance()->import_sms_labels();
        m_sms_receive.restart();
      }
    } else {
      m_sms_receive.restart();
    }
    if (m_autosave.elapsed() > autosave_seconds) autosave();
    // Recorded points reach their files within seconds, also when no fix follows them (a refusal
    // stays buffered for the next try and the autosave reports it).
    for (const auto& trip : Document::instance()->statistics()) (void)trip->track().write_behind();
  }
  Form::on_timer(id);
}

}  // namespace app
