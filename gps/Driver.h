// The receiver as the rest of the program sees it: a state, completed fixes waiting in a queue,
// the fix being assembled, and the satellites in view. A reader thread feeds the driver; the UI
// thread polls it. Every operation is safe from any thread and hands out copies.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gps/GPSPoint.h"
#include "gps/Satellite.h"

// The receiver state. It rises from NO_GPS to NO_DATA once and then moves between NO_POSITION and
// POSITION; consumers compare it as a number (above NO_DATA: position sentences are understood).
enum GPSState : std::int32_t {
  NO_GPS = 0,       // nothing checksummed has arrived
  NO_DATA = 1,      // checksummed sentences arrive, but no RMC or GGA has been taken yet
  NO_POSITION = 2,  // the last RMC or GGA taken reported no position
  POSITION = 3,     // the last RMC or GGA taken carried a position
};

namespace gps {

// A completed fix with the state of its own second: POSITION when a sentence of that second
// carried a position, NO_POSITION when the fix is a copy of the last one that had a position,
// queued again because a new second began without one.
struct QueuedFix {
  GPSPoint point;
  GPSState state = NO_GPS;
};

class Driver {
 public:
  virtual ~Driver() = default;

  virtual GPSState state() const = 0;
  virtual std::int32_t queued_fix_count() const = 0;
  // The oldest queued fix, removed from the queue; nothing when the queue is empty.
  virtual std::optional<QueuedFix> pop_fix() = 0;
  // The fix being assembled: the latest position, even before its second has been closed.
  virtual GPSPoint current_fix() const = 0;
  // The satellites of the last complete report; empty until one completes.
  virtual std::vector<Satellite> satellites() const = 0;
};

}  // namespace gps
