// The split of a trip into downhill slopes and lift rides, on the trip's "ValueSlope".
//
// Two families of values:
//   - sign-conditioned values apply a plain value's rule only while the slope is below 0 (slope)
//     or above 0 (lift);
//   - segment values (on Sloper) act only inside segments: a slope segment while the slope is below
//     minus the minimum angle, a lift segment while it is above it. A segment opens at the first
//     fix beyond the threshold and closes at the first fix that is not; points without a fix leave
//     it open.
// Every value here reads the other values of the whole trip (set 0), which the factory order feeds
// before it.
#pragma once

#include <algorithm>

#include "document/StatisticValues.h"

// Segment detection over a value class B (ValueDouble, ValueDoubleSlope or ValueDoubleDistance).
template <class B>
class Sloper : public B {
 public:
  Sloper(std::wstring key, bool lift) : B(std::move(key)), m_lift(lift) {}

  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override {
    if (state != POSITION) return;
    const double slope = document::statistic_rules::trip_slope(trip);
    const double m = trip.min_angle();
    const bool was_inside = m_lift ? m_previous_slope > m : m_previous_slope < -m;
    const bool is_inside = m_lift ? slope > m : slope < -m;
    if (!was_inside && is_inside) start_segment(trip, point, slope);
    if (is_inside) process_segment_point(trip, point, slope);
    if (m_previous_slope != 0 && !is_inside) process_outside_point(trip, point, slope);
    m_previous_slope = slope;
  }

  bool is_lift() const { return m_lift; }

 protected:
  virtual void start_segment(const Statistic&, const GPSPoint&, double /*slope*/) {}
  virtual void process_segment_point(const Statistic&, const GPSPoint&, double /*slope*/) {}
  virtual void process_outside_point(const Statistic&, const GPSPoint&, double /*slope*/) {}

 private:
  double m_previous_slope = 0;  // not saved
  bool m_lift;
};

// Number of segments.
class ValueNumberOfSlopes final : public Sloper<ValueDouble> {
 public:
  using Sloper<ValueDouble>::Sloper;
  Kind kind() const override { return Kind::count; }

 protected:
  void start_segment(const Statistic&, const GPSPoint&, double) override { m_value += 1; }
};

// Mean slope angle over the fixes inside segments, kept as sum ("Value") and "Count".
class ValueAverageSlopeAngle final : public Sloper<ValueDoubleSlope> {
 public:
  using Sloper<ValueDoubleSlope>::Sloper;
  bool save(const liba::ComHolder& element) const override;
  bool load(const liba::ComHolder& element) override;
  double number() const override { return m_count > 0 ? m_value / m_count : 0.0; }
  std::wstring category() const override { return L"Angle"; }

 protected:
  void process_segment_point(const Statistic&, const GPSPoint&, double slope) override;

 private:
  std::int32_t m_count = 0;
};

// The longest distance covered inside one segment; "V" holds the current segment's run.
class ValueLongestSlopeDistance final : public Sloper<ValueDoubleDistance> {
 public:
  using Sloper<ValueDoubleDistance>::Sloper;
  bool save(const liba::ComHolder& element) const override;
  bool load(const liba::ComHolder& element) override;
  double run() const { return m_run; }

 protected:
  void start_segment(const Statistic&, const GPSPoint& point, double) override;
  void process_segment_point(const Statistic&, const GPSPoint& point, double) override;

 private:
  double m_run = 0;
  GPSPoint m_previous;  // not saved
};

// The distance covered inside all segments.
class ValueTotalSlopeDistance final : public Sloper<ValueDoubleDistance> {
 public:
  using Sloper<ValueDoubleDistance>::Sloper;

 protected:
  void start_segment(const Statistic&, const GPSPoint& point, double) override { m_previous = point; }
  void process_segment_point(const Statistic&, const GPSPoint& point, double) override;

 private:
  GPSPoint m_previous;  // not saved
};

namespace document {
// A plain value's rule, applied only while the trip's slope has the sign `Sign` (-1 down, +1 up).
template <class Base, int Sign>
class OnSlopeSign final : public Base {
 public:
  using Base::Base;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override {
    const double s = statistic_rules::trip_slope(trip);
    if (Sign < 0 ? s < 0 : s > 0) Base::process_point(trip, state, point);
  }
};
}  // namespace document

using ValueAverageSlopeSpeed = document::OnSlopeSign<ValueAverageSpeed, -1>;
using ValueAverageLiftSpeed = document::OnSlopeSign<ValueAverageSpeed, +1>;
using ValueMaxSlopeSpeed = document::OnSlopeSign<ValueTopSpeed, -1>;
using ValueMaxLiftSpeed = document::OnSlopeSign<ValueTopSpeed, +1>;
using ValueSlopeTime = document::OnSlopeSign<ValueMovingTime, -1>;
using ValueLiftTime = document::OnSlopeSign<ValueMovingTime, +1>;

namespace document {
// The steepest slope of one sign seen on a fix: the most negative for slopes, the largest for
// lifts; 0 until one occurs.
class ValueSteepestAngle : public ValueDoubleSlope {
 public:
  ValueSteepestAngle(std::wstring key, bool lift) : ValueDoubleSlope(std::move(key)), m_lift(lift) {}
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
  std::wstring category() const override { return L"Angle"; }

 private:
  bool m_lift;
};
}  // namespace document

class ValueMaxSlopeAngle final : public document::ValueSteepestAngle {
 public:
  explicit ValueMaxSlopeAngle(std::wstring key) : ValueSteepestAngle(std::move(key), false) {}
};

class ValueMaxLiftAngle final : public document::ValueSteepestAngle {
 public:
  explicit ValueMaxLiftAngle(std::wstring key) : ValueSteepestAngle(std::move(key), true) {}
};

namespace document {
// Total segment distance over the number of segments, of the whole trip; 0 while none was counted.
class ValueAverageSegmentDistance : public ValueDoubleDistance {
 public:
  ValueAverageSegmentDistance(std::wstring key, const wchar_t* number_key, const wchar_t* total_key)
      : ValueDoubleDistance(std::move(key)), m_number_key(number_key), m_total_key(total_key) {}
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;

 private:
  const wchar_t* m_number_key;
  const wchar_t* m_total_key;
  std::ptrdiff_t m_number_at = -1;  // their positions, looked up at the first point
  std::ptrdiff_t m_total_at = -1;
};
}  // namespace document

class ValueAverageSlopeDistance final : public document::ValueAverageSegmentDistance {
 public:
  explicit ValueAverageSlopeDistance(std::wstring key)
      : ValueAverageSegmentDistance(std::move(key), L"ValueNumberOfSlopes", L"ValueTotalSlopeDistance") {}
};

class ValueAverageLiftDistance final : public document::ValueAverageSegmentDistance {
 public:
  explicit ValueAverageLiftDistance(std::wstring key)
      : ValueAverageSegmentDistance(std::move(key), L"ValueNumberOfLifts", L"ValueTotalLiftDistance") {}
};
