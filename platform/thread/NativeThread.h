// One system thread, started and joined by its owner. A refusal to start comes back as a result,
// not as an exception, which std::thread would throw.
#pragma once

#include <memory>

namespace platform {

class NativeThread {
 public:
  NativeThread();
  // Must be joined before (a thread left running would outlive what it uses).
  ~NativeThread();
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;

  // Runs body(arg) on a new thread; false, and nothing started, when the system refuses or a thread
  // is held already.
  [[nodiscard]] bool start(void (*body)(void*), void* arg);
  // Waits for the thread to end and forgets it; nothing when there is none.
  void join();
  // A thread is held: running, or ended but not joined.
  bool held() const { return m_held; }

 private:
  struct Handle;
  std::unique_ptr<Handle> m_handle;
  bool m_held = false;
};

}  // namespace platform
