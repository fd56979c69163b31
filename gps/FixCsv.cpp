// CSV rows of queued fixes: see FixCsv.h.
#include "gps/FixCsv.h"

#include <cstdio>

#include "base/Text.h"
#include "gps/NmeaParsers.h"

namespace gps {

std::string format_fix_csv(const QueuedFix& fix) {
  const GPSPoint& p = fix.point;
  char date[40];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", p.date.get_year(), p.date.get_month(),
                p.date.get_day(), p.date.get_hour(), p.date.get_minute(), p.date.get_second());
  std::string row = date;
  // Dividing by the factor turns a course in radians into degrees, so pi/2 is written as 90.
  for (double v : {p.latitude, p.longitude, p.height, p.speed, p.course / degrees_to_radians}) {
    row += ',';
    row += liba::format_double(v);
  }
  // The state goes last, as its number: a row for a POSITION fix ends in ",3". No line break is
  // added, so the caller must separate rows.
  row += ',' + liba::format_int(p.satellites) + ',' + liba::format_double(p.pdop) + ',' +
         liba::format_int(static_cast<int>(fix.state));
  return row;
}

std::string state_name(GPSState state) {
  switch (state) {
    case NO_GPS: return "NO_GPS";
    case NO_DATA: return "NO_DATA";
    case NO_POSITION: return "NO_POSITION";
    case POSITION: return "POSITION";
  }
  // Reached only by a value outside the four enumerators, which is given as its decimal number, 7
  // as "7".
  return std::to_string(static_cast<int>(state));
}

}  // namespace gps
