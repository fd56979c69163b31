// Rules of the slope and lift values.
#include "document/SlopeValues.h"

#include <algorithm>
#include <cmath>

using liba::ComHolder;

namespace {
bool is_fix(GPSState state) { return state == POSITION; }
}  // namespace

// The mean is m_value / m_count, so the sum written by the base class is of use only with its
// count beside it.
bool ValueAverageSlopeAngle::save(const ComHolder& element) const {
  if (!ValueDoubleSlope::save(element)) return false;
  document::statistic_rules::save_count(element, m_count);
  return true;
}

bool ValueAverageSlopeAngle::load(const ComHolder& element) {
  if (!ValueDoubleSlope::load(element)) return false;
  document::statistic_rules::load_count(element, m_count);
  return true;
}

// Adds one fix to the mean: slopes of -0.1 and -0.3 leave a sum of -0.4 and a count of 2, so
// number() gives -0.2.
void ValueAverageSlopeAngle::process_segment_point(const Statistic&, const GPSPoint&, double slope) {
  m_value += slope;
  m_count += 1;
}

bool ValueLongestSlopeDistance::save(const ComHolder& element) const {
  if (!ValueDoubleDistance::save(element)) return false;
  liba::xml_set_attribute(element, L"V", m_run);
  return true;
}

bool ValueLongestSlopeDistance::load(const ComHolder& element) {
  if (!ValueDoubleDistance::load(element)) return false;
  double run = 0;
  // A missing, unreadable or non-finite "V" leaves the run as it was, and the load still succeeds.
  if (liba::xml_get_attribute(element, L"V", run) && std::isfinite(run)) m_run = run;
  return true;
}

// Sloper passes the same fix on to process_segment_point next, so the first step runs from this
// point to itself and the way into the segment is not counted.
void ValueLongestSlopeDistance::start_segment(const Statistic&, const GPSPoint& point, double) {
  m_previous = point;
  m_run = 0;
}

void ValueLongestSlopeDistance::process_segment_point(const Statistic&, const GPSPoint& point, double) {
  m_run += document::statistic_rules::step_distance(point, m_previous);
  m_previous = point;
  // Updating at every fix lets a segment that is still open count. Steps of 30 and 20 give 50, and
  // a later segment of 40 leaves it at 50.
  m_value = std::max(m_value, m_run);
}

// The sum is not reset between segments; start_segment moves m_previous instead, which keeps the
// gap between two segments out.
void ValueTotalSlopeDistance::process_segment_point(const Statistic&, const GPSPoint& point, double) {
  m_value += document::statistic_rules::step_distance(point, m_previous);
  m_previous = point;
}

void document::ValueSteepestAngle::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (!is_fix(state)) return;
  const double s = document::statistic_rules::trip_slope(trip);
  // Both comparisons are strict, so an equal slope does not mark the trip again. For a slope
  // value, -0.2 stays when -0.1 follows and gives way to -0.3.
  const bool steeper = m_lift ? (s > 0 && m_value < s) : (s < 0 && m_value > s);
  if (!steeper) return;
  m_value = s;
  mark(trip, point.date);
}

void document::ValueAverageSegmentDistance::process_point(const Statistic& trip, GPSState, const GPSPoint&) {
  // Both positions are looked up together, so testing one is enough; later points skip the search
  // by key.
  if (m_number_at < 0) {
    m_number_at = static_cast<std::ptrdiff_t>(trip.position_of(m_number_key));
    m_total_at = static_cast<std::ptrdiff_t>(trip.position_of(m_total_key));
  }
  const double n = trip.get_at(static_cast<std::size_t>(m_number_at), -1).number();
  const double d = trip.get_at(static_cast<std::size_t>(m_total_at), -1).number();
  // Recomputed from the running totals at each point: 300 over 3 segments gives 100.
  m_value = n != 0 ? d / n : 0.0;
}
