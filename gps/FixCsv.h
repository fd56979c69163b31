// The CSV form of queued fixes that the decoding tool prints and the tests compare: one row per
// fix, the date and time as the receiver gave them (UTC), numbers in "%f" whatever the locale.
#pragma once

#include <string>

#include "gps/Driver.h"

namespace gps {

inline constexpr const char* fix_csv_header =
    "date_time,latitude,longitude,height,speed_mps,course_deg,satellites,dop,state";

// One row without its line end: "2014-12-31 03:07:19,-37.784788,...,3".
std::string format_fix_csv(const QueuedFix& fix);

// "NO_GPS", "NO_DATA", "NO_POSITION", "POSITION"; the number itself for any other value.
std::string state_name(GPSState state);

}  // namespace gps
