// The layers drawn over the map's track: a cross-hair at a target point, the destination (its
// marker, or an arrow on the edge of the view pointing its way), a compass needle, the labels'
// icons and names, a screen grid and the distance across the map. Each reads its looks from the
// skin and draws through the map page's projection; none of them takes taps or drags, which reach
// the map and the track below them.
//
// Skin keys:
//   Target       pictures "Horiz", "Vert" (the bars), "Point" (the gap round the target)
//   Destination  point "Margin"; pictures "direction" (the arrow, pointing up) and "destination"
//   Labels       font "fontLabel", colour "colorLabel"
//   Grid         colour "Grid", integer "GridSize" (pixels)
//   Scale        font, colour and picture "Scale"
//   Compass      the arrow's keys
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gps/GPSPoint.h"
#include "gps/Listener.h"
#include "maps/DistanceFormat.h"
#include "maps/MapWidget.h"
#include "ui/AlphaBitmap.h"
#include "ui/widgets/Arrow.h"

class Labels;

namespace skinner {

// The scales the map steps through when zooming, in metres per pixel, and the next step above or
// below a scale.
inline constexpr double scale_steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
double next_scale_step(double metres_per_pixel);
double previous_scale_step(double metres_per_pixel);

class ControlMapTarget : public Control {
 public:
  ControlMapTarget(Container& owner, const std::wstring& name, Kind kind, atlas::engine::TransformationFollow* follow);

  void set_point(const GPSPoint& point);
  const GPSPoint& point() const { return m_target; }

  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point) const override { return false; }

 private:
  atlas::engine::TransformationFollow* m_follow;
  ImageRef m_horizontal;
  ImageRef m_vertical;
  ImageRef m_point;
  GPSPoint m_target;
};

class ControlMapDestinationRouting : public Control, public gps::Listener {
 public:
  ControlMapDestinationRouting(Container& owner, const std::wstring& name, Kind kind,
                               atlas::engine::TransformationFollow* follow);

  // The caller repaints.
  void set_destination(const GPSPoint& destination) { m_destination = destination; }
  const GPSPoint& destination() const { return m_destination; }

  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point) const override { return false; }

  // Where the arrow goes and its angle (radians, 0 up, positive clockwise), relative to the layer;
  // false when the marker shows instead or nothing is drawn.
  bool arrow_placement(Point& at, double& angle) const;

 private:
  atlas::engine::TransformationFollow* m_follow;
  Point m_margin;
  ImageRef m_direction;
  std::unique_ptr<AlphaBitmap> m_direction_bitmap;
  ImageRef m_marker;
  GPSPoint m_destination;
};

class ControlMapCompass : public ControlArrow {
 public:
  ControlMapCompass(Container& owner, const std::wstring& name, Kind kind, atlas::engine::Transformation* transformation)
      : ControlArrow(owner, name, kind), m_transformation(transformation) {}

  // North on the turned map: a positive rotation turns the map counter-clockwise, while rotated
  // drawing turns clockwise, so the needle turns by the negative rotation.
  double get_angle() const override { return -m_transformation->rotation(); }
  bool hit_test(Point) const override { return false; }

 private:
  atlas::engine::Transformation* m_transformation;
};

class ControlMapLabels : public Control {
 public:
  // `labels` is not owned and outlives the layer.
  ControlMapLabels(Container& owner, const std::wstring& name, Kind kind, atlas::engine::TransformationFollow* follow,
                   const Labels* labels);

  void set_show_names(bool flag);
  bool show_names() const { return m_show_names; }

  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point) const override { return false; }

 private:
  atlas::engine::TransformationFollow* m_follow;
  FontRef m_font;
  Color m_colour{0, 0, 0, 0};
  const Labels* m_labels;
  bool m_show_names = false;
};

class ControlMapGrid : public Control {
 public:
  ControlMapGrid(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point) const override { return false; }

  std::int32_t step() const { return m_step; }

 private:
  Color m_colour{0, 0, 0, 0};
  std::int32_t m_step = 50;
};

class ControlMapScale : public Control {
 public:
  // `format` is not owned and outlives the layer.
  ControlMapScale(Container& owner, const std::wstring& name, Kind kind, atlas::engine::TransformationFollow* follow,
                  const atlas::DistanceFormat* format);

  // The distance across the layer with its unit.
  std::wstring text() const;

  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point) const override { return false; }

 private:
  atlas::engine::TransformationFollow* m_follow;
  const atlas::DistanceFormat* m_format;
  FontRef m_font;
  Color m_colour{0, 0, 0, 0};
  ImageRef m_picture;
};

}  // namespace skinner
