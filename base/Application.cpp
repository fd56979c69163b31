#include "base/Application.h"

#include "base/Log.h"
#include "platform/text/Text.h"
#include "platform/window/Window.h"

namespace os {
namespace {

Application* g_instance = nullptr;

}  // namespace

Application::Application(const std::wstring& application_name) : m_class_name(L"SkinnerClass_" + application_name) {
  m_handler = [this](platform::instance::HandOff message) {
    platform::window::hand_off_copy_data(m_class_name, message.tag, message.data);
  };
  if (platform::text::utf16_length(m_class_name) > max_class_name) {
    gluck(L"Application::Application", L"Application name is too long. Sorry.");
  }
  if (g_instance) gluck(L"Application::Application", L"instance != 0");
  g_instance = this;
}

Application::~Application() {
  end_startup();
  // Stopped before the handler goes, so no hand-off arrives during destruction.
  m_receiver.reset();
  g_instance = nullptr;
}

Application* Application::instance() { return g_instance; }

bool Application::forward_to_running_instance(const std::wstring& command_line) {
  m_lock = platform::instance::StartupLock::open(m_class_name);
  if (!m_lock || !m_lock->acquire()) {
    m_lock.reset();
    return false;
  }
  m_command_line = command_line;
  m_found = false;
  const platform::instance::HandOff message{0, platform::text::to_utf16le(m_command_line)};
  m_found = platform::instance::send_hand_off(m_class_name, message) == platform::instance::SendResult::delivered;
  platform::window::set_wait_cursor(true);
  return m_found;
}

void Application::end_startup() {
  platform::window::set_wait_cursor(false);
  if (!m_lock) return;
  // The receiver is up before the lock goes, so the copy that waits for the lock finds it.
  if (!m_found && !m_receiver) {
    m_receiver = platform::instance::HandOffReceiver::start(
        m_class_name, [this](platform::instance::HandOff message) { deliver(std::move(message)); });
  }
  m_lock->release();
  m_lock.reset();
}

void Application::set_hand_off_handler(HandOffHandler handler) {
  std::lock_guard<std::mutex> lock(m_handler_mutex);
  m_handler = std::move(handler);
}

void Application::deliver(platform::instance::HandOff message) {
  std::lock_guard<std::mutex> lock(m_handler_mutex);
  if (m_handler) m_handler(std::move(message));
}

}  // namespace os
