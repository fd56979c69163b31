/*
 * Keeps a trip's track as a list of segments and paints, extends and searches it. A walk of the
 * track store fills m_segments, on_position() then adds newly stored points to its end, and
 * paint() walks again once too many were added or the view has moved or zoomed too far. Segments
 * hold stored coordinates, not pixels, so they are projected afresh for painting and hit tests.
 * Changes to the list must drop the remembered hit, which refers to a segment by its place in the
 * list.
 */
#include "maps/MapTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gps/GPSPoint.h"
#include "ui/Canvas.h"

namespace skinner {

ControlMapTrack::ControlMapTrack(Container& owner, const std::wstring& name, Kind kind,
                                 atlas::engine::TransformationFollow* follow)
    : ControlButton(owner, name, kind), m_follow(follow) {}

ControlMapTrack::~ControlMapTrack() = default;

// With null the rebuild just empties the list, so the repaint clears the old track.
void ControlMapTrack::set_track(gps::Track* track) {
  m_track = track;
  rebuild_segments();
  invalidate();
}

void ControlMapTrack::load() {
  ControlButton::load();
  m_colour = get_color(L"Track", Color{0, 0, 0, 0});
  m_cursor = get_image(L"Cursor", L"");
  m_cursor_bitmap = std::make_unique<AlphaBitmap>(AlphaBitmap::from_image(m_cursor, true));
}

// Can be const because it touches only the mutable hit fields.
void ControlMapTrack::forget_hit() const {
  m_hit_point = Point{-1, -1};
  m_hit = Hit{};
  m_hit_valid = false;
}

void ControlMapTrack::rebuild_segments() {
  m_changes = 0;
  forget_hit();
  m_segments.clear();
  // Room for a full walk, the nine appends after it and one spare, 510 in all, so the list need
  // not grow between walks.
  m_segments.reserve(walk_limit + appends_before_walk + 1);
  m_shown_count = 0;
  if (!m_track) return;
  m_reference = GPSPoint{};
  m_reference.latitude = m_follow->latitude();
  m_reference.longitude = m_follow->longitude();
  m_rebuild_scale = m_follow->scale();
  // Records how many points this walk covers, so on_position() does not append them again.
  m_shown_count = m_track->level_count(0);
  gps::Track::LineView view;
  view.mode = 1;
  view.point = m_reference;
  // The longer side of the view in metres: 320 pixels at 10 metres per pixel give 3200.
  view.extent = std::max(m_follow->width(), m_follow->height()) * m_follow->scale();
  view.scale = m_follow->scale();
  Drawer drawer(&m_segments);
  m_track->for_each_line(view, walk_limit, &drawer);
}

void ControlMapTrack::append_point(const gps::Track::LinePoint& point) {
  // The first point becomes a segment of zero length, which gives the cursor an end to sit on and
  // the next point something to join.
  if (m_segments.empty())
    m_segments.push_back(TrackSegment{point, point});
  else
    m_segments.push_back(TrackSegment{m_segments.back().to, point});
  // An append leaves the view's generation unchanged, so the cached answer has to be dropped by
  // hand.
  forget_hit();
}

void ControlMapTrack::on_position(gps::Driver*, const GPSPoint&, const liba::DateTime&) {
  if (!m_track) return;
  const std::int32_t count = m_track->level_count(0);
  if (count <= m_shown_count) return;
  m_shown_count = count;
  // The first nine new points are appended. The tenth only raises m_changes to 10, which makes the
  // next paint() walk the track again and pick it up.
  if (++m_changes > appends_before_walk) return;
  // The segment ends at the point as stored, not at the live fix.
  GPSPoint stored;
  if (!m_track->read_point(count - 1, stored)) return;
  append_point(gps::Track::LinePoint(stored, count - 1));
  invalidate();
}

// Track points are in the store's angle units and need converting first, unlike the GPSPoint
// values passed straight to m_follow->project().
atlas::engine::ProjectedPoint ControlMapTrack::project(const gps::Track::LinePoint& point) const {
  return m_follow->project_face(atlas::engine::Transformation::geo_to_face(
      gps::from_angle_units(point.longitude), gps::from_angle_units(point.latitude)));
}

void ControlMapTrack::paint(Canvas& canvas, Point area_position, Point area_size) {
  const Point half = point_divide(size(), 2);
  const atlas::engine::ProjectedPoint reference = m_follow->project(m_reference.longitude, m_reference.latitude);
  // How far the centre of the last walk has drifted from the middle of the view. On a 240-pixel
  // width a drift of 115 keeps the segments, and 120 calls for a new walk.
  const Point d{half.x - reference.x, half.y - reference.y};
  const bool moved_far = !reference.visible || d.x <= -half.x || d.y <= -half.y || d.x >= half.x || d.y >= half.y;
  // The scale has to differ by at least 1 metre per pixel: 5 to 5.9 keeps the segments, 5 to 6
  // rebuilds them.
  if (m_track && (m_changes > appends_before_walk || moved_far ||
                  std::trunc(m_follow->scale() - m_rebuild_scale) != 0))
    rebuild_segments();

  {
    ClipScope clip(canvas, position(), size());
    for (const TrackSegment& s : m_segments) {
      const auto from = project(s.from);
      const auto to = project(s.to);
      if (!from.visible || !to.visible) continue;
      canvas.draw_line(position() + Point{from.x, from.y}, position() + Point{to.x, to.y}, m_colour);
    }
    if (m_track && !m_segments.empty() && m_cursor_bitmap && !m_cursor_bitmap->empty()) {
      const gps::Track::LinePoint& last = m_segments.back().to;
      const auto at = project(last);
      GPSPoint point;
      // The course comes from the stored point, as a segment carries only position and index; if
      // it cannot be read, the cursor points north.
      const double course = m_track->read_point(last.index, point) ? point.course : 0.0;
      if (at.visible)
        draw_rotated_at(canvas, position(), size(), position() + Point{at.x, at.y}, m_cursor_bitmap->rows(),
                        Point{0, 0}, m_cursor.size(), point_divide(m_cursor.size(), 2),
                        course - m_follow->rotation(), true, true);
    }
  }
  Control::paint(canvas, area_position, area_size);
}

ControlMapTrack::Hit ControlMapTrack::find_segment_end(Point p) const {
  // hit_test() and point_index_at() often ask about the same point, and this saves projecting up
  // to about a thousand ends again. Misses are remembered too.
  if (m_hit_valid && p == m_hit_point && m_hit_generation == m_follow->generation()) return m_hit;
  m_hit_point = p;
  m_hit = Hit{};
  m_hit_valid = true;
  m_hit_generation = m_follow->generation();
  std::int64_t best = 1000000;
  for (std::size_t i = 0; i < m_segments.size(); ++i)
    for (int end = 0; end < 2; ++end) {
      const auto at = project(end == 0 ? m_segments[i].from : m_segments[i].to);
      if (!at.visible) continue;
      const std::int64_t dist = std::llabs(std::int64_t{p.x} - position().x - at.x) +
                                std::llabs(std::int64_t{p.y} - position().y - at.y);
      // The limit is exclusive: offsets of 6 and 3 hit, 5 and 5 do not. On a tie the earlier end
      // wins, so a joint is reported as the to point of the first segment.
      if (dist < hit_distance && dist < best) {
        best = dist;
        m_hit = Hit{static_cast<std::int32_t>(i), end};
      }
    }
  return m_hit;
}

bool ControlMapTrack::hit_test(Point p) const {
  if (!m_track) return false;
  return find_segment_end(p).segment >= 0;
}

std::int32_t ControlMapTrack::point_index_at(Point p) const {
  const Hit hit = find_segment_end(p);
  if (hit.segment < 0) return -1;
  const TrackSegment& s = m_segments[static_cast<std::size_t>(hit.segment)];
  return hit.end == 0 ? s.from.index : s.to.index;
}

// Looks only at to points, so the start of the chain is never returned. With to-indices 4, 8 and
// 12, 8 leads to 12 and 12 gives -1.
std::int32_t ControlMapTrack::next_point_index(std::int32_t i) const {
  for (const TrackSegment& s : m_segments)
    if (s.to.index > i) return s.to.index;
  return -1;
}

// Searches from the end so that the nearest lower index comes first: among 4, 8 and 12, 12 leads
// to 8 and 4 gives -1.
std::int32_t ControlMapTrack::previous_point_index(std::int32_t i) const {
  for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
    if (it->to.index < i) return it->to.index;
  return -1;
}

}  // namespace skinner
