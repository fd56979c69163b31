// The fix filter's plausibility rules and smoothing, and the slope over a window: see FixFilter.h.
#include "gps/FixFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double pi = 3.14159265358979323846;

// a - b as an angle in (-pi, pi].
double course_difference(double a, double b) {
  double d = std::remainder(a - b, 2 * pi);
  if (d <= -pi) d += 2 * pi;
  return d;
}

// a - b in degrees of longitude, in (-180, 180].
double longitude_difference(double a, double b) {
  double d = std::remainder(a - b, 360.0);
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

bool FixFilter::is_plausible(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= m_window.size()) return false;
  const Entry& ep = m_window[static_cast<std::size_t>(i)];
  const Entry* ea = i > 0 ? &m_window[static_cast<std::size_t>(i) - 1] : nullptr;
  const Entry* eb = static_cast<std::size_t>(i) + 1 < m_window.size() ? &m_window[static_cast<std::size_t>(i) + 1] : nullptr;
  const GPSPoint& p = ep.fix;
  const GPSPoint* a = ea ? &ea->fix : nullptr;
  const GPSPoint* b = eb ? &eb->fix : nullptr;

  // 1. Too few satellites, or too much dilution.
  if (p.satellites <= 3 || p.pdop > 30) return false;
  // 2. A neighbour with too few satellites.
  if ((a && a->satellites < 3) || (b && b->satellites < 3)) return false;
  // 3. Jumps.
  const double da = a ? gps::chord(ea->at, ep.at) : 0;
  const double db = b ? gps::chord(eb->at, ep.at) : 0;
  if (da > 100 || db > 100) return false;
  // 4. P is the tip of a spike.
  if (a && b) {
    if (std::fabs(da - db) > 20) return false;
    if (da > 5 && db > 5 && gps::chord(ea->at, eb->at) < (da + db) / std::sqrt(2.0)) return false;
  }
  // 5. Speed.
  if (p.speed > 100) return false;
  if ((a && std::fabs(p.speed - a->speed) > 20) || (b && std::fabs(p.speed - b->speed) > 20)) return false;
  // 6. Course, when moving fast enough for it to mean something.
  if (p.speed > 5) {
    if (a && std::fabs(course_difference(a->course, p.course)) > pi / 2) return false;
    if (b && std::fabs(course_difference(b->course, p.course)) > pi / 2) return false;
  }
  // 7. A fix may climb at most 5 m and drop at most 10 m from one fix to the next.
  if (a && (p.height - a->height > 5 || p.height - a->height < -10)) return false;
  if (b && (b->height - p.height > 5 || b->height - p.height < -10)) return false;
  // 8. Height second difference.
  if (a && b && std::fabs(b->height - 2 * p.height + a->height) > 20) return false;
  return true;
}

void FixFilter::push(const GPSPoint& fix, int mode) {
  m_window.push_back(
      Entry{fix, true, Values{fix.longitude, fix.latitude, fix.height, fix.speed, fix.course}, gps::cartesian(fix)});

  const int m = std::max(mode, 0);
  // A smaller mode than before shrinks the window by more than one entry.
  const std::size_t capacity = static_cast<std::size_t>(std::max(2 * m + 1, 2));
  while (m_window.size() > capacity) m_window.pop_front();

  const int newest = static_cast<int>(m_window.size()) - 1;
  m_window.back().plausible = is_plausible(newest);
  if (m_window.size() >= 2) m_window[static_cast<std::size_t>(newest) - 1].plausible = is_plausible(newest - 1);

  const int c = static_cast<int>(m_window.size()) - std::max(m, 1);
  if (c < 0) return;
  const Entry& centre = m_window[static_cast<std::size_t>(c)];

  // Weighted means; longitude and course are taken relative to the entry let out, so that values
  // on both sides of the antimeridian or of north average to a neighbour, not to the far side.
  double weights = 0, longitude = 0, latitude = 0, height = 0, speed = 0, course = 0;
  for (int i = -m; i <= m; ++i) {
    const int at = c + i;
    if (at < 0 || at >= static_cast<int>(m_window.size())) continue;
    const Entry& e = m_window[static_cast<std::size_t>(at)];
    if (!e.plausible) continue;
    const double w = static_cast<double>(m - std::abs(i) + 1) / static_cast<double>(m + 1);
    weights += w;
    longitude += w * longitude_difference(e.fix.longitude, centre.fix.longitude);
    latitude += w * e.fix.latitude;
    height += w * e.fix.height;
    speed += w * e.fix.speed;
    course += w * course_difference(e.fix.course, centre.fix.course);
  }
  if (weights < 1) return;

  // A fix let out on its own keeps its values exactly.
  Values& out = m_window[static_cast<std::size_t>(c)].smoothed;
  const double dlon = longitude / weights;
  out.longitude = centre.fix.longitude;
  if (dlon != 0) {
    out.longitude += dlon;
    if (out.longitude >= 180) out.longitude -= 360;
    if (out.longitude < -180) out.longitude += 360;
  }
  out.latitude = latitude / weights;
  out.height = height / weights;
  out.speed = speed / weights;
  const double dcourse = course / weights;
  out.course = centre.fix.course;
  if (dcourse != 0) {
    out.course += dcourse;
    if (out.course < 0) out.course += 2 * pi;
    if (out.course >= 2 * pi) out.course -= 2 * pi;
  }

  GPSPoint let_out = centre.fix;  // date, satellites and dilution kept
  let_out.longitude = out.longitude;
  let_out.latitude = out.latitude;
  let_out.height = out.height;
  let_out.speed = out.speed;
  let_out.course = out.course;
  m_output.push_back(let_out);
}

bool FixFilter::pop(GPSPoint& out) {
  if (m_output.empty()) return false;
  out = m_output.front();
  m_output.pop_front();
  return true;
}

namespace {

std::size_t slope_capacity(int n) { return n > 0 ? static_cast<std::size_t>(2 * n + 1) : 2; }

// The slope over b points from their run, their steps up less their steps down and their height
// difference, last to first.
double slope_of(int b, double run, int k, double dh) {
  if (run < 0.4166666) return 0;  // standing still
  // Height jumps over little distance can take the ratio beyond 1; the steepest slope is then kept.
  const double ratio = std::clamp(k * dh / (b * run), -1.0, 1.0);
  if (dh > 0 && k > 0) return std::asin(ratio);
  if (dh < 0 && k < 0) return -std::asin(ratio);
  return 0;
}

}  // namespace

double compute_slope(std::deque<GPSPoint>& window, const GPSPoint& point, int n) {
  window.push_back(point);
  while (window.size() > slope_capacity(n)) window.pop_front();

  const auto b = static_cast<int>(window.size());
  if (b == 0 || b < n || b == 1) return 0;

  double run = 0;
  int rising = 0, falling = 0;
  for (std::size_t d = 0; d + 1 < window.size(); ++d) {
    const GPSPoint& p = window[d];
    const GPSPoint& q = window[d + 1];
    run += std::max(q.speed, GPSPoint::distance(q, p));
    if (q.height > p.height) ++rising;
    if (q.height < p.height) ++falling;
  }
  return slope_of(b, run, rising - falling, window.back().height - window.front().height);
}

double SlopeWindow::push(const GPSPoint& point, int n) {
  Step step;
  step.height = point.height;
  const gps::Cartesian at = gps::cartesian(point);
  if (!m_steps.empty()) {
    step.run = std::max(point.speed, gps::chord(at, m_last_at));
    step.rise = point.height > m_last.height ? 1 : point.height < m_last.height ? -1 : 0;
  }
  m_steps.push_back(step);
  m_last = point;
  m_last_at = at;
  while (m_steps.size() > slope_capacity(n)) m_steps.pop_front();

  const auto b = static_cast<int>(m_steps.size());
  if (b < n || b == 1) return 0;
  double run = 0;
  int k = 0;
  for (std::size_t d = 1; d < m_steps.size(); ++d) {
    run += m_steps[d].run;
    k += m_steps[d].rise;
  }
  return slope_of(b, run, k, m_steps.back().height - m_steps.front().height);
}
