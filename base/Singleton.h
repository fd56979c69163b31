// The base of the classes of which only one object may exist at a time (the icon collection, the
// document): the one object is reachable program-wide, and a second one is a broken invariant.
#pragma once

#include "base/Log.h"

template <class T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // The one object, or nullptr while none exists.
  static T* instance() { return s_instance; }

 protected:
  Singleton() {
    if (s_instance) gluck(L"Singleton::Singleton()", L"Singleton is already instantiated");
    s_instance = static_cast<T*>(this);
  }
  // Cleared here rather than in each derived destructor, so that no class can forget it.
  ~Singleton() {
    if (s_instance == static_cast<T*>(this)) s_instance = nullptr;
  }

 private:
  static inline T* s_instance = nullptr;
};
