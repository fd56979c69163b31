// Work items run later on the UI thread, one per message: an active object waits in the
// scheduler's list until the scheduler's message for it (WM_USER + 5, carrying the object) comes
// through the UI thread's message loop, which then runs it. On the device the message went to a
// hidden window of the scheduler; here the window system gives the scheduler a function that posts
// to the UI thread, and hands each message back to on_message().
//
// The scheduler and its objects belong to the UI thread. Destroying the scheduler while objects
// still wait is a broken invariant: the fatal report ends the process.
#pragma once

#include <cstdint>
#include <functional>
#include <list>

#include "base/Nocopy.h"

class CActiveScheduler;

class CActive : private liba::Nocopy {
 public:
  // The work, on the UI thread.
  virtual void run() = 0;
  // Whether it waits for its turn.
  bool is_active() const { return m_active; }

 protected:
  CActive() = default;
  // An object that goes away while it waits leaves the list, so its message finds nothing.
  virtual ~CActive();

 private:
  friend class CActiveScheduler;
  bool m_active = false;
  CActiveScheduler* m_scheduler = nullptr;  // while it waits
};

class CActiveScheduler : private liba::Nocopy {
 public:
  static constexpr unsigned run_message = 0x0400 + 5;  // WM_USER + 5

  // Puts (run_message, object) into the UI thread's message queue for the scheduler.
  using Poster = std::function<void(unsigned message, CActive* object)>;

  explicit CActiveScheduler(Poster post);
  virtual ~CActiveScheduler();

  // Puts the object in the waiting list, marks it active and posts its message. An object that
  // waits already is left as it is.
  void add(CActive& object);
  // The scheduler's message handling: run_message runs the object it carries; others do nothing.
  void on_message(unsigned message, CActive* object);
  // When the object waits: clears its flag, takes it out of the list, runs it and answers true.
  // Otherwise false.
  bool run_active_object(CActive* object);

  std::size_t waiting() const { return m_waiting.size(); }

 private:
  friend class CActive;
  void forget(CActive* object);

  Poster m_post;
  std::list<CActive*> m_waiting;
};
