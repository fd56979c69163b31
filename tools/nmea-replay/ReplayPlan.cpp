// The pace of a replayed receiver log: see ReplayPlan.h.
#include "tools/nmea-replay/ReplayPlan.h"

#include "gps/NmeaFields.h"

namespace nmea_replay {

namespace {

constexpr double seconds_per_day = 86400;

}  // namespace

std::optional<double> receiver_time(std::string_view line) {
  for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
    const std::string_view s = line.substr(at);
    // The sender's two letters are not checked, so $GPRMC and $GNRMC both count. Fourteen
    // characters cover the seven up to the time, its six digits and one more, which keeps the
    // substr calls in range.
    if (s.size() < 14 || (s.substr(3, 4) != "RMC," && s.substr(3, 4) != "GGA,")) continue;
    const std::string_view field = s.substr(7, s.find(',', 7) - 7);
    double seconds = 0;
    int hh = 0;
    int mm = 0;
    if (field.size() < 6 || !gps::nmea_parse_int(field.substr(0, 2), hh) ||
        !gps::nmea_parse_int(field.substr(2, 2), mm) || !gps::nmea_parse_double(field.substr(4), seconds)) {
      continue;
    }
    if (hh > 23 || mm > 59 || seconds >= 61) continue;  // 60 is a leap second
    // A field of 083015.50 gives 28800 + 1800 + 15.5 = 30615.5.
    return hh * 3600.0 + mm * 60.0 + seconds;
  }
  return std::nullopt;
}

std::vector<PlannedLine> plan(std::string_view log, double speed) {
  std::vector<PlannedLine> lines;
  std::optional<double> last;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find_first_of("\r\n", at);
    // A run of line ends, blank lines included, stays with the line before it, so the pieces
    // joined give the log again. They are views into `log`, which must outlive them.
    end = end == std::string_view::npos ? log.size() : log.find_first_not_of("\r\n", end);
    if (end == std::string_view::npos) end = log.size();
    PlannedLine line{log.substr(at, end - at)};
    if (const std::optional<double> t = receiver_time(line.octets)) {
      if (last && speed > 0) {
        double gap = *t - *last;
        // From 23:59:59 to 00:00:00 the gap is -86399, below -86340, and becomes 1.
        if (gap < -(seconds_per_day - longest_wait_s)) gap += seconds_per_day;  // past midnight
        if (gap > 0 && gap <= longest_wait_s) line.wait_s = gap / speed;
      }
      // Also after a jump that got no wait, so pacing goes on from the new time.
      last = t;
    }
    lines.push_back(line);
    at = end;
  }
  return lines;
}

}  // namespace nmea_replay
