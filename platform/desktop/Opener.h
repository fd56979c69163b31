// Opening a web address or a document in the desktop's browser or viewer. The system opener starts
// "xdg-open" with the target as its one argument (posix_spawnp, an argument vector, never a shell)
// and reaps it when it ends; headless runs and tests install a recorder instead.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

class Opener {
 public:
  virtual ~Opener() = default;
  // `target` is UTF-8 and already checked (see open()).
  virtual bool launch(const std::string& target) = 0;
};

// Opens `target` with the opener in use. Refused (false, nothing started) when it is empty, starts
// with '-' (a program would take it for an option) or holds a control character. True when the
// opener was started; whether the desktop then shows anything is not known.
bool open(std::wstring_view target);

Opener& current();
// Installs `o` (nullptr restores the system opener).
void install(Opener* o);

class XdgOpener final : public Opener {
 public:
  bool launch(const std::string& target) override;
};

// Records the targets instead of opening them. Installs itself for its lifetime.
class RecordingOpener final : public Opener {
 public:
  RecordingOpener();
  ~RecordingOpener() override;
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  bool launch(const std::string& target) override;
  std::vector<std::string> targets();

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_targets;
  Opener* m_previous;
};

}  // namespace platform::desktop
