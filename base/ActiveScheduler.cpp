/*
 * The waiting list alone decides whether an object may run: a message whose object has left the
 * list, because it ran already or was destroyed, is dropped after a comparison of pointers.
 */
#include "base/ActiveScheduler.h"

#include <algorithm>

#include "base/Log.h"

CActive::~CActive() {
  if (m_scheduler) m_scheduler->forget(this);
}

CActiveScheduler::CActiveScheduler(Poster post) : m_post(std::move(post)) {}

CActiveScheduler::~CActiveScheduler() {
  if (!m_waiting.empty()) gluck(L"", L"Some active objects still live while scheduler is terminating");
}

void CActiveScheduler::add(CActive& object) {
  if (object.m_scheduler) return;
  m_waiting.push_back(&object);
  object.m_active = true;
  object.m_scheduler = this;
  if (m_post) m_post(run_message, &object);
}

void CActiveScheduler::on_message(unsigned message, CActive* object) {
  if (message == run_message) run_active_object(object);
}

bool CActiveScheduler::run_active_object(CActive* object) {
  const auto it = std::find(m_waiting.begin(), m_waiting.end(), object);
  if (it == m_waiting.end()) return false;
  // The object leaves the list and loses both marks before run(), so run() may add it again or
  // destroy it; nothing here touches it afterwards.
  m_waiting.erase(it);
  object->m_active = false;
  object->m_scheduler = nullptr;
  object->run();
  return true;
}

void CActiveScheduler::forget(CActive* object) { m_waiting.remove(object); }
