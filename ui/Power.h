// Two small services that hang on a form's window. The power manager switches a Pocket PC's
// display off after an idle time while the program is in front, and on again at the next key press
// or tap; on a Smartphone it does nothing. The help service opens a help page for a form when the
// user asks for help (the window's help message) or when the program asks directly.
//
// Decisions kept here:
// - The display power is the window system's emulation (the screen goes black); keeping the device
//   awake is the window system's idle timer.
// - Help topics are file names relative to one help folder, "%app_path%/help", on both kinds of
//   device; a topic given with folders is reduced to its file name. The page opens through the
//   desktop opener (an argument vector, never a shell).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Stopwatch.h"
#include "ui/Subclass.h"

namespace skinner {

class Form;

// The do-nothing variant (Smartphone).
class PowerManagerImpl {
 public:
  explicit PowerManagerImpl(Form& form) : m_form(&form) {}
  virtual ~PowerManagerImpl() = default;
  PowerManagerImpl(const PowerManagerImpl&) = delete;
  PowerManagerImpl& operator=(const PowerManagerImpl&) = delete;

  virtual void set_display(bool on) { (void)on; }
  virtual bool is_display_on() const { return true; }

  void set_interval(double seconds) { m_interval = seconds; }
  double interval() const { return m_interval; }

 protected:
  Form* m_form;
  std::uintptr_t m_timer_id = 0;
  double m_interval = 0;
  Stopwatch m_idle;
};

class PowerManagerImplPocket : public PowerManagerImpl, public ControlSubclass {
 public:
  explicit PowerManagerImplPocket(Form& form);
  ~PowerManagerImplPocket() override;

  void set_display(bool on) override;
  bool is_display_on() const override;
  LResult on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled) override;
};

class PowerManager {
 public:
  explicit PowerManager(Form& form);
  // 0 keeps the display on.
  void set_interval(double seconds) { m_impl->set_interval(seconds); }
  PowerManagerImpl& impl() { return *m_impl; }

 private:
  std::unique_ptr<PowerManagerImpl> m_impl;
};

// Keeps the device from suspending for a while, except on a Smartphone.
void reset_idle_timer();

// Opens the help page of `topic` (a file name in the help folder). False when nothing was started.
bool open_help(const std::wstring& topic);
// The page open_help opens for `topic`, macros expanded.
std::wstring help_page_path(const std::wstring& topic);

class ControlHelpImpl : public ControlSubclass {
 public:
  ControlHelpImpl(Form& form, const std::wstring& topic);
  LResult on_message(MessageId message, WParam wparam, LParam lparam, bool& not_handled) override;
  const std::wstring& topic() const { return m_topic; }

 private:
  std::wstring m_topic;
};

class ControlHelp {
 public:
  ControlHelp(Form& form, const std::wstring& topic);
  ~ControlHelp();
  // Opens the topic now.
  void show();

 private:
  std::unique_ptr<ControlHelpImpl> m_impl;
};

}  // namespace skinner
