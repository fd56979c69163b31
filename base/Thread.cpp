/*
 * Runs a subclass's loop on one native thread at a time; an ended thread must be joined before
 * start() works again.
 */
#include "base/Thread.h"

#include "base/ComInit.h"

namespace liba {

Thread::~Thread() {
  if (m_thread.held()) {
    request_stop();
    join();
  }
}

bool Thread::start() {
  if (m_thread.held()) return false;
  // Cleared before the launch, or the new loop could see an old request.
  m_stop.store(0, std::memory_order_relaxed);
  return m_thread.start(&Thread::procedure, this);
}

void Thread::request_stop() { m_stop.store(1, std::memory_order_relaxed); }

void Thread::join() { m_thread.join(); }

void Thread::procedure(void* self) {
  [[maybe_unused]] const ComInit com;
  static_cast<Thread*>(self)->run();
}

}  // namespace liba
