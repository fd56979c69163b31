// The map's base widget and the holder of the map page's one projection. `TransformationFollow`
// owns the projection every layer of the page draws through, and can follow the GPS position;
// `ControlMap` sizes that projection to itself and pans it while the stylus drags over it. It
// draws nothing itself: the layers above it do.
#pragma once

#include "gps/Listener.h"
#include "maps/TerrumFolder.h"
#include "maps/Transformation.h"
#include "ui/Control.h"

namespace atlas::engine {

class TransformationFollow : public gps::Listener, public Transformation {
 public:
  TransformationFollow() = default;

  bool is_following() const { return m_follow; }
  void set_follow(bool flag) { m_follow = flag; }
  // With following: turn the map to the course of each fix.
  void set_rotate(bool flag) { m_rotate = flag; }

  void on_position(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime& time) override;

 private:
  bool m_follow = false;
  bool m_rotate = false;
};

}  // namespace atlas::engine

namespace skinner {

class ControlMap : public Control {
 public:
  // Neither `follow` nor `view` is owned; both outlive the widget. A fresh map shows longitude 83,
  // latitude 55 at the projection's initial scale until its page sets its own.
  ControlMap(Container& owner, const std::wstring& name, Kind kind, atlas::engine::TransformationFollow* follow,
             atlas::engine::MapView* view);

  void on_pointer_down(Point p, bool double_click) override;
  void on_pointer_move(Point p) override;
  void on_pointer_up(Point p, bool double_click) override;
  // Also gives the projection the new drawing area: the map centre at the middle of the widget.
  bool set_bounds(Point position, Point size) override;

  // Subclasses that pan the map themselves turn dragging off.
  void set_drag_enabled(bool flag) { m_drag_enabled = flag; }
  bool is_dragging() const { return m_dragging; }
  atlas::engine::TransformationFollow& follow() const { return *m_follow; }
  atlas::engine::MapView* map_view() const { return m_view; }

 protected:
  // Where the stylus was last seen while dragging, for subclasses that pan themselves.
  Point last_point() const { return m_last; }
  void set_last_point(Point p) { m_last = p; }

 private:
  bool m_drag_enabled = true;
  atlas::engine::TransformationFollow* m_follow;
  atlas::engine::MapView* m_view;
  Point m_last;
  bool m_dragging = false;
};

}  // namespace skinner
