/*
 * Feeds GPS fixes, stylus drags and layout changes into one shared projection: fixes recentre it
 * while following is on, drags pan it while following is off, and each layout resizes it.
 */
#include "maps/MapWidget.h"

namespace atlas::engine {

void TransformationFollow::on_position(gps::Driver*, const GPSPoint& fix, const liba::DateTime&) {
  if (!m_follow) return;
  set_centre(fix.longitude, fix.latitude);
  if (m_rotate) set_rotation(fix.course);
}

}  // namespace atlas::engine

namespace skinner {

ControlMap::ControlMap(Container& owner, const std::wstring& name, Kind kind,
                       atlas::engine::TransformationFollow* follow, atlas::engine::MapView* view)
    : Control(owner, name, kind), m_follow(follow), m_view(view) {
  m_follow->set_centre(83.0, 55.0);
}

void ControlMap::on_pointer_down(Point p, bool) {
  m_last = p;
  m_dragging = true;
}

void ControlMap::on_pointer_move(Point p) {
  if (!m_dragging || !m_drag_enabled || m_follow->is_following()) return;
  // The picture follows the stylus: x to the right, y upwards.
  m_follow->pan(static_cast<double>(p.x - m_last.x), static_cast<double>(m_last.y - p.y));
  // The next move then pans only by its own step, not by the whole distance since the stylus went
  // down.
  m_last = p;
  invalidate();
}

void ControlMap::on_pointer_up(Point, bool) { m_dragging = false; }

bool ControlMap::set_bounds(Point position, Point size) {
  const bool changed = Control::set_bounds(position, size);
  // Runs even when the bounds are unchanged; set_screen ignores equal values.
  m_follow->set_screen(0, 0, size.x / 2, size.y / 2, size.x, size.y);
  return changed;
}

}  // namespace skinner
