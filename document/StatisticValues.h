// The values of a trip that need no slope or lift segments: times, speeds, distance, altitudes,
// the slope itself and the calories, with the base classes every value of a set builds on.
//
// Every rule keeps its numbers finite: a point whose speed, height or distance is not a finite
// number changes nothing, so no value (and no number in the file) can become NaN or infinite.
#pragma once

#include <deque>
#include <string>

#include "document/Statistic.h"
#include "gps/FixFilter.h"

// A double and a point index, saved as "Value" and "Index".
class ValueDouble : public Statistic::Value {
 public:
  using Statistic::Value::Value;

  bool save(const liba::ComHolder& element) const override;
  bool load(const liba::ComHolder& element) override;
  double number() const override { return m_value; }
  std::int32_t point_index() const override { return m_index; }
  Kind kind() const override { return Kind::count; }

 protected:
  // The value was reached at this point: its time and the track's record count.
  void mark(const Statistic& trip, const liba::DateTime& time);

  double m_value = 0;
  std::int32_t m_index = -1;
};

class ValueDoubleSpeed : public ValueDouble {
 public:
  using ValueDouble::ValueDouble;
  std::wstring category() const override { return L"Speed"; }
  Kind kind() const override { return Kind::speed; }
};

class ValueDoubleDistance : public ValueDouble {
 public:
  using ValueDouble::ValueDouble;
  std::wstring category() const override { return L"Distance"; }
  Kind kind() const override { return Kind::distance; }
};

class ValueDoubleShortDistance : public ValueDouble {
 public:
  using ValueDouble::ValueDouble;
  std::wstring category() const override { return L"Distance"; }
  Kind kind() const override { return Kind::short_distance; }
};

class ValueDoubleTime : public ValueDouble {
 public:
  using ValueDouble::ValueDouble;
  std::wstring category() const override { return L"Time"; }
  Kind kind() const override { return Kind::time; }
};

class ValueDoubleSlope : public ValueDouble {
 public:
  using ValueDouble::ValueDouble;
  Kind kind() const override { return Kind::angle; }
};

// Kilogram-seconds of moving, shown as kilocalories by the activity's factor.
class ValueCalories : public ValueDouble {
 public:
  ValueCalories(std::wstring key, double factor) : ValueDouble(std::move(key)), m_factor(factor) {}
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
  double number() const override { return m_factor * m_value / 3600.0; }
  std::wstring category() const override { return L"Calories"; }
  Kind kind() const override { return Kind::calories; }

 private:
  double m_factor;
};

// The first fix's local time.
class ValueStartTime : public ValueDoubleTime {
 public:
  using ValueDoubleTime::ValueDoubleTime;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
};

// The last fix's local time.
class ValueStopTime : public ValueDoubleTime {
 public:
  using ValueDoubleTime::ValueDoubleTime;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
};

// Seconds: one per fed point, fix or not (fixes come once a second).
class ValueTotalTime : public ValueDoubleTime {
 public:
  using ValueDoubleTime::ValueDoubleTime;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
};

// Seconds: one per fix at or above the minimum speed.
class ValueMovingTime : public ValueDoubleTime {
 public:
  using ValueDoubleTime::ValueDoubleTime;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
};

class ValueTopSpeed : public ValueDoubleSpeed {
 public:
  using ValueDoubleSpeed::ValueDoubleSpeed;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
};

// Metres between consecutive fixes. The previous fix is not saved: the first fix after
// construction or loading adds nothing.
class ValueTotalDistance : public ValueDoubleDistance {
 public:
  using ValueDoubleDistance::ValueDoubleDistance;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;

 private:
  GPSPoint m_previous;
};

// The mean of the speeds of the fixes at or above the minimum speed, kept as their sum ("Value")
// and their number ("Count") so that it goes on correctly after a reload.
class ValueAverageSpeed : public ValueDoubleSpeed {
 public:
  using ValueDoubleSpeed::ValueDoubleSpeed;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
  bool save(const liba::ComHolder& element) const override;
  bool load(const liba::ComHolder& element) override;
  double number() const override { return m_count > 0 ? m_value / m_count : 0.0; }

 protected:
  std::int32_t m_count = 0;
};

class ValueMinAltitude : public ValueDoubleShortDistance {
 public:
  using ValueDoubleShortDistance::ValueDoubleShortDistance;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
  std::wstring category() const override { return L"Altitude"; }
};

class ValueMaxAltitude : public ValueDoubleShortDistance {
 public:
  using ValueDoubleShortDistance::ValueDoubleShortDistance;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;
  std::wstring category() const override { return L"Altitude"; }
};

// The slope angle in radians over the last points, negative downhill (compute_slope with a window
// of ten points; 0 until the window holds ten). The window is not saved.
//
// A lap made together with the whole trip sees the same points in its window, so it takes the
// whole trip's slope instead of working it out again (the slope is most of the cost of a fix).
class ValueSlope final : public ValueDoubleSlope {
 public:
  static constexpr int window_points = 10;
  using ValueDoubleSlope::ValueDoubleSlope;
  void process_point(const Statistic& trip, GPSState state, const GPSPoint& point) override;

 private:
  SlopeWindow m_window;
  std::int64_t m_fed = 0;  // points fed since construction
  std::ptrdiff_t m_whole_at = -1;  // this value's position in the sets, looked up at the first point
};

// Step helpers shared by the value rules.
namespace document::statistic_rules {
// The chord from the previous point to this one; 0 when the previous point was never set (its date
// is unset) or the distance is not a finite number.
double step_distance(const GPSPoint& point, const GPSPoint& previous);
// "ValueSlope" of the whole trip, already updated for the point being fed.
double trip_slope(const Statistic& trip);
// "Count" of the averages, which keep sum and count; a count below 0 is not taken.
void save_count(const liba::ComHolder& element, std::int32_t count);
void load_count(const liba::ComHolder& element, std::int32_t& count);
}  // namespace document::statistic_rules
