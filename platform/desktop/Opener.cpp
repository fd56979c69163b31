/*
 * Checks a target, converts it to UTF-8 and hands it to whichever opener is installed, by default
 * the one that starts xdg-open. A RecordingOpener puts itself in the slot and restores its
 * predecessor when destroyed, so nested recorders must end in reverse order.
 */
#include "platform/desktop/Opener.h"

#include <algorithm>

#include "platform/common/Installable.h"
#include "platform/process/Spawn.h"
#include "platform/text/Text.h"

namespace platform::desktop {
namespace {

Installable<Opener, XdgOpener> g_opener;

bool acceptable(std::wstring_view target) {
  if (target.empty() || target.front() == L'-') return false;
  return std::none_of(target.begin(), target.end(),
                      [](wchar_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
}

}  // namespace

bool open(std::wstring_view target) {
  if (!acceptable(target)) return false;
  return current().launch(text::to_utf8(target));
}

Opener& current() { return g_opener.current(); }

void install(Opener* o) { g_opener.install(o); }

bool XdgOpener::launch(const std::string& target) {
  const auto child = process::spawn("xdg-open", {target}, process::Stdio::inherit);
  if (!child) return false;
  // Nobody waits for the viewer, but its exit must be collected.
  process::reap_in_background(child->pid);
  return true;
}

// m_previous is declared last, so the mutex and the list exist before this object is installed.
RecordingOpener::RecordingOpener() : m_previous(g_opener.install(this)) {}

RecordingOpener::~RecordingOpener() { g_opener.install(m_previous); }

bool RecordingOpener::launch(const std::string& target) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_targets.push_back(target);
  return true;
}

std::vector<std::string> RecordingOpener::targets() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A copy, so the caller reads it without the lock.
  return m_targets;
}

}  // namespace platform::desktop
