// The pace of a replayed receiver log: the log cut into lines as they go out, each with the time to
// wait before it is sent, taken from the receiver times of its RMC and GGA sentences.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace nmea_replay {

struct PlannedLine {
  std::string_view octets;  // the line with its line end, unchanged (junk and broken sentences too)
  double wait_s = 0;        // seconds to wait before sending it
};

// Gaps longer than this between two receiver times are joins of recordings, not waits.
inline constexpr double longest_wait_s = 60;

// The receiver time of day, in seconds, of the first RMC or GGA sentence on the line; none when it
// has none or its time field is no time.
std::optional<double> receiver_time(std::string_view line);

// The lines of `log` with their waits at `speed` times the recorded pace; speed 0: no waits. A line
// whose receiver time lies up to a minute after the last one seen waits that long (across midnight
// too); one that goes back in time or jumps further does not wait.
std::vector<PlannedLine> plan(std::string_view log, double speed);

}  // namespace nmea_replay
