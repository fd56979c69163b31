// The trip values computed the simplest way, straight from their definitions, for checking the
// program's values on generated and recorded tracks. Nothing here shares code with the program.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>

namespace reference {

// Angles are in degrees, as chord() converts them, and height is in the unit of the radius. A
// point in another state still counts for the total time and the slope, but for nothing else.
struct Point {
  int state = 3;  // 3: a fix
  double latitude = 0, longitude = 0, height = 0, speed = 0;
};

// Chord through the earth with the local radius R = 6378245 - 21382 sin^2(latitude).
inline double chord(const Point& a, const Point& b) {
  // The height is added to the radius, so climbing counts as distance: the same place at heights
  // 100 and 103 gives a chord of 3.
  auto xyz = [](const Point& p, double out[3]) {
    const double phi = p.latitude * M_PI / 180, lambda = p.longitude * M_PI / 180;
    const double r = 6378245.0 - 21382.0 * std::sin(phi) * std::sin(phi) + p.height;
    out[0] = r * std::cos(phi) * std::cos(lambda);
    out[1] = r * std::cos(phi) * std::sin(lambda);
    out[2] = r * std::sin(phi);
  };
  double u[3], v[3];
  xyz(a, u);
  xyz(b, v);
  return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) + (u[2] - v[2]) * (u[2] - v[2]));
}

// Takes the points in order through feed() and keeps running sums, from which values() derives the
// averages. Counts of points serve as seconds, so the points should be one second apart.
class Trip {
 public:
  Trip(double min_speed, double min_angle, double weight)
      : m_min_speed(min_speed), m_min_angle(min_angle), m_weight(weight) {}

  void feed(const Point& p) {
    ++m_fed;
    // Done before the state is checked, because points without a fix belong to the slope window
    // too.
    m_slope = slope_after(p);
    if (p.state != 3) return;
    const bool moving = p.speed >= m_min_speed;
    if (moving) {
      ++m_moving;
      m_speed_sum += p.speed;
      m_weight_sum += m_weight;
    }
    // The first fix sets the extremes outright. Starting from 0, a track entirely above sea level
    // would keep a minimum of 0.
    if (!m_has_fix || p.speed > m_top) m_top = p.speed;
    if (!m_has_fix || p.height < m_min_height) m_min_height = p.height;
    if (!m_has_fix || p.height > m_max_height) m_max_height = p.height;
    // Slow fixes add distance as well, and a gap without fixes is bridged by one straight chord.
    if (m_has_fix) m_distance += chord(p, m_last_fix);
    for (Kind* k : {&m_down, &m_up}) {
      // Multiplying by sign lets one set of comparisons serve both directions: going down, a slope
      // of -0.3 beats a steepest of -0.1 because 0.3 > 0.1, and is stored with its minus.
      const int sign = k == &m_down ? -1 : 1;
      if (sign * m_slope > 0) {
        if (moving) {
          ++k->moving;
          k->speed_sum += p.speed;
        }
        if (!k->has_speed || p.speed > k->max_speed) k->max_speed = p.speed;
        k->has_speed = true;
        if (sign * m_slope > sign * k->steepest) k->steepest = m_slope;
      }
      // A strict comparison, in radians: a slope of exactly the minimum angle is outside.
      const bool inside = sign * m_slope > m_min_angle;
      if (inside) {
        // The way to the first point of a segment is not counted, so a segment of one point has
        // length 0 yet raises the number of segments.
        if (!k->inside) {
          ++k->segments;
          k->run = 0;
        } else {
          const double d = chord(p, k->previous);
          k->run += d;
          k->total += d;
        }
        k->longest = std::max(k->longest, k->run);
        k->angle_sum += m_slope;
        ++k->angle_count;
        k->previous = p;
      }
      k->inside = inside;
    }
    m_last_fix = p;
    m_has_fix = true;
  }

  // What the program's values should read (number()), by key.
  std::map<std::wstring, double> values(double calorie_factor_of_running = 8.0) const {
    std::map<std::wstring, double> v;
    v[L"ValueTotalTime"] = m_fed;
    v[L"ValueMovingTime"] = m_moving;
    v[L"ValueTopSpeed"] = m_top;
    v[L"ValueTotalDistance"] = m_distance;
    v[L"ValueAverageSpeed"] = m_moving ? m_speed_sum / m_moving : 0;
    v[L"ValueMinAltitude"] = m_min_height;
    v[L"ValueMaxAltitude"] = m_max_height;
    v[L"ValueSlope"] = m_slope;
    for (const Kind* k : {&m_down, &m_up}) {
      const std::wstring s = k == &m_down ? L"Slope" : L"Lift";
      const std::wstring plural = k == &m_down ? L"Slopes" : L"Lifts";
      v[L"ValueAverage" + s + L"Speed"] = k->moving ? k->speed_sum / k->moving : 0;
      v[L"ValueMax" + s + L"Speed"] = k->max_speed;
      v[L"ValueMax" + s + L"Angle"] = k->steepest;
      v[L"ValueNumberOf" + plural] = k->segments;
      v[L"ValueAverage" + s + L"Angle"] = k->angle_count ? k->angle_sum / k->angle_count : 0;
      v[L"ValueLongest" + s + L"Distance"] = k->longest;
      // The length of the latest segment; it stays after the segment ends, until the next one
      // resets it.
      v[L"V of ValueLongest" + s + L"Distance"] = k->run;
      v[L"ValueTotal" + s + L"Distance"] = k->total;
      v[L"ValueAverage" + s + L"Distance"] = k->segments ? k->total / k->segments : 0;
      v[L"Value" + s + L"Time"] = k->moving;
    }
    // The weight was added once per moving second, so 3600 of them at 70 with factor 8 give 8 * 70
    // = 560.
    v[L"ValueCaloriesRunning"] = calorie_factor_of_running * m_weight_sum / 3600;
    return v;
  }

  double slope() const { return m_slope; }

 private:
  struct Kind {
    int moving = 0;
    double speed_sum = 0;
    bool has_speed = false;
    double max_speed = 0;
    double steepest = 0;
    bool inside = false;
    int segments = 0;
    double run = 0, longest = 0, total = 0, angle_sum = 0;
    int angle_count = 0;
    Point previous;
  };

  // The slope over the last 21 points of any state, 0 until there are 10.
  double slope_after(const Point& p) {
    m_window.push_back(p);
    if (m_window.size() > 21) m_window.pop_front();
    const double b = static_cast<double>(m_window.size());
    if (m_window.size() < 10) return 0;
    double s = 0;
    int kappa = 0;
    for (std::size_t i = 1; i < m_window.size(); ++i) {
      // The larger of reported speed and chord is taken for each step.
      s += std::max(m_window[i].speed, chord(m_window[i], m_window[i - 1]));
      // Rises minus falls in height; level steps count as 0.
      kappa += m_window[i].height > m_window[i - 1].height ? 1 : m_window[i].height < m_window[i - 1].height ? -1 : 0;
    }
    if (s < 0.4166666) return 0;
    const double dh = m_window.back().height - m_window.front().height;
    // With 21 points rising 1 each at speed 10, kappa and dh are 20 and s is 200, so the ratio is
    // 400 / 4200, about 0.095. The clamp keeps asin from returning NaN.
    const double ratio = std::clamp(kappa * dh / (b * s), -1.0, 1.0);
    // The product is positive in both directions, so the sign is put back here. Where the height
    // difference and the count of rises disagree, the slope is 0.
    if (dh > 0 && kappa > 0) return std::asin(ratio);
    if (dh < 0 && kappa < 0) return -std::asin(ratio);
    return 0;
  }

  double m_min_speed, m_min_angle, m_weight;
  std::deque<Point> m_window;
  int m_fed = 0, m_moving = 0;
  double m_slope = 0, m_top = 0, m_distance = 0, m_speed_sum = 0, m_weight_sum = 0;
  double m_min_height = 0, m_max_height = 0;
  bool m_has_fix = false;
  Point m_last_fix;
  Kind m_down, m_up;
};

}  // namespace reference
