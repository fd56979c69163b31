// What the trip statistics read from the user's settings at every fix: the speed below which a
// skier counts as standing, the slope angle below which terrain counts as flat for the slope and
// lift segments, and the body weight of the calorie values. The document answers from the settings
// tree; tools and tests give fixed numbers.
#pragma once

namespace document {

class TripSettings {
 public:
  virtual ~TripSettings() = default;
  // Metres per second.
  virtual double min_speed() const = 0;
  // Radians.
  virtual double min_angle() const = 0;
  // Kilograms.
  virtual double weight() const = 0;
};

// Defaults chosen on real skiing days: with them the slope and lift segments of a day come out as
// the runs and rides its altitude profile shows. Navigation/MinSpeed is in the user's speed unit
// (km/h here); Navigation/MinAngle is in radians.
inline constexpr double default_min_speed_kmh = 1.0;
inline constexpr double default_min_angle = 0.034907;  // 2 degrees
inline constexpr double default_weight = 70.0;

// Fixed numbers, for tools and tests.
class FixedTripSettings final : public TripSettings {
 public:
  FixedTripSettings() = default;
  FixedTripSettings(double min_speed, double min_angle, double weight)
      : m_min_speed(min_speed), m_min_angle(min_angle), m_weight(weight) {}

  double min_speed() const override { return m_min_speed; }
  double min_angle() const override { return m_min_angle; }
  double weight() const override { return m_weight; }

  void set_min_speed(double v) { m_min_speed = v; }
  void set_min_angle(double v) { m_min_angle = v; }
  void set_weight(double v) { m_weight = v; }

 private:
  double m_min_speed = default_min_speed_kmh / 3.6;
  double m_min_angle = default_min_angle;
  double m_weight = default_weight;
};

}  // namespace document
