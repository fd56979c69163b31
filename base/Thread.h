// Threads of the program: a serial port's reader, the receiver search. A subclass puts its loop into
// run() and polls is_stop_requested(); its owner asks it to stop, wakes it from any blocking call
// of its own (a serial port's wait), and joins it.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/Nocopy.h"
#include "platform/thread/NativeThread.h"

namespace liba {

class Thread : private Nocopy {
 public:
  Thread() = default;
  // A subclass stops and joins in its own destructor, because run() uses the subclass's members.
  // As a last resort this one does the same for a thread still held: it never leaves one running
  // unjoined.
  virtual ~Thread();

  // False, changing nothing, when a thread exists already (running, or ended but not joined).
  // Otherwise clears the stop request and starts run() on a new thread; false when the system
  // refuses one, and the object stays idle.
  [[nodiscard]] bool start();
  // Sets the stop request; nothing else.
  void request_stop();
  bool is_stop_requested() const { return m_stop.load(std::memory_order_relaxed) != 0; }
  // Waits for the thread to end and forgets it; does nothing when there is none.
  void join();
  // Whether a thread is held (running, or ended but not yet joined).
  bool has_thread() const { return m_thread.held(); }

 protected:
  // The thread's body, inside a ComInit.
  virtual void run() = 0;

 private:
  static void procedure(void* self);

  platform::NativeThread m_thread;  // used by the thread that starts and joins
  std::atomic<std::int32_t> m_stop{0};
};

}  // namespace liba
