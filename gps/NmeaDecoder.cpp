// From sentences to state, fixes and satellites: see NmeaDecoder.h.
#include "gps/NmeaDecoder.h"

#include <algorithm>

namespace gps {

// Known tags. The rows without a decoder are sentences receivers commonly send that the program
// has no use for.
const NmeaDecoder::Kind NmeaDecoder::kinds[] = {
    {"RMC", &NmeaDecoder::decode_rmc},
    {"GGA", &NmeaDecoder::decode_gga},
    {"GSV", &NmeaDecoder::decode_gsv},
    {"GSA", nullptr},
    {"VTG", nullptr},
    {"GLL", nullptr},
    {"GNS", nullptr},
    {"ZDA", nullptr},
    {"GST", nullptr},
    {"GBS", nullptr},
    {"TXT", nullptr},
    {"RMB", nullptr},
};

unsigned NmeaDecoder::decode(std::string_view body) {
  // Any checksummed sentence shows that a receiver talks.
  unsigned changes = m_state < NO_DATA ? set_state(NO_DATA) : 0;

  const std::size_t id_end = std::min(body.find(','), body.size());
  if (id_end != 6) return changes;  // not "$ttXXX": proprietary or broken
  const std::string_view tag = body.substr(3, 3);
  for (const Kind& kind : kinds) {
    if (tag != kind.tag) continue;
    if (kind.decode) changes |= (this->*kind.decode)(body);
    break;
  }
  return changes;
}

unsigned NmeaDecoder::set_state(GPSState s) {
  if (s == m_state) return 0;
  m_state = s;
  return changed_state;
}

unsigned NmeaDecoder::queue_second() {
  // The year 1601 is that of an unset date: no RMC with a position has come yet.
  if (m_current.date.get_year() == 1601) return 0;
  if (m_queue.size() >= max_queued_fixes) m_queue.pop_front();
  m_queue.push_back(QueuedFix{m_current, m_fresh ? POSITION : NO_POSITION});
  return queued_fix;
}

unsigned NmeaDecoder::close_second(const NmeaTime& t) {
  if (m_second == t) return 0;
  // No second open: none since the start or since the end of the input, which queued the last.
  const unsigned changes = m_second ? queue_second() : 0;
  m_second = t;
  m_fresh = false;
  return changes;
}

unsigned NmeaDecoder::end_of_input() {
  if (!m_second) return 0;
  const unsigned changes = queue_second();
  m_second.reset();
  m_fresh = false;
  return changes;
}

unsigned NmeaDecoder::decode_rmc(std::string_view body) {
  if (!m_rmc.parse(body)) return 0;
  unsigned changes = m_rmc.time ? close_second(*m_rmc.time) : 0;
  if (!m_rmc.has_fix()) return changes | set_state(NO_POSITION);

  liba::DateTime date;
  if (!date.set_date(m_rmc.date->year, m_rmc.date->month, m_rmc.date->day) ||
      !date.set_time(m_rmc.time->hour, m_rmc.time->minute, m_rmc.time->second))
    return changes | set_state(NO_POSITION);
  m_current.date = date;
  m_current.latitude = m_rmc.position->latitude;
  m_current.longitude = m_rmc.position->longitude;
  m_current.speed = m_rmc.speed;
  m_current.course = m_rmc.course;
  m_fresh = true;
  return changes | changed_fix | set_state(POSITION);
}

unsigned NmeaDecoder::decode_gga(std::string_view body) {
  if (!m_gga.parse(body)) return 0;
  unsigned changes = m_gga.time ? close_second(*m_gga.time) : 0;
  if (!m_gga.has_fix()) return changes | set_state(NO_POSITION);

  // The calendar date stays; only the time of day comes from this sentence.
  if (!m_current.date.set_time(m_gga.time->hour, m_gga.time->minute, m_gga.time->second))
    return changes | set_state(NO_POSITION);
  m_current.satellites = m_gga.satellites;
  m_current.height = m_gga.altitude;
  m_current.latitude = m_gga.position->latitude;
  m_current.longitude = m_gga.position->longitude;
  m_current.pdop = m_gga.hdop;
  m_fresh = true;
  return changes | changed_fix | set_state(POSITION);
}

unsigned NmeaDecoder::decode_gsv(std::string_view body) {
  if (!m_gsv.parse(body)) return 0;
  m_satellites = m_gsv.published();
  return changed_satellites;
}

}  // namespace gps
