// Turns checksummed NMEA sentences into the receiver's state, the fix being assembled, the queue
// of completed fixes and the satellites in view. No I/O and no lock: the driver owns one and
// calls it under its lock.
//
// Sentences are dispatched by their three-letter tag through a table; a known tag whose sentence
// the program does not use still has its row (and like any checksummed sentence, it shows that a
// receiver talks). Each decoder changes state only when its sentence parsed, and returns what it
// changed.
//
// A fix is assembled from the RMC and GGA sentences of one receiver second and queued when the
// first RMC or GGA of the next second arrives, so a receiver sending several fixes a second gives
// one fix a second (the last of that second); at the end of a log file the last second is queued by
// end_of_input. Only RMC gives the calendar date, so no fix is queued
// before an RMC with a position has arrived. While the receiver reports no position, each new
// second queues one copy of the last fix that had one, marked NO_POSITION.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "gps/Driver.h"
#include "gps/NmeaParsers.h"

namespace gps {

class NmeaDecoder {
 public:
  // What a sentence changed.
  enum Change : unsigned {
    changed_state = 1,
    changed_fix = 2,         // the fix being assembled
    queued_fix = 4,          // a completed fix was queued
    changed_satellites = 8,
  };

  // Bound of the queue, which the UI thread drains ten times a second: an hour of fixes at one a
  // second. When nobody drains it, the oldest fixes give way.
  static constexpr std::size_t max_queued_fixes = 3600;

  // `body` runs from the sentence's '$' up to its '*'; the checksum has been checked.
  unsigned decode(std::string_view body);

  // The input has ended (a log file or standard input, never a live port): the second being
  // assembled is queued as the next second's first sentence would queue it, since none will come.
  unsigned end_of_input();

  // The receiver is gone: the state becomes NO_GPS until sentences arrive again.
  void receiver_lost() { m_state = NO_GPS; }

  GPSState state() const { return m_state; }
  const GPSPoint& current_fix() const { return m_current; }
  const std::vector<Satellite>& satellites() const { return m_satellites; }
  std::deque<QueuedFix>& queue() { return m_queue; }
  const std::deque<QueuedFix>& queue() const { return m_queue; }

 private:
  // A parser refuses a sentence with fewer fields than it reads, so the row needs no field count.
  struct Kind {
    std::string_view tag;
    unsigned (NmeaDecoder::*decode)(std::string_view body);
  };
  static const Kind kinds[];

  unsigned decode_rmc(std::string_view body);
  unsigned decode_gga(std::string_view body);
  unsigned decode_gsv(std::string_view body);
  // Queues the fix of the previous second when `t` begins a new one.
  unsigned close_second(const NmeaTime& t);
  // Queues the fix of the second being assembled, once a date is known.
  unsigned queue_second();
  unsigned set_state(GPSState s);

  CSRMC m_rmc;
  CSGGA m_gga;
  CSGSV m_gsv;
  GPSState m_state = NO_GPS;
  GPSPoint m_current;
  std::optional<NmeaTime> m_second;  // receiver second of the last RMC or GGA with a time
  bool m_fresh = false;              // a sentence of that second carried a position
  std::deque<QueuedFix> m_queue;
  std::vector<Satellite> m_satellites;
};

}  // namespace gps
