// The program under test, in-process: run_program runs on a thread of its own (the program's UI
// thread) over a headless window session with a fake clock, in a temporary program folder with
// its own registry file, runtime folder and data folders. The test's thread drives it: every call
// here that touches the program runs on the UI thread, at a moment the program's loop would
// otherwise block, and the test waits for it. A call that opens a modal form (a click, a command)
// returns once that form's loop waits, so the test can go on driving the form.
//
// Forms and controls are found by their skin names: the form running modally on top, or any form
// by name; controls anywhere inside it, panels included.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/FormGPSScanner.h"
#include "app/MainForm.h"
#include "app/Program.h"
#include "base/Log.h"
#include "maps/GPSWidgets.h"
#include "platform/clock/Clock.h"
#include "platform/text/Text.h"
#include "platform/window/Headless.h"
#include "platform/window/Window.h"
#include "tests/document/ProgramFolder.h"
#include "tests/support/TempDir.h"
#include "ui/Container.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/Properties.h"
#include "ui/SkinHost.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/Picture.h"

namespace montaro::testing {

namespace pw = platform::window;

// The device kinds every program test runs on.
struct AppDevice {
  const char* name;
  pw::Config config;
};
inline void PrintTo(const AppDevice& d, std::ostream* os) { *os << d.name; }
inline auto every_device_kind() {
  return ::testing::Values(AppDevice{"PocketPC", pw::Config::pocket_pc()},
                           AppDevice{"PocketPCToolbar", pw::Config::pocket_pc(4)},
                           AppDevice{"Smartphone", pw::Config::smartphone()});
}
inline std::string app_device_name(const ::testing::TestParamInfo<AppDevice>& info) { return info.param.name; }

class AppDriver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds patience{20000};

  explicit AppDriver(const pw::Config& config = pw::Config::pocket_pc())
      : m_config(config),
        m_config_home("XDG_CONFIG_HOME", (m_folder / "config").string()),
        m_runtime("XDG_RUNTIME_DIR", (m_folder / "run").string()),
        m_documents("XDG_DOCUMENTS_DIR", (m_folder / "documents").string()) {
    std::filesystem::create_directories(m_folder / "config" / "montaro");
    std::filesystem::create_directories(m_folder / "run");
    std::filesystem::create_directories(m_folder / "documents");
    std::filesystem::permissions(m_folder / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    close_log();
  }

  ~AppDriver() {
    if (m_thread.joinable()) {
      if (running()) {
        ADD_FAILURE() << "the program still runs at the end of the test; closing it";
        request_close();
      }
      m_thread.join();
    }
    close_log();
  }
  AppDriver(const AppDriver&) = delete;
  AppDriver& operator=(const AppDriver&) = delete;

  // ---- Before the start -----------------------------------------------------------------------

  const ProgramFolder& folder() const { return m_folder; }
  std::filesystem::path registry_file() const { return m_folder / "config" / "montaro" / "registry.reg"; }
  std::filesystem::path log_file() const { return m_folder / "montaro.txt"; }
  // Writes the registry file: the log switch on, and the saved receiver port when given.
  void write_registry(const std::wstring& port = L"", int baud = 0, bool log = true) const {
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:0000000";
    text += log ? "1\n" : "0\n";
    if (!port.empty()) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", baud);
      text += "\n[HKEY_CURRENT_USER\\Software\\Kelvora\\GPS]\n\"port\"=\"" + platform::text::to_utf8(port) +
              "\"\n\"baudrate\"=dword:" + hex + "\n";
    }
    std::ofstream(registry_file(), std::ios::binary | std::ios::trunc) << text;
  }
  // Turns the log off, so that a log left open by an earlier run in this process is closed and
  // the next switch-on creates this folder's log.
  void close_log() const {
    write_registry(L"", 0, false);
    get_log();
  }
  // Appends a serial port named `name` on `device` to the registry file's port list.
  void register_port(const std::wstring& name, const std::string& device) const {
    std::ofstream(registry_file(), std::ios::binary | std::ios::app)
        << "\n[HKEY_LOCAL_MACHINE\\Drivers\\Active\\test" << platform::text::to_utf8(name).substr(3, 1)
        << "]\n\"Name\"=\"" << platform::text::to_utf8(name) << "\"\n\"Device\"=\"" << device << "\"\n";
  }

  // ---- Running --------------------------------------------------------------------------------

  void start(const std::wstring& command_line = L"") {
    m_exit.reset();
    m_running = true;
    m_thread = std::thread([this, command_line] { ui_thread(command_line); });
    ASSERT_TRUE(wait_until([] { return true; })) << "the program never waited for input";
  }
  // Starts the program, confirms the receiver form as it is and waits for the main form.
  void start_to_main_form() {
    start();
    ASSERT_TRUE(wait_form(L"GPSSettings"));
    click(L"btnOk");
    ASSERT_TRUE(wait_form(L"Main"));
  }
  // From the main form: `trip_command` ("menuNew" or "menuRename"), the trip's name typed and its
  // place chosen in the file-location form, OK; false when the form or the place is missing.
  bool choose_trip_place(const std::wstring& trip_command, const std::wstring& name, const std::wstring& place) {
    command(trip_command);
    if (!wait_form(L"FileLocation")) return false;
    ui([name] { find_as<skinner::ControlEdit>(L"FileLocation", L"edtName")->set_text(name); });
    if (!select_item(L"FileLocation", L"cmbDrives", place)) return false;
    click(L"btnOk");
    return true;
  }
  // A new trip there; true when the main form is back.
  bool new_trip(const std::wstring& name, const std::wstring& place) {
    return choose_trip_place(L"menuNew", name, place) && wait_form(L"Main");
  }
  bool running() const { return m_running.load(); }
  // Waits (real time) for the program to end and answers its exit status.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = patience) {
    const auto deadline = Clock::now() + limit;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (running()) return std::nullopt;
    if (m_thread.joinable()) m_thread.join();
    return m_exit;
  }
  // Any thread, as a signal does it.
  void request_close() {
    if (app::MainForm* form = m_main.load()) form->request_close();
  }

  // Runs `fn` on the UI thread and answers its result; a modal run that `fn` starts lets the call
  // return as soon as that run waits for input (the result is then the default).
  template <class F>
  auto ui(F fn) -> decltype(fn()) {
    using R = decltype(fn());
    if (std::this_thread::get_id() == m_ui_id) return fn();  // asked from inside a job
    auto result = std::make_shared<std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t idles_before = 0;
    {
      std::lock_guard lock(m_mutex);
      idles_before = m_idles;
      m_jobs.push_back([fn, result, done]() mutable {
        if constexpr (std::is_void_v<R>) {
          fn();
          *result = true;
        } else {
          *result = fn();
        }
        done->store(true);
      });
    }
    m_cv.notify_all();
    const auto deadline = Clock::now() + patience;
    std::unique_lock lock(m_mutex);
    // Two idles later: the job was taken at the first, the second is a loop that runs inside it.
    m_cv.wait_until(lock, deadline, [&] { return done->load() || !running() || m_idles >= idles_before + 2; });
    if (!done->load() && running() && m_idles < idles_before + 2) ADD_FAILURE() << "the UI thread did not answer";
    if constexpr (!std::is_void_v<R>) {
      return result->has_value() && done->load() ? **result : R{};
    }
  }

  // Asks `predicate` on the UI thread until it holds (real-time limit); the program's loop runs
  // between the questions, the fake clock does not move.
  bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds limit = patience) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (!running()) return false;
      if (ui([&] { return predicate(); })) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // The same, moving the fake clock by `step_ms` between the questions (for things that wait on
  // program timers as well as on other threads).
  bool wait_advancing(const std::function<bool()>& predicate, std::uint64_t step_ms = 100,
                      std::chrono::milliseconds limit = patience) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (!running()) return false;
      if (ui([&] { return predicate(); })) return true;
      advance(step_ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Moves the fake clock (and the local time with it) in steps of at most 100 ms, letting the
  // program handle its timers after each.
  void advance(std::uint64_t ms) {
    // By value: when the steps open a modal form, ui() comes back while they still run inside it,
    // after this frame is gone.
    ui([this, ms]() mutable {
      while (ms > 0) {
        const std::uint64_t step = std::min<std::uint64_t>(ms, 100);
        ms -= step;
        m_driver->advance(step);
        m_local_ms += step;
        m_driver->clock().set_local_time(local_time_at(m_local_ms));
        m_driver->run_until_idle();
      }
    });
  }
  void set_local_time(const platform::LocalTime& t) {
    ui([this, t] {
      m_local_ms = ms_of(t);
      m_driver->clock().set_local_time(t);
    });
  }

  // ---- Forms and controls (UI thread: call inside ui() or through the helpers below) ---------

  static skinner::Form* form_named(const std::wstring& name) {
    const auto& forms = skinner::Form::all_forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
      if ((*it)->name() == name) return *it;
    return nullptr;
  }
  static skinner::Control* find_in(const skinner::Container& container, const std::wstring& name) {
    for (skinner::Control* c : container.children()) {
      if (c->name() == name) return c;
      if (skinner::Container* inner = c->get_container())
        if (skinner::Control* found = find_in(*inner, name)) return found;
    }
    return nullptr;
  }
  static skinner::Control* find_control(const std::wstring& form, const std::wstring& name) {
    skinner::Form* f = form_named(form);
    return f ? find_in(*f, name) : nullptr;
  }
  template <class T>
  static T* find_as(const std::wstring& form, const std::wstring& name) {
    return dynamic_cast<T*>(find_control(form, name));
  }
  app::MainForm* main_form() const { return m_main.load(); }

  // ---- Helpers from the test thread ----------------------------------------------------------

  std::wstring top_form() {
    return ui([] {
      skinner::Form* f = skinner::Form::current_modal();
      return f ? f->name() : std::wstring();
    });
  }
  bool wait_form(const std::wstring& name) {
    return wait_until([&] {
      skinner::Form* f = skinner::Form::current_modal();
      return f && f->name() == name;
    });
  }
  bool exists(const std::wstring& form, const std::wstring& name) {
    return ui([&] { return find_control(form, name) != nullptr; });
  }
  bool visible(const std::wstring& form, const std::wstring& name) {
    return ui([&] {
      skinner::Control* c = find_control(form, name);
      return c && c->is_visible();
    });
  }
  // Clicks the button of the top form (as a tap on its centre would).
  void click(const std::wstring& name) {
    ui([&] {
      skinner::Form* f = skinner::Form::current_modal();
      auto* button = f ? dynamic_cast<skinner::ControlButton*>(find_in(*f, name)) : nullptr;
      if (!button) {
        ADD_FAILURE() << "no button " << platform::text::to_utf8(name) << " on the top form";
        return;
      }
      button->click_at_centre();
    });
  }
  // A command to the top form, as a menu entry or soft key sends it.
  void command(const std::wstring& name) {
    ui([&] {
      if (skinner::Form* f = skinner::Form::current_modal()) f->on_command(name);
    });
  }
  // A key press and release, handled by the program's own loop (which merges keys and characters
  // as the device did) before the next call returns.
  void key(unsigned vk) {
    ui([&] { m_driver->key(vk); });
    ui([] {});
  }
  // The text of a frame, an LCD or a button of the form.
  std::wstring text_of(const std::wstring& form, const std::wstring& name) {
    return ui([&]() -> std::wstring {
      skinner::Control* c = find_control(form, name);
      if (auto* lcd = dynamic_cast<skinner::ControlLCD*>(c)) return lcd->text();
      if (auto* frame = dynamic_cast<skinner::ControlFrame*>(c)) return frame->text();
      if (auto* button = dynamic_cast<skinner::ControlButton*>(c)) return button->text();
      ADD_FAILURE() << "no text control " << platform::text::to_utf8(name);
      return L"";
    });
  }
  // Whether the control shows on the composed screen: its rectangle there holds more than one colour.
  bool drawn(const std::wstring& form, const std::wstring& name) {
    return ui([&] {
      skinner::Form* f = form_named(form);
      skinner::Control* c = f ? find_in(*f, name) : nullptr;
      if (!c || !c->is_visible()) return false;
      skinner::Point at = c->position();
      if (&c->owner() != static_cast<skinner::Container*>(f)) at = at + c->owner().position();
      const platform::gfx::Point origin = pw::client_to_screen(f->window(), platform::gfx::Point{at.x, at.y});
      const platform::gfx::Surface& screen = m_driver->screen();
      const platform::gfx::Pixel first = screen.get(origin.x, origin.y);
      for (int y = 0; y < c->size().y; ++y)
        for (int x = 0; x < c->size().x; ++x)
          if (screen.get(origin.x + x, origin.y + y) != first) return true;
      return false;
    });
  }
  // Clicks Scan on the receiver form and waits, moving the clock, until the search is over.
  bool scan() {
    click(L"btnScan");
    return wait_advancing(
        [] {
          auto* form = dynamic_cast<app::FormGPSScanner*>(form_named(L"GPSSettings"));
          return form && !form->searching();
        },
        20, std::chrono::seconds(60));
  }
  // Waits, moving the clock, until the receiver form's sky view shows `count` satellites.
  bool sky_view_shows(std::size_t count) {
    return wait_advancing([count] {
      auto* sky = find_as<skinner::ControlSkyView>(L"GPSSettings", L"SkyView");
      return sky && sky->satellites().size() == count;
    });
  }
  // Selects the item of the read-only combo box whose text is `item`.
  bool select_item(const std::wstring& form, const std::wstring& box, const std::wstring& item) {
    return ui([&] {
      auto* combo = find_as<skinner::ControlComboBoxStringReadonly>(form, box);
      if (!combo) return false;
      for (std::size_t i = 0; i < combo->items.size(); ++i)
        if (combo->items[i] == item) {
          combo->set_selected(static_cast<std::int32_t>(i));
          return true;
        }
      return false;
    });
  }
  // The text selected in a read-only combo box ("" for none).
  std::wstring selected_item(const std::wstring& form, const std::wstring& box) {
    return ui([&] {
      auto* combo = find_as<skinner::ControlComboBoxStringReadonly>(form, box);
      const std::wstring* item = combo ? combo->item_at(combo->get_selected()) : nullptr;
      return item ? *item : std::wstring();
    });
  }
  // The entries the main form gives the sub-menu `name`: "command" or "command*" when checked,
  // "-" after an entry that has a separator after it.
  std::vector<std::wstring> menu_entries(const std::wstring& name) {
    return ui([&] {
      std::vector<std::wstring> out;
      app::MainForm* form = m_main.load();
      if (!form) return out;
      skinner::MenuItem menu(name, name);
      form->on_menu_popup(&menu, 0);
      for (const auto& item : menu.children) {
        out.push_back(item.command + (item.check_mark ? L"*" : L""));
        if (item.separator_after) out.push_back(L"-");
      }
      return out;
    });
  }
  pw::TestDriver& driver() { return *m_driver; }

  // The log's text (UTF-16LE with a byte-order mark), as far as it was written.
  std::wstring log_text() const {
    std::ifstream in(log_file(), std::ios::binary);
    std::string octets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::text::from_utf16le(octets.size() >= 2 ? octets.substr(2) : std::string());
  }
  std::string registry_text() const {
    std::ifstream in(registry_file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  static platform::LocalTime local_time_at(std::uint64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    platform::LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>(ms % 1000);
    t.day_of_week = tm.tm_wday;
    return t;
  }
  static std::uint64_t ms_of(const platform::LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return static_cast<std::uint64_t>(timegm(&tm)) * 1000 + static_cast<std::uint64_t>(t.millisecond);
  }

 private:
  void ui_thread(const std::wstring& command_line) {
    m_ui_id = std::this_thread::get_id();
    skinner::forget_device_kind();
    m_driver = std::make_unique<pw::TestDriver>(m_config);
    m_driver->on_failure([](const std::string& what) { ADD_FAILURE() << "window system: " << what; });
    m_local_ms = ms_of(platform::LocalTime{2026, 3, 14, 9, 0, 0, 0, 6});
    m_driver->clock().set_local_time(local_time_at(m_local_ms));
    m_driver->step([this] { idle(); });
    const int status = app::run_program(command_line);
    m_main = nullptr;
    m_driver.reset();
    skinner::forget_device_kind();
    {
      std::lock_guard lock(m_mutex);
      m_exit = status;
      m_running = false;
    }
    m_cv.notify_all();
  }

  // Runs whenever a loop of the program would block: takes the test's next job, or waits a little
  // for one (real time), then stays armed.
  void idle() {
    if (!m_main) m_main = find_main();
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      ++m_idles;
      m_cv.notify_all();
      m_cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return !m_jobs.empty(); });
      if (!m_jobs.empty()) {
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
    }
    m_driver->step([this] { idle(); });
    if (job) job();
  }

  static app::MainForm* find_main() {
    for (skinner::Form* f : skinner::Form::all_forms())
      if (auto* m = dynamic_cast<app::MainForm*>(f)) return m;
    return nullptr;
  }

  pw::Config m_config;
  ProgramFolder m_folder;
  ScopedEnv m_config_home;
  ScopedEnv m_runtime;
  ScopedEnv m_documents;
  std::thread m_thread;
  std::atomic<std::thread::id> m_ui_id{};
  std::unique_ptr<pw::TestDriver> m_driver;
  std::atomic<app::MainForm*> m_main{nullptr};
  std::atomic<bool> m_running{false};
  std::optional<int> m_exit;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_jobs;
  std::uint64_t m_idles = 0;
  std::uint64_t m_local_ms = 0;
};

}  // namespace montaro::testing
