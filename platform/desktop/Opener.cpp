#include "platform/desktop/Opener.h"

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "platform/common/Installable.h"
#include "platform/text/Text.h"

extern char** environ;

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
  char program[] = "xdg-open";
  std::string argument = target;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // Nobody waits for the viewer, but its exit must be collected, or it stays behind as a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

RecordingOpener::RecordingOpener() : m_previous(g_opener.install(this)) {}

RecordingOpener::~RecordingOpener() { g_opener.install(m_previous); }

bool RecordingOpener::launch(const std::string& target) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_targets.push_back(target);
  return true;
}

std::vector<std::string> RecordingOpener::targets() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_targets;
}

}  // namespace platform::desktop
