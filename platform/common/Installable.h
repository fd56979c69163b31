// A platform service that the program or a test can replace at run time (clipboard, opener): the
// built-in implementation serves until another one is installed, and again after it is removed.
#pragma once

#include <atomic>

namespace platform {

template <class Interface, class BuiltIn>
class Installable {
 public:
  // Safe to call from any thread.
  Interface& current() {
    Interface* p = m_installed.load();
    return p ? *p : built_in();
  }
  // Installs `p` (nullptr restores the built-in one) and returns what was installed before.
  Interface* install(Interface* p) { return m_installed.exchange(p); }

 private:
  static BuiltIn& built_in() {
    static BuiltIn* b = new BuiltIn;  // never destroyed: usable until the very end of the process
    return *b;
  }
  std::atomic<Interface*> m_installed{nullptr};
};

}  // namespace platform
