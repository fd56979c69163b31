/*
 * Decides whether this start may go on, and routes two kinds of message: scheduler messages
 * through a hidden window, and hand-offs from later copies through a replaceable handler. The
 * calls come in the order constructor, forward_to_running_instance(), end_startup(). The lock
 * taken in the second step is held until the third, so two starts cannot both find that no copy
 * runs. The window procedure finds the scheduler through one global pointer, while the handler is
 * shared with the hand-off thread under a mutex.
 */
#include "base/Application.h"

#include <cstdio>
#include <string>

#include "base/Log.h"
#include "platform/instance/RuntimeFolder.h"
#include "platform/text/Text.h"
#include "platform/window/Window.h"

namespace os {
namespace {

Application* g_instance = nullptr;

constexpr wchar_t scheduler_class[] = L"CActiveSchedulerClass";

// The scheduler window's procedure; it reaches the scheduler through the one application object,
// as a class registered by an earlier application object in the same process stays registered.
platform::window::LResult scheduler_window_proc(platform::window::Hwnd hwnd, platform::window::MessageId message,
                                                platform::window::WParam wparam, platform::window::LParam lparam) {
  if (message == CActiveScheduler::run_message && g_instance) {
    // The pointer may be stale by now, which is why it goes to on_message() unread: the scheduler
    // looks it up in its list before using it.
    g_instance->get_scheduler().on_message(message, reinterpret_cast<CActive*>(wparam));
    return 0;
  }
  return platform::window::def_window_proc(hwnd, message, wparam, lparam);
}

}  // namespace

Application::Application(const std::wstring& application_name) : m_class_name(L"SkinnerClass_" + application_name) {
  m_handler = [this](platform::instance::HandOff message) {
    platform::window::hand_off_copy_data(m_class_name, message.tag, message.data);
  };
  // The prefix takes 13 of the 38 units, which leaves 25 for the application name.
  if (platform::text::utf16_length(m_class_name) > max_class_name) {
    gluck(L"Application::Application", L"Application name is too long. Sorry.");
  }
  if (g_instance) gluck(L"Application::Application", L"instance != 0");
  g_instance = this;
  m_scheduler = std::make_unique<CActiveScheduler>(
      [this](unsigned message, CActive* object) { post_to_scheduler(message, object); });
}

Application::~Application() {
  end_startup();
  // Stopped before the handler goes, so no hand-off arrives during destruction.
  m_receiver.reset();
  g_instance = nullptr;
  platform::window::destroy_window(m_scheduler_window);
  m_scheduler.reset();  // fatal when objects still wait
}

Application* Application::instance() { return g_instance; }

bool Application::forward_to_running_instance(const std::wstring& command_line) {
  m_lock = platform::instance::StartupLock::open(m_class_name);
  const auto waited = m_lock ? m_lock->acquire_for(startup_wait) : platform::instance::StartupLock::Wait::failed;
  if (waited == platform::instance::StartupLock::Wait::timed_out) {
    m_lock.reset();
    // This flag sets the false returned here apart from the false that lets the program go on.
    m_wait_expired = true;
    const std::string line = "another copy is still starting after " + std::to_string(startup_wait.count() / 1000) +
                             " s: this start ends\n";
    std::fputs(line.c_str(), stderr);
    get_log() << platform::text::from_utf8(line);
    return false;
  }
  // A lock that could not be opened counts as failed too. With m_lock empty, end_startup() later
  // starts no receiver, so this copy runs without taking hand-offs.
  if (waited != platform::instance::StartupLock::Wait::acquired) {
    m_lock.reset();
    report_no_single_instance();
    return false;
  }
  m_command_line = command_line;
  m_found = false;
  const platform::instance::HandOff message{0, platform::text::to_utf16le(m_command_line)};
  // Any result but delivered makes this copy the first one, and end_startup() then starts its
  // receiver.
  m_found = platform::instance::send_hand_off(m_class_name, message) == platform::instance::SendResult::delivered;
  platform::window::set_wait_cursor(true);
  return m_found;
}

void Application::report_no_single_instance() {
  std::string problem;
  if (platform::instance::runtime_folder(&problem)) problem = "the start-up lock cannot be opened or taken";
  // Without the lock a second start runs as a copy of its own: say so, never silently.
  const std::string line = "single instance is off: " + problem + "\n";
  std::fputs(line.c_str(), stderr);
  get_log() << platform::text::from_utf8(line);
}

void Application::end_startup() {
  platform::window::set_wait_cursor(false);
  // Without a lock there is nothing to finish: it was not obtained, or an earlier call released
  // it. This makes the destructor's call harmless after a normal start.
  if (!m_lock) return;
  // The receiver is up before the lock goes, so the copy that waits for the lock finds it.
  if (!m_found && !m_receiver) {
    m_receiver = platform::instance::HandOffReceiver::start(
        m_class_name, [this](platform::instance::HandOff message) { deliver(std::move(message)); });
  }
  m_lock->release();
  m_lock.reset();
}

void Application::post_to_scheduler(unsigned message, CActive* object) {
  namespace pw = platform::window;
  if (!pw::is_window(m_scheduler_window)) {
    pw::register_class({scheduler_class, 0, scheduler_window_proc});
    pw::CreateParams hidden;
    hidden.class_name = scheduler_class;
    hidden.text = L"CActiveScheduler";
    hidden.style = pw::WS_POPUP;
    m_scheduler_window = pw::create_window(hidden);
  }
  pw::post_message(m_scheduler_window, message, reinterpret_cast<pw::WParam>(object), 0);
}

void Application::set_hand_off_handler(HandOffHandler handler) {
  std::lock_guard<std::mutex> lock(m_handler_mutex);
  m_handler = std::move(handler);
}

void Application::deliver(platform::instance::HandOff message) {
  // The handler runs with the mutex held, so replacing it waits for a hand-off in progress. A
  // handler must not call set_hand_off_handler() itself, as the mutex is not recursive.
  std::lock_guard<std::mutex> lock(m_handler_mutex);
  if (m_handler) m_handler(std::move(message));
}

}  // namespace os
