// Everything that shows live GPS data (map layers, speedometer, sky view, state widgets, profiles)
// is a gps::Listener: it registers itself when it is built and unregisters when it is destroyed,
// and the main form tells all registered listeners of every processed fix and of every change of
// the receiver. There is one registry for the whole program.
//
// The registry has no lock: listeners are built, destroyed and notified on the UI thread only. A
// listener destroyed during a notification (a widget whose form closes in its handler) is skipped
// from then on and never touched again; a listener built during a notification is first told of
// the next one.
#pragma once

#include "base/DateTime.h"
#include "gps/Driver.h"
#include "gps/GPSPoint.h"

namespace gps {

class Listener {
 public:
  // `driver` delivered the fix; `fix` is the processed point, already filtered; `time` is the
  // device's local time at the moment of the notification.
  virtual void on_position(Driver* driver, const GPSPoint& fix, const liba::DateTime& time);
  // `driver` is the current receiver, or null when there is none.
  virtual void on_state_changed(Driver* driver);
  virtual ~Listener();

  // Tell every registered listener, in registration order.
  static void notify_position(Driver* driver, const GPSPoint& fix, const liba::DateTime& time);
  static void notify_state_changed(Driver* driver);

 protected:
  Listener();
  Listener(const Listener&);
  Listener& operator=(const Listener&) { return *this; }
};

}  // namespace gps
