// The program's lock: re-entrant on the thread that holds it, as the device's critical sections
// were (the receiver driver takes its own lock again from inside its locked operations). Taken
// through the scoped Mutex::Lock. It also meets the standard's Lockable requirements, so
// std::unique_lock and std::condition_variable_any work with it.
//
// Lock order of the program: any lock may be held while logging; the log's lock is always the
// innermost, and nothing takes another lock while holding it.
#pragma once

#include <mutex>

class Mutex {
 public:
  Mutex() = default;
  // Must not be held any more.
  ~Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

  // Locks in its constructor, unlocks in its destructor.
  class Lock {
   public:
    explicit Lock(Mutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~Lock() { m_mutex.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    Mutex& m_mutex;
  };

 private:
  std::recursive_mutex m_mutex;
};
