// The widgets of the altitude and speed profile pages: the graph of the current trip's height or
// speed over the visible point window, with its cursor on the current point; the bar that shows
// which part of the trip the window covers; and the tick marks of the value axis.
//
// Skin keys: the graph ("Track") colour "Track", pictures "CursorPoint" and "CursorLine"; the
// range bar pictures "Range" and "Background"; the scale pictures "Top", "Center", "Bottom" and
// "Space" (the stretches between them).
#pragma once

#include <cstdint>
#include <vector>

#include "document/Document.h"
#include "gps/Listener.h"
#include "gps/Track.h"
#include "ui/widgets/Button.h"

namespace app {

class ControlAltitudeTrack : public skinner::ControlButton, public Document::View, public gps::Listener {
 public:
  struct GraphPoint {
    gps::Track::LinePoint vertex;
    double value = 0;
  };

  ControlAltitudeTrack(skinner::Container& owner, const std::wstring& name, Kind kind);
  ~ControlAltitudeTrack() override;

  // The track shown (not owned), or none; rebuilds at once.
  void set_track(gps::Track* track);
  gps::Track* track() const { return m_track; }

  // Walks the track over the document's window (at most two points per pixel column, whatever the
  // trip's length) and sets the bounds from the values, padded by a quarter of their span.
  virtual void rebuild();
  // The value drawn of a point: its height in metres.
  virtual double value(const GPSPoint& point) const { return point.height; }

  skinner::Point screen_position(std::size_t i) const;
  // The level-0 index of the first graph point at or right of x; the last one when none is; -1
  // without points.
  std::int32_t point_at(std::int32_t x) const;
  std::int32_t next_point(std::int32_t index) const;
  std::int32_t previous_point(std::int32_t index) const;

  double lower_bound() const { return m_lower; }
  double upper_bound() const { return m_upper; }
  const std::vector<GraphPoint>& points() const { return m_points; }

  void paint(skinner::Canvas& canvas, skinner::Point area_position, skinner::Point area_size) override;
  void load() override;
  void on_position(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time) override;

  static constexpr std::int32_t fixes_before_rebuild = 30;

 protected:
  double m_lower = 0;
  double m_upper = 0;

 private:
  std::int32_t m_fixes = 0;
  // Level-0 points of the track at the last rebuild or append: a fix that the track did not store
  // (a paused or an old trip, no position) adds nothing to the graph.
  std::int32_t m_shown_count = 0;
  gps::Track* m_track = nullptr;
  std::vector<GraphPoint> m_points;
  skinner::ImageRef m_cursor_line;
  skinner::ImageRef m_cursor_point;
  skinner::Color m_colour{0, 0, 0, 255};
};

class ControlSpeedTrack : public ControlAltitudeTrack {
 public:
  using ControlAltitudeTrack::ControlAltitudeTrack;

  // As the altitude graph, but the lower bound never below 0.
  void rebuild() override;
  // Speed in metres per second.
  double value(const GPSPoint& point) const override { return point.speed; }
};

// Collects the walk's vertices: the first segment's start, then every segment's end.
class AltitudeLineProcessor : public gps::Track::LineProcessor {
 public:
  explicit AltitudeLineProcessor(std::vector<ControlAltitudeTrack::GraphPoint>& points) : m_points(points) {}
  void process(const gps::Track::LinePoint& from, const gps::Track::LinePoint& to) override;

 private:
  std::vector<ControlAltitudeTrack::GraphPoint>& m_points;
};

class ControlRange : public skinner::Control {
 public:
  ControlRange(skinner::Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  // The covered fraction of the trip, in either order, each end held in [0, 1].
  void set_range(double a, double b);
  double low() const { return m_low; }
  double high() const { return m_high; }

  void paint(skinner::Canvas& canvas, skinner::Point area_position, skinner::Point area_size) override;
  void load() override;

 private:
  skinner::ImageRef m_background;
  skinner::ImageRef m_range;
  double m_low = 0;
  double m_high = 1;
};

class ControlScale : public skinner::Control {
 public:
  ControlScale(skinner::Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  void paint(skinner::Canvas& canvas, skinner::Point area_position, skinner::Point area_size) override;
  void load() override;

 private:
  skinner::ImageRef m_top;
  skinner::ImageRef m_bottom;
  skinner::ImageRef m_center;
  skinner::ImageRef m_space;
};

}  // namespace app
