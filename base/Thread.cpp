#include "base/Thread.h"

#include "base/ComInit.h"

namespace liba {

Thread::~Thread() {
  if (m_has_thread) {
    request_stop();
    join();
  }
}

bool Thread::start() {
  if (m_has_thread) return false;
  m_stop.store(0, std::memory_order_relaxed);
  // pthread rather than std::thread: a refusal comes back as a result instead of an exception.
  if (pthread_create(&m_thread, nullptr, &Thread::procedure, this) != 0) return false;
  m_has_thread = true;
  return true;
}

void Thread::request_stop() { m_stop.store(1, std::memory_order_relaxed); }

void Thread::join() {
  if (!m_has_thread) return;
  pthread_join(m_thread, nullptr);
  m_has_thread = false;
}

void* Thread::procedure(void* self) {
  [[maybe_unused]] const ComInit com;
  static_cast<Thread*>(self)->run();
  return nullptr;
}

}  // namespace liba
