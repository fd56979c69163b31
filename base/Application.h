// The process-wide application object that the entry routine creates first and destroys last. It
// names the window class that every form window of the program registers, and it makes sure only
// one copy of the program runs: a second start waits until the first copy has finished starting,
// hands its command line to the first copy and ends.
//
// On Linux the device's named mutex is the start-up lock of platform/instance (an flock, which a
// crashed copy drops by itself), and the first copy's main window is found through its hand-off
// socket: the copy that finished starting serves it, and a later copy sends its command line there
// (UTF-16LE, two octets per UTF-16 unit, no terminator, tag 0, as the device's copy-data record).
// The first copy hands it to the window system, which sends WM_COPYDATA to its top-level window of
// the class and raises it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/ActiveScheduler.h"
#include "base/ComInit.h"
#include "platform/instance/HandOff.h"
#include "platform/instance/StartupLock.h"
#include "platform/window/Types.h"

namespace os {

class Application {
 public:
  // Longest window class name; the device compared class names in a buffer of 39 characters.
  static constexpr std::size_t max_class_name = 38;

  // Builds the window class name "SkinnerClass_" + `application_name`. A class name of more than
  // 38 UTF-16 units, or a second Application while one exists, is a broken invariant.
  explicit Application(const std::wstring& application_name);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one object, or nullptr.
  static Application* instance();

  // The UI thread's active scheduler. Its messages go to a hidden window of the class
  // "CActiveSchedulerClass", titled "CActiveScheduler", made when the first object waits (the
  // window system must be up by then).
  CActiveScheduler& get_scheduler() { return *m_scheduler; }

  const std::wstring& window_class_name() const { return m_class_name; }

  // Waits (at most startup_wait of real time) until no other copy is starting, then offers `command_line` to a
  // copy that runs already. True when a running copy took it: this copy must end. False when this
  // copy is the only one (or the start-up lock is not available: then there is no check, and the
  // log and standard error say why).
  // When the other copy is still starting after startup_wait, this copy says so on standard error
  // and in the log, returns false and startup_wait_expired() is true: it must end, non-zero.
  bool forward_to_running_instance(const std::wstring& command_line);
  static constexpr std::chrono::milliseconds startup_wait{5000};
  bool startup_wait_expired() const { return m_wait_expired; }

  // Called once the main form exists: from now on later copies hand their command lines here (to
  // the handler below), and one waiting copy may go on. Also called by the destructor.
  void end_startup();

  // Receives each later copy's hand-off, on the hand-off thread. The default one carries it to the
  // UI thread as WM_COPYDATA for the top-level window of the class (platform::window); a handler
  // set here replaces it.
  using HandOffHandler = std::function<void(platform::instance::HandOff)>;
  void set_hand_off_handler(HandOffHandler handler);

 private:
  void deliver(platform::instance::HandOff message);
  void report_no_single_instance();
  void post_to_scheduler(unsigned message, CActive* object);

  [[maybe_unused]] ComInit m_com;  // for the UI thread (a guard that does nothing on Linux)
  std::wstring m_class_name;
  std::optional<platform::instance::StartupLock> m_lock;
  bool m_wait_expired = false;
  bool m_found = false;
  std::wstring m_command_line;
  std::mutex m_handler_mutex;
  HandOffHandler m_handler;
  std::unique_ptr<platform::instance::HandOffReceiver> m_receiver;
  platform::window::Hwnd m_scheduler_window;
  std::unique_ptr<CActiveScheduler> m_scheduler;
};

}  // namespace os
