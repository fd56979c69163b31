// The idle display switch and the help pages of a form's window.
#include "ui/Power.h"

#include "base/Path.h"
#include "platform/desktop/Opener.h"
#include "platform/window/Types.h"
#include "platform/window/Window.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Log.h"

namespace skinner {

namespace pw = platform::window;

// The timer's messages arrive through the attached window and drive the idle check in on_message.
// The form must outlive this object, since the destructor still uses it.
PowerManagerImplPocket::PowerManagerImplPocket(Form& form) : PowerManagerImpl(form) {
  attach(form.window());
  m_timer_id = form.set_timer(1.0);
}

PowerManagerImplPocket::~PowerManagerImplPocket() {
  // Undoes the constructor in reverse: the timer stops before the window is let go.
  m_form->kill_timer(m_timer_id);
  detach();
}

void PowerManagerImplPocket::set_display(bool on) {
  if (!pw::display_power_supported()) return;
  pw::set_display_power(on);
  // A display just switched on gets a full idle interval before it can go dark.
  if (on) m_idle.restart();
}

bool PowerManagerImplPocket::is_display_on() const {
  if (!pw::display_power_supported()) return true;
  return pw::get_display_power();
}

LResult PowerManagerImplPocket::on_message(MessageId message, WParam wparam, LParam, bool&) {
  if (message == pw::WM_KEYDOWN || message == pw::WM_LBUTTONDOWN) {
    write_log(L"PowerManagerImpl interesting message\n");
    set_display(true);
    // set_display returns early where display power is not supported, so the idle time is
    // restarted here as well.
    m_idle.restart();
  } else if (message == pw::WM_TIMER && wparam == m_timer_id) {
    // Checking that the display is still on keeps later ticks from switching it off again.
    if (pw::get_foreground_window() == window() && is_display_on() && m_interval != 0 &&
        m_idle.elapsed() > m_interval) {
      write_log(L"PowerManagerImpl time.elapsed() > interval\n");
      set_display(false);
    }
  }
  return 0;
}

PowerManager::PowerManager(Form& form) {
  if (is_smartphone()) m_impl = std::make_unique<PowerManagerImpl>(form);
  else m_impl = std::make_unique<PowerManagerImplPocket>(form);
}

void reset_idle_timer() {
  if (!is_smartphone()) pw::reset_idle_timer();
}

std::wstring help_page_path(const std::wstring& topic) {
  // The topic is cut to its file name before joining, so "a/b.html" leads to b.html in the help
  // folder.
  return liba::expand_path(liba::join_path(L"%app_path%/help", liba::get_file_name(topic)));
}

bool open_help(const std::wstring& topic) {
  // An empty name would make the path that of the help folder itself.
  if (liba::get_file_name(topic).empty()) return false;
  return platform::desktop::open(help_page_path(topic));
}

// The topic is stored before attaching, so the first help message already finds it.
ControlHelpImpl::ControlHelpImpl(Form& form, const std::wstring& topic) : m_topic(topic) { attach(form.window()); }

LResult ControlHelpImpl::on_message(MessageId message, WParam, LParam, bool&) {
  if (message == pw::WM_HELP) (void)open_help(m_topic);
  return 0;
}

ControlHelp::ControlHelp(Form& form, const std::wstring& topic)
    : m_impl(std::make_unique<ControlHelpImpl>(form, topic)) {}

ControlHelp::~ControlHelp() = default;

void ControlHelp::show() { (void)open_help(m_impl->topic()); }

}  // namespace skinner
