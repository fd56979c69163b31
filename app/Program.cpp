#include "app/Program.h"

#include <pthread.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "app/IOControlFactoryGPS.h"
#include "app/MainForm.h"
#include "base/Application.h"
#include "base/Log.h"
#include "base/Owner.h"
#include "base/Stopwatch.h"
#include "document/Document.h"
#include "maps/GPSWidgets.h"
#include "maps/IconsCollection.h"
#include "platform/process/OpenFiles.h"
#include "platform/text/Text.h"
#include "platform/window/Log.h"
#include "platform/window/Session.h"
#include "platform/window/Window.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/LanguageTranslator.h"
#include "ui/MenuBars.h"
#include "ui/Properties.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DisplayControls.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/ListControls.h"
#include "ui/widgets/SettingEditors.h"
#include "ui/WindowSkinHost.h"

namespace app {

namespace pw = platform::window;

namespace {

// The program's side of the skins: its language files over the window system's screen and forms.
class ProgramSkinHost final : public skinner::WindowSkinHost {
 public:
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<skinner::LanguageTranslator>(suffix);
  }
};

void step(const wchar_t* text) { get_log() << seconds_since_startup() << text; }
void step_size(const wchar_t* text, std::size_t size) {
  get_log() << seconds_since_startup() << text << static_cast<int>(size) << L"\n";
}

// The fatal report's message box: only on a display (a headless run has nobody to press it).
bool show_fatal_message(std::wstring_view message, std::wstring_view caption) {
  if (!pw::has_session() || pw::device_config().backend != pw::BackendKind::sdl) return false;
  pw::message_box(pw::Hwnd{}, std::wstring(message), std::wstring(caption));
  return true;
}

// Waits for SIGTERM and SIGINT on a thread of its own (both blocked everywhere else) and asks
// the main form to close; one that arrives before the main form exists is kept for it.
class SignalWatcher {
 public:
  SignalWatcher() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    m_signals = signalfd(-1, &set, SFD_CLOEXEC);
    m_stop = eventfd(0, EFD_CLOEXEC);
    if (m_signals < 0 || m_stop < 0) {
      get_log() << L"run_program: signals cannot be watched\n";
      return;
    }
    m_thread = std::thread([this] { run(); });
  }
  ~SignalWatcher() {
    if (m_thread.joinable()) {
      const std::uint64_t one = 1;
      (void)!write(m_stop, &one, sizeof one);
      m_thread.join();
    }
    if (m_signals >= 0) close(m_signals);
    if (m_stop >= 0) close(m_stop);
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // The form to tell (null: none any more).
  void set_form(MainForm* form) {
    std::lock_guard lock(m_mutex);
    m_form = form;
    if (m_form && m_requested) m_form->request_close();
  }

 private:
  void run() {
    pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_stop, POLLIN, 0}};
    while (true) {
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      signalfd_siginfo info{};
      if (read(m_signals, &info, sizeof info) != sizeof info) continue;
      get_log() << L"run_program: signal " << static_cast<int>(info.ssi_signo) << L", closing\n";
      std::lock_guard lock(m_mutex);
      m_requested = true;
      if (m_form) m_form->request_close();
    }
  }

  sigset_t m_previous{};
  int m_signals = -1;
  int m_stop = -1;
  std::thread m_thread;
  std::mutex m_mutex;
  MainForm* m_form = nullptr;
  bool m_requested = false;
};

// The session the environment asks for, headless when no display can be opened.
std::unique_ptr<pw::Session> open_session() {
  pw::Config config = pw::config_from_environment();
  // Headless because nothing names a display: a user who started it from a terminal without one
  // would otherwise wait for a window that never comes.
  const char* asked = std::getenv("MONTARO_DISPLAY");
  if (config.backend == pw::BackendKind::headless && (!asked || std::string_view(asked) != "headless"))
    std::fputs("montaro: no display (DISPLAY and WAYLAND_DISPLAY are unset); running without one\n", stderr);
  std::unique_ptr<pw::Backend> backend = pw::Session::create_backend(config);
  if (!backend) {
    std::fputs("montaro: no display can be opened; running without one (MONTARO_DISPLAY=headless)\n", stderr);
    config.backend = pw::BackendKind::headless;
    backend = pw::Session::create_backend(config);
  }
  return std::make_unique<pw::Session>(config, std::move(backend));
}

void install_hooks() {
  pw::set_log_sink([](std::wstring_view line) { get_log() << line; });
  pw::set_fatal_sink([](std::wstring_view context, std::wstring_view message) { gluck(context, message); });
  liba::set_fatal_message_shower(show_fatal_message);
  skinner::install_menu_managers();
  skinner::register_button_controls();
  skinner::register_frame_control();
  skinner::register_display_controls();
  skinner::register_edit_control();
  skinner::register_list_controls();
  skinner::register_gps_controls();
}

// The owner record says only which fields are set: the log is a plain file that gets copied.
void log_owner() {
  const Owner owner;
  const auto line = [](const wchar_t* label, const std::wstring& field) {
    get_log() << label << (field.empty() ? L"<empty>" : L"<set>") << L"\n";
  };
  line(L"owner.name=", owner.name);
  line(L"owner.telephone=", owner.telephone);
  line(L"owner.email=", owner.email);
  line(L"owner.company=", owner.company);
  line(L"owner.address=", owner.address);
  get_log() << L"===========================================================\n";
}

}  // namespace

int run_program(const std::wstring& command_line, const ProgramOptions& options) {
  // Until this start knows that it is the copy that runs, its log lines wait in memory: a start that
  // hands over must not create the log file anew under the running copy.
  hold_log_file();
  std::unique_ptr<SignalWatcher> signals;
  if (options.handle_signals) signals = std::make_unique<SignalWatcher>();
  install_hooks();

  step(L" WinMain: 1\n");
  auto application = std::make_unique<os::Application>(L"Montaro");
  step_size(L" WinMain: 2 sizeof(os::Application)=", sizeof(os::Application));
  const bool handed_over = application->forward_to_running_instance(command_line);
  const bool gave_up = !handed_over && application->startup_wait_expired();
  release_log_file(!handed_over && !gave_up);
  if (handed_over) return 0;
  if (gave_up) return 1;

  // After the hand-off check, so that a second start opens no window.
  std::unique_ptr<pw::Session> session;
  if (!pw::has_session()) session = open_session();

  step(L" WinMain: 2.5\n");
  step(L" WinMain: 2.55\n");
  log_owner();
  step(L" WinMain: 3\n");
  const std::uint64_t files = platform::process::raise_open_file_limit();
  get_log() << L"run_program: open file limit " << static_cast<int>(files) << L"\n";
  auto icons = std::make_unique<IconsCollection>(L"%app_path%/icons");
  step_size(L" WinMain: 4 sizeof(IconsCollection)=", sizeof(IconsCollection));
  step(L" WinMain: 5\n");
  step(L" WinMain: 8\n");
  ProgramSkinHost host;
  auto document = std::make_unique<Document>(host, std::make_unique<IOControlFactoryGPS>());
  step_size(L" WinMain: 9 sizeof(Document)=", sizeof(Document));
  auto properties = std::make_unique<skinner::Properties>(host);
  step_size(L" WinMain: 10 sizeof(skinner::Properties)=", sizeof(skinner::Properties));
  apply_skin_settings(*properties);
  step(L" WinMain: 11\n");
  auto form = std::make_unique<MainForm>(*properties);
  step_size(L" WinMain: 12 sizeof(MainForm)=", sizeof(MainForm));
  if (signals) signals->set_form(form.get());
  application->end_startup();
  step(L" WinMain: 13\n");
  document->update(Hint::all());
  step(L" WinMain: 13.5\n");
  form->load();
  // Again now that the pages have their sizes (without the trips flag: its checks ran once).
  Hint laid_out = Hint::all();
  laid_out.statistics = false;
  document->update(laid_out);
  step(L" WinMain: 14\n");
  form->create_gps_driver();
  form->show_modal();

  step(L" WinMain: 15 (before destructors)\n");
  if (signals) signals->set_form(nullptr);
  form.reset();
  properties.reset();
  document.reset();
  icons.reset();
  application.reset();
  signals.reset();
  return 0;
}

}  // namespace app
