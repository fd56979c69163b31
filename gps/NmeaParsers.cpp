// RMC, GGA and GSV decoders: see NmeaParsers.h.
#include "gps/NmeaParsers.h"

namespace gps {

bool CSRMC::parse(std::string_view body) {
  NmeaFields fields(body);
  std::optional<NmeaTime> t;
  std::optional<char> status;
  std::optional<NmeaPosition> p;
  std::optional<double> knots;
  std::optional<double> degrees;
  std::optional<NmeaDate> d;
  // Each reader takes the next field, so the calls must stay in sentence order. They fill locals
  // because a later field can still fail, and the members may change only together.
  if (!nmea_field_id(fields, "RMC") || !nmea_field_time(fields, t) || !nmea_field_char(fields, status) ||
      !nmea_field_position(fields, p) || !nmea_field_double(fields, knots) ||
      !nmea_field_double(fields, degrees) || !nmea_field_date(fields, d))
    return false;
  time = t;
  date = d;
  // An empty status compares unequal to 'A', so it counts as not valid.
  valid = status == 'A';
  position = p;
  // An empty speed or course is stored as 0 and cannot be told from a measured 0. A speed of 10
  // knots gives about 5.14 m/s.
  speed = knots.value_or(0) * knots_to_mps;
  course = degrees.value_or(0) * degrees_to_radians;
  return true;
}

bool CSGGA::parse(std::string_view body) {
  NmeaFields fields(body);
  std::optional<NmeaTime> t;
  std::optional<NmeaPosition> p;
  std::optional<int> q;
  std::optional<int> used;
  std::optional<double> dilution;
  std::optional<double> height;
  if (!nmea_field_id(fields, "GGA") || !nmea_field_time(fields, t) || !nmea_field_position(fields, p) ||
      !nmea_field_int(fields, q, 0, 9) || !nmea_field_int(fields, used, 0, 999) ||
      !nmea_field_double(fields, dilution) || !nmea_field_double(fields, height))
    return false;
  time = t;
  position = p;
  // An empty quality becomes 0, which has_fix() takes as no fix even when a position was read.
  quality = q.value_or(0);
  satellites = used.value_or(0);
  hdop = dilution.value_or(0);
  altitude = height.value_or(0);
  return true;
}

namespace {

// The NMEA 4.10 signal id: one hexadecimal digit.
bool read_signal_id(NmeaFields& fields, int& out) {
  const std::optional<std::string_view> f = fields.next();
  if (!f || f->size() != 1) return false;
  const char c = (*f)[0];
  if (c >= '0' && c <= '9') out = c - '0';
  else if (c >= 'A' && c <= 'F') out = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') out = c - 'a' + 10;
  else return false;
  return true;
}

bool read_satellite(NmeaFields& fields, Satellite& s) {
  std::optional<int> prn, elevation, azimuth, snr;
  if (!nmea_field_int(fields, prn, 0, 999) || !nmea_field_int(fields, elevation, 0, 90) ||
      !nmea_field_int(fields, azimuth, 0, 360) || !nmea_field_int(fields, snr, 0, 99))
    return false;
  // An empty prn becomes 0, which parse() skips, so blank padding groups add no satellite.
  s.prn = prn.value_or(0);
  s.elevation = elevation.value_or(0);
  s.azimuth = azimuth.value_or(0) % 360;  // some receivers write due north as 360
  s.snr = snr.value_or(0);
  return true;
}

}  // namespace

// Finds the cycle of this talker and signal or creates it; null when max_cycles exist already. The
// pointer holds only until the next insertion into m_cycles.
CSGSV::Cycle* CSGSV::find_cycle(std::string_view talker, int signal) {
  for (Cycle& c : m_cycles)
    if (c.talker == talker && c.signal == signal) return &c;
  if (m_cycles.size() >= max_cycles) return nullptr;
  // Cycles of one talker stay together, so the published list is grouped by constellation.
  auto at = m_cycles.end();
  // Ends one past the talker's last cycle: with GP, GL stored, a second GP signal goes in at index
  // 1. A new talker goes to the end.
  for (auto it = m_cycles.begin(); it != m_cycles.end(); ++it)
    if (it->talker == talker) at = it + 1;
  Cycle& c = *m_cycles.insert(at, Cycle{});
  c.talker = std::string(talker);
  c.signal = signal;
  return &c;
}

bool CSGSV::parse(std::string_view body) {
  // The shortest body with all three counts, such as $GPGSV,1,1,0, has 12 characters.
  if (body.size() <= 11) return false;
  NmeaFields fields(body);
  std::string_view talker;
  std::optional<int> messages, number, in_view;
  if (!nmea_field_id(fields, "GSV", &talker) || !nmea_field_int(fields, messages, 1, 99) ||
      !nmea_field_int(fields, number, 1, 99) || !nmea_field_int(fields, in_view, 0, 999))
    return false;
  if (!messages || !number || !in_view || *number > *messages) return false;

  // Whole groups of four, optionally followed by the signal id.
  const std::size_t rest = fields.remaining();
  // Nine fields left are two groups and a signal id; a remainder of 2 or 3 means a broken group.
  if (rest % 4 > 1) return false;
  // Collected apart from the cycle, so a malformed later group leaves the cycle untouched.
  std::vector<Satellite> found;
  for (std::size_t g = 0; g < rest / 4; ++g) {
    Satellite s;
    if (!read_satellite(fields, s)) return false;
    if (s.prn != 0) found.push_back(s);
  }
  int signal = -1;
  if (rest % 4 == 1 && !read_signal_id(fields, signal)) return false;

  Cycle* cycle = find_cycle(talker, signal);
  if (!cycle) return false;
  // A first message restarts the cycle even when the previous one was unfinished.
  if (*number == 1) {
    cycle->working.clear();
    cycle->expected = 1;
  }
  if (*number != cycle->expected) {
    // A message was lost: wait for the next cycle instead of publishing a partial one.
    cycle->working.clear();
    // Numbers start at 1, so 0 matches none: if 3 arrives when 2 was expected, everything up to
    // the next message 1 is refused.
    cycle->expected = 0;
    return false;
  }
  if (*in_view == 0) cycle->working.clear();
  for (const Satellite& s : found) {
    if (cycle->working.size() >= max_satellites_per_cycle) break;
    cycle->working.push_back(s);
  }

  if (*number != *messages) {
    cycle->expected = *number + 1;
    return false;
  }
  cycle->published = std::move(cycle->working);
  // A moved-from vector has no specified content, so it is emptied explicitly.
  cycle->working.clear();
  cycle->expected = 1;
  publish();
  return true;
}

// Rebuilds the list from the last complete cycle of every entry, so one finishing cycle does not
// remove the others' satellites. The talker is part of the key because two talkers may use the
// same prn.
void CSGSV::publish() {
  m_published.clear();
  std::vector<const std::string*> talkers;  // talker of each published entry
  for (const Cycle& c : m_cycles) {
    for (const Satellite& s : c.published) {
      std::size_t i = 0;
      while (i < m_published.size() && !(m_published[i].prn == s.prn && *talkers[i] == c.talker)) ++i;
      if (i == m_published.size()) {
        m_published.push_back(s);
        talkers.push_back(&c.talker);
      } else if (s.snr > m_published[i].snr) {
        // Replaced in place, which keeps the order and the match with talkers. An snr of 42
        // replaces 30; on a tie the earlier entry stays.
        m_published[i] = s;
      }
    }
  }
}

}  // namespace gps
