// Rules of the plain values and the value-set factory.
#include "document/StatisticValues.h"

#include <cmath>
#include <cstring>

#include "document/SlopeValues.h"
#include "gps/FixFilter.h"

using liba::ComHolder;

namespace document::statistic_rules {

namespace {

// Several values take the step from the same previous point at each fix: the last step's distance
// is kept and given again for the same two positions (compared bit for bit, the inputs of
// GPSPoint::distance), so it is worked out once per fix.
struct StepMemo {
  double from[3] = {};
  double to[3] = {};
  double distance = 0;
  // Guards a fresh memo: its zeroed positions would otherwise match a point at latitude, longitude
  // and height 0, and the default to_at would be taken for that point's projection.
  bool valid = false;
  gps::Cartesian to_at;  // the projection of `to`, the next step's start
};

// Bits rather than values are compared, so a NaN coordinate matches its own copy and is not worked
// out again, while 0.0 and -0.0 count as different, which costs only a repeated calculation.
bool same_bits(const double (&kept)[3], const GPSPoint& p) {
  const double now[3] = {p.latitude, p.longitude, p.height};
  return std::memcmp(kept, now, sizeof now) == 0;
}

}  // namespace

// A previous point with the default date means that there is no earlier fix, so the step is 0.
double step_distance(const GPSPoint& point, const GPSPoint& previous) {
  if (previous.date == liba::DateTime()) return 0;
  // One memo per thread needs no lock. Values and trips on that thread share it without mixing
  // results, because the match rests on the positions alone.
  thread_local StepMemo memo;
  // For fixes A, B, C: the first value to ask for A to B works it out, and the last lap's value
  // then finds it kept. At B to C the start no longer matches, but B is the kept end, so only C is
  // projected.
  if (!memo.valid || !same_bits(memo.from, previous) || !same_bits(memo.to, point)) {
    // The last step's end is mostly this one's start: its projection is taken again.
    const gps::Cartesian from = memo.valid && same_bits(memo.to, previous) ? memo.to_at : gps::cartesian(previous);
    const gps::Cartesian to = gps::cartesian(point);
    memo = StepMemo{{previous.latitude, previous.longitude, previous.height},
                    {point.latitude, point.longitude, point.height},
                    gps::chord(to, from),
                    true,
                    to};
  }
  const double d = memo.distance;
  // A step that cannot be measured counts as 0, because one NaN added to a running total would
  // stay in it for good.
  return std::isfinite(d) ? d : 0;
}

double trip_slope(const Statistic& trip) { return trip.slope(); }

}  // namespace document::statistic_rules

namespace {

bool is_fix(GPSState state) { return state == POSITION; }

// A fix whose speed counts as moving.
bool is_moving(const Statistic& trip, GPSState state, const GPSPoint& point) {
  // The limit itself counts as moving. With a minimum speed of 0, which is also what an unusable
  // setting becomes, a fix at speed 0 is moving too.
  return is_fix(state) && std::isfinite(point.speed) && point.speed >= trip.min_speed();
}

}  // namespace

// Base value.

void Statistic::Value::process_point(const Statistic&, GPSState, const GPSPoint&) {}

bool Statistic::Value::save(const ComHolder& element) const {
  if (!element.is_element()) return false;
  liba::xml_set_attribute(element, L"Name", m_key);
  liba::xml_set_attribute(element, L"Date", m_time);
  return true;
}

bool Statistic::Value::load(const ComHolder& element) {
  if (!element.is_element()) return false;
  liba::DateTime time;
  // The default time stands for "not marked yet" in the start time, top speed and altitude rules.
  // A file entry with a Value but no readable Date is therefore overwritten by the next usable
  // fix, even by a slower speed.
  if (liba::xml_get_attribute(element, L"Date", time)) m_time = time;
  return true;
}

// Double values.

bool ValueDouble::save(const ComHolder& element) const {
  if (!Statistic::Value::save(element)) return false;
  liba::xml_set_attribute(element, L"Value", m_value);
  liba::xml_set_attribute(element, L"Index", static_cast<int>(m_index));
  return true;
}

bool ValueDouble::load(const ComHolder& element) {
  if (!Statistic::Value::load(element)) return false;
  double value = 0;
  if (liba::xml_get_attribute(element, L"Value", value) && std::isfinite(value)) m_value = value;
  int index = 0;
  // An index of -1 is accepted, as the base value reports it for no point; anything lower leaves
  // the field as it was.
  if (liba::xml_get_attribute(element, L"Index", index) && index >= -1) m_index = index;
  return true;
}

void ValueDouble::mark(const Statistic& trip, const liba::DateTime& time) {
  m_time = time;
  // The track stores a point before the values take it. The number kept is the record count, not
  // the newest record's index: with newest record 730, Index becomes 731.
  m_index = trip.record_count();
}

namespace document::statistic_rules {

void save_count(const ComHolder& element, std::int32_t count) {
  liba::xml_set_attribute(element, L"Count", static_cast<int>(count));
}

void load_count(const ComHolder& element, std::int32_t& count) {
  int n = 0;
  if (liba::xml_get_attribute(element, L"Count", n) && n >= 0) count = n;
}

}  // namespace document::statistic_rules

void ValueCalories::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  // Sums the weight once per moving fix: weight 80 over three such fixes adds 240. The factor
  // given by the factory is not applied here, and a changed weight affects later fixes only.
  if (is_moving(trip, state, point)) m_value += trip.weight();
}

void ValueStartTime::process_point(const Statistic& trip, GPSState state, const GPSPoint&) {
  // Only the first fix marks the start; a Date loaded from the file also blocks it, so a continued
  // trip keeps its original start.
  if (!is_fix(state) || m_time != liba::DateTime()) return;
  m_value = 0;
  mark(trip, trip.now());
}

void ValueStopTime::process_point(const Statistic& trip, GPSState state, const GPSPoint&) {
  if (!is_fix(state)) return;
  m_value = 0;
  mark(trip, trip.now());
}

// Counts fed points, with or without a fix, and looks at no dates, so the number equals seconds
// only when points come once a second.
void ValueTotalTime::process_point(const Statistic&, GPSState, const GPSPoint&) { m_value += 1; }

void ValueMovingTime::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (is_moving(trip, state, point)) m_value += 1;
}

void ValueTopSpeed::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (!is_fix(state) || !std::isfinite(point.speed)) return;
  // The first usable speed is taken outright, later ones only when strictly greater: speeds 5, 7,
  // 7 leave the mark at the first 7.
  if (m_time == liba::DateTime() || m_value < point.speed) {
    m_value = point.speed;
    mark(trip, point.date);
  }
}

void ValueTotalDistance::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (!is_fix(state)) return;
  if (m_previous.date != liba::DateTime()) {
    m_value += document::statistic_rules::step_distance(point, m_previous);
    mark(trip, point.date);
  }
  // Only fixes get this far, so after a gap in reception the next step runs straight from the last
  // fix to the new one. The first fix adds no distance; it only becomes the start of a step.
  m_previous = point;
}

void ValueAverageSpeed::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (!is_moving(trip, state, point)) return;
  // Holds the sum of speeds, not their average: speeds 4 and 6 give Value 10 and Count 2. Both are
  // saved, since neither can be continued without the other.
  m_value += point.speed;
  m_count += 1;
}

bool ValueAverageSpeed::save(const ComHolder& element) const {
  if (!ValueDoubleSpeed::save(element)) return false;
  document::statistic_rules::save_count(element, m_count);
  return true;
}

bool ValueAverageSpeed::load(const ComHolder& element) {
  if (!ValueDoubleSpeed::load(element)) return false;
  document::statistic_rules::load_count(element, m_count);
  return true;
}

void ValueMinAltitude::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (!is_fix(state) || !std::isfinite(point.height)) return;
  if (point.height < m_value || m_time == liba::DateTime()) {
    m_value = point.height;
    mark(trip, point.date);
  }
}

void ValueMaxAltitude::process_point(const Statistic& trip, GPSState state, const GPSPoint& point) {
  if (!is_fix(state) || !std::isfinite(point.height)) return;
  // The unset time lets the first height in whatever m_value holds, so a trip wholly below zero
  // works: heights -20, then -25 keep -20.
  if (point.height > m_value || m_time == liba::DateTime()) {
    m_value = point.height;
    mark(trip, point.date);
  }
}

void ValueSlope::process_point(const Statistic& trip, GPSState, const GPSPoint& point) {
  // The factory gives the key to this class only. The whole trip's value has taken this point
  // already; when it had been fed exactly what this one had, both windows hold the same points.
  if (m_whole_at < 0) m_whole_at = static_cast<std::ptrdiff_t>(trip.position_of(L"ValueSlope"));
  const auto& whole = static_cast<const ValueSlope&>(trip.get_at(static_cast<std::size_t>(m_whole_at), -1));
  // The whole trip is fed first, so a count one ahead means equal histories. A lap added after 100
  // points sees 101 against 0 and fills its own window; once that holds points, the lap never goes
  // back to copying.
  if (&whole != this && whole.m_fed == m_fed + 1 && m_window.empty()) {
    m_value = whole.m_value;
  } else {
    const double slope = m_window.push(point, window_points);
    m_value = std::isfinite(slope) ? slope : 0.0;
  }
  // Must advance on both paths, or the comparison with the whole trip's count would fail at the
  // next point.
  ++m_fed;
  mark(trip, trip.now());
}

// The factory.

Statistic::ValueSet Statistic::make_value_set(Statistic& statistic, const ComHolder& element) {
  ValueSet set;
  set.reserve(34);
  auto add = [&set](auto value) { set.push_back(std::move(value)); };
  // Every set needs this same order: feeding pairs values of two sets by position, and the key
  // index is shared. Saved files are matched by name, so a changed key loses its stored number.
  add(std::make_unique<ValueStartTime>(L"ValueStartTime"));
  add(std::make_unique<ValueStopTime>(L"ValueStopTime"));
  add(std::make_unique<ValueTotalTime>(L"ValueTotalTime"));
  add(std::make_unique<ValueMovingTime>(L"ValueMovingTime"));
  add(std::make_unique<ValueTopSpeed>(L"ValueTopSpeed"));
  add(std::make_unique<ValueTotalDistance>(L"ValueTotalDistance"));
  add(std::make_unique<ValueAverageSpeed>(L"ValueAverageSpeed"));
  add(std::make_unique<ValueMinAltitude>(L"ValueMinAltitude"));
  add(std::make_unique<ValueMaxAltitude>(L"ValueMaxAltitude"));
  // Stands before the slope and lift values, so that the slope they read already includes the
  // point being fed.
  add(std::make_unique<ValueSlope>(L"ValueSlope"));
  add(std::make_unique<ValueAverageSlopeSpeed>(L"ValueAverageSlopeSpeed"));
  add(std::make_unique<ValueAverageLiftSpeed>(L"ValueAverageLiftSpeed"));
  add(std::make_unique<ValueMaxSlopeSpeed>(L"ValueMaxSlopeSpeed"));
  add(std::make_unique<ValueMaxLiftSpeed>(L"ValueMaxLiftSpeed"));
  add(std::make_unique<ValueMaxSlopeAngle>(L"ValueMaxSlopeAngle"));
  add(std::make_unique<ValueMaxLiftAngle>(L"ValueMaxLiftAngle"));
  add(std::make_unique<ValueNumberOfSlopes>(L"ValueNumberOfSlopes", false));
  add(std::make_unique<ValueNumberOfSlopes>(L"ValueNumberOfLifts", true));
  add(std::make_unique<ValueAverageSlopeAngle>(L"ValueAverageSlopeAngle", false));
  add(std::make_unique<ValueAverageSlopeAngle>(L"ValueAverageLiftAngle", true));
  add(std::make_unique<ValueLongestSlopeDistance>(L"ValueLongestSlopeDistance", false));
  add(std::make_unique<ValueLongestSlopeDistance>(L"ValueLongestLiftDistance", true));
  add(std::make_unique<ValueTotalSlopeDistance>(L"ValueTotalSlopeDistance", false));
  add(std::make_unique<ValueTotalSlopeDistance>(L"ValueTotalLiftDistance", true));
  add(std::make_unique<ValueAverageSlopeDistance>(L"ValueAverageSlopeDistance"));
  add(std::make_unique<ValueAverageLiftDistance>(L"ValueAverageLiftDistance"));
  add(std::make_unique<ValueSlopeTime>(L"ValueSlopeTime"));
  add(std::make_unique<ValueLiftTime>(L"ValueLiftTime"));
  add(std::make_unique<ValueCalories>(L"ValueCaloriesBicycling", 8.0));
  add(std::make_unique<ValueCalories>(L"ValueCaloriesSkiing", 8.0));
  add(std::make_unique<ValueCalories>(L"ValueCaloriesMountainSkiing", 6.0));
  add(std::make_unique<ValueCalories>(L"ValueCaloriesRollerSkating", 7.0));
  add(std::make_unique<ValueCalories>(L"ValueCaloriesRunning", 8.0));
  add(std::make_unique<ValueCalories>(L"ValueCaloriesSnowboarding", 6.0));

  // Has to precede the loading loop, which finds values through the index. The set is passed
  // directly because it is not yet among the trip's sets.
  if (statistic.m_key_index.empty()) statistic.build_key_index(set);
  // Only elements are values: comments and other nodes of a hand-edited file are passed over. Keys
  // are unique in a set; a name that no value bears is ignored.
  for (const ComHolder& child : liba::xml_children(element)) {
    std::wstring name;
    if (!child.is_element() || !liba::xml_get_attribute(child, L"Name", name)) continue;
    // If a name occurs twice in a lap, the later element overwrites what it can supply.
    if (const std::optional<std::size_t> position = statistic.find_in(set, name)) set[*position]->load(child);
  }
  return set;
}
