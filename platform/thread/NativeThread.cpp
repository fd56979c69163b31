/*
 * Runs a plain function with one argument on a POSIX thread. start() refuses while a thread is
 * held, and join() waits and clears that mark, after which the object can start another.
 */
#include "platform/thread/NativeThread.h"

#include <pthread.h>

namespace platform {
namespace {

struct Start {
  void (*body)(void*);
  void* arg;
};

void* trampoline(void* p) {
  // Copied and freed before the body runs, so nothing leaks if the body never returns. The new
  // thread owns the block; start() frees it only when creation failed.
  const Start start = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  start.body(start.arg);
  return nullptr;
}

}  // namespace

struct NativeThread::Handle {
  pthread_t thread{};
};

NativeThread::NativeThread() : m_handle(std::make_unique<Handle>()) {}

NativeThread::~NativeThread() = default;

bool NativeThread::start(void (*body)(void*), void* arg) {
  if (m_held) return false;
  auto* start = new Start{body, arg};
  if (pthread_create(&m_handle->thread, nullptr, &trampoline, start) != 0) {
    delete start;
    return false;
  }
  m_held = true;
  return true;
}

void NativeThread::join() {
  if (!m_held) return;
  pthread_join(m_handle->thread, nullptr);
  m_held = false;
}

}  // namespace platform
