// Receivers deliver occasional wild fixes: jumps in position, height, speed or course, fixes with
// too few satellites. The fix filter sits between the receiver's fix queue and everything that
// consumes fixes: each fix is pushed in, and whatever the filter lets out is popped and processed.
// Mode 0 drops implausible fixes; mode 1 drops them and smooths the survivors with their
// predecessor. The filter keeps its window for the program's life.
//
// compute_slope gives the slope angle of the terrain over a window of the last points.
//
// Angles are taken as angles: course differences wrap around a full turn (a course of 359 degrees
// is 2 degrees from one of 1 degree) and so do longitudes (179.9999 and -179.9999 are neighbours),
// both in the plausibility tests and in the smoothing.
#pragma once

#include <deque>

#include "gps/GPSPoint.h"

class FixFilter {
 public:
  // Adds a fix; may append one point to the output.
  void push(const GPSPoint& fix, int mode);
  // False when nothing is waiting; otherwise the oldest point let out, removed.
  bool pop(GPSPoint& out);
  // The plausibility of window entry i (0 = the oldest) against its neighbours; false for an index
  // outside the window.
  bool is_plausible(int i) const;

 private:
  // The values the smoothing changes.
  struct Values {
    double longitude = 0, latitude = 0, height = 0, speed = 0, course = 0;
  };
  struct Entry {
    GPSPoint fix;
    bool plausible = true;
    Values smoothed;  // the fix's own until it is let out
    gps::Cartesian at;  // of the fix, worked out once for the distances between neighbours
  };

  std::deque<Entry> m_window;  // oldest first
  std::deque<GPSPoint> m_output;
};

// Appends the point to the window (which keeps the last 2n + 1 points, or 2 when n <= 0) and
// returns the slope angle in radians over it: positive uphill, negative downhill, 0 while fewer
// than n points are known, when standing still, or when the heights do not steadily rise or fall.
double compute_slope(std::deque<GPSPoint>& window, const GPSPoint& point, int n);

// compute_slope's window for a value fed at every fix: each point keeps its step from the point
// before it (run and rise), so that a fix costs one distance instead of the whole window's. The
// sums run in the same order over the same steps: every slope is compute_slope's to the last digit.
class SlopeWindow {
 public:
  double push(const GPSPoint& point, int n);
  bool empty() const { return m_steps.empty(); }

 private:
  struct Step {
    double height = 0;
    double run = 0;  // from the point before: the larger of speed and distance
    int rise = 0;    // 1 higher than the point before, -1 lower, 0 level
  };
  std::deque<Step> m_steps;  // oldest first; the oldest one's run and rise are not counted
  GPSPoint m_last;
  gps::Cartesian m_last_at;  // of m_last
};
