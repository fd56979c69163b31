/*
 * Turns a track's stored points into a graph in pixels, and draws the range bar and axis scale
 * beside it. A rebuild walks the document's window through the line processor, reads a value for
 * each collected vertex and derives the padded bounds; the pixel positions are computed from these
 * on demand. New fixes are appended between rebuilds, as long as they fit the bounds. Window and
 * cursor come from the shared document at each use, so a changed window moves the existing points
 * at the next paint, but only a rebuild collects others.
 */
#include "app/ProfileWidgets.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"

namespace app {
namespace {

using skinner::Point;

// The document's window [first, last); [0, 1) without a document.
std::pair<std::int32_t, std::int32_t> window() {
  if (const Document* d = Document::instance()) return {d->window_first(), d->window_last()};
  return {0, 1};
}

// An empty or reversed range gives 0, which also avoids dividing by zero. For example, 15 between
// 10 and 30 gives 0.25.
double fraction(double v, double low, double high) {
  if (!(high > low)) return 0.0;
  return std::clamp((v - low) / (high - low), 0.0, 1.0);
}

}  // namespace

// The values stay 0 here; rebuild fills them in after the walk.
void AltitudeLineProcessor::process(const gps::Track::LinePoint& from, const gps::Track::LinePoint& to) {
  if (m_points.empty()) m_points.push_back({from, 0.0});
  m_points.push_back({to, 0.0});
}

ControlAltitudeTrack::ControlAltitudeTrack(skinner::Container& owner, const std::wstring& name, Kind kind)
    : ControlButton(owner, name, kind) {}

ControlAltitudeTrack::~ControlAltitudeTrack() = default;

// The pointer is kept and read again on later fixes, so pass null before the track is destroyed.
// Null leaves an empty graph.
void ControlAltitudeTrack::set_track(gps::Track* track) {
  m_track = track;
  rebuild();
}

void ControlAltitudeTrack::load() {
  Control::load();
  m_colour = get_color(L"Track", skinner::Color{0, 0, 0, 255});
  m_cursor_point = get_image(L"CursorPoint", L"");
  m_cursor_line = get_image(L"CursorLine", L"");
}

void ControlAltitudeTrack::rebuild() {
  m_fixes = 0;
  m_points.clear();
  const std::int32_t limit = std::max(2 * size().x, 2);
  // Room for the walk's points plus those that on_position appends before the next full rebuild.
  m_points.reserve(static_cast<std::size_t>(limit) + fixes_before_rebuild);
  invalidate();
  if (!m_track) return;
  m_shown_count = m_track->level_count(0);
  m_lower = 1000000.0;
  m_upper = -1000000.0;
  const auto [first, last] = window();
  gps::Track::LineView view;
  view.mode = 0;
  view.first_index = first;
  view.last_index = last;
  AltitudeLineProcessor processor(m_points);
  m_track->for_each_line(view, limit, &processor);
  for (GraphPoint& p : m_points) {
    GPSPoint point;
    // A point that cannot be read counts as 0 and so also takes part in the bounds.
    p.value = m_track->read_point(p.vertex.index, point) ? value(point) : 0.0;
    m_lower = std::min(m_lower, p.value);
    m_upper = std::max(m_upper, p.value);
  }
  // Without points the bounds are those of a zero, not of the search's starting values.
  if (m_points.empty()) m_lower = m_upper = 0.0;
  // A flat graph still needs a span: a constant 50 becomes 49 to 51, and 48.5 to 51.5 after
  // padding.
  if (m_upper <= m_lower) {
    m_upper = m_lower + 1;
    m_lower = m_lower - 1;
  }
  // The margin lets later fixes go a little beyond the old extremes without forcing a rebuild: 100
  // to 200 becomes 75 to 225.
  const double pad = (m_upper - m_lower) * 0.25;
  m_upper += pad;
  m_lower -= pad;
}

// The base fills the bounds through the overridden value(), and its padding can push the lower one
// under zero: speeds 0 to 20 give -5 to 25, cut here to 0 to 25.
void ControlSpeedTrack::rebuild() {
  ControlAltitudeTrack::rebuild();
  m_lower = std::max(m_lower, 0.0);
}

void ControlAltitudeTrack::on_position(gps::Driver*, const GPSPoint&, const liba::DateTime&) {
  if (!m_track) return;
  const std::int32_t count = m_track->level_count(0);
  if (count <= m_shown_count) return;
  m_shown_count = count;
  // Only fixes that made the track longer count. The periodic rebuild picks up the current window
  // and thins the appended points again.
  if (++m_fixes >= fixes_before_rebuild) {
    rebuild();
    return;
  }
  // The graph grows by the point as the track stored it.
  GPSPoint stored;
  if (!m_track->read_point(count - 1, stored)) return;
  const double v = value(stored);
  // Drawing would clamp such a value to the edge, so the bounds are computed anew instead.
  if (v < m_lower || v > m_upper) {
    rebuild();
    return;
  }
  m_points.push_back({gps::Track::LinePoint(stored, count - 1), v});
  invalidate();
}

// Larger values lie higher, hence 1 - yf: in a control 100 pixels high, a fraction of 0.75 lands
// 25 below the top. An index outside the window is held at the left or right edge.
Point ControlAltitudeTrack::screen_position(std::size_t i) const {
  const auto [first, last] = window();
  const GraphPoint& p = m_points[i];
  const double xf = fraction(p.vertex.index, first, last);
  const double yf = fraction(p.value, m_lower, m_upper);
  return Point{position().x + skinner::truncate_to_int(size().x * xf),
               position().y + skinner::truncate_to_int(size().y * (1.0 - yf))};
}

// Takes x in the same coordinates as screen_position, including the control's own position.
std::int32_t ControlAltitudeTrack::point_at(std::int32_t x) const {
  if (m_points.empty()) return -1;
  for (std::size_t i = 0; i < m_points.size(); ++i)
    if (screen_position(i).x >= x) return m_points[i].vertex.index;
  return m_points.back().vertex.index;
}

std::int32_t ControlAltitudeTrack::next_point(std::int32_t index) const {
  for (const GraphPoint& p : m_points)
    if (p.vertex.index > index) return p.vertex.index;
  return -1;
}

// With nothing earlier in the graph, the result is one below its first index, which leads out of
// the window: for points 10, 20, 30, index 20 gives 10 and index 10 gives 9.
std::int32_t ControlAltitudeTrack::previous_point(std::int32_t index) const {
  if (m_points.empty()) return -1;
  for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
    if (it->vertex.index < index) return it->vertex.index;
  return m_points.front().vertex.index - 1;
}

void ControlAltitudeTrack::paint(skinner::Canvas& canvas, Point, Point) {
  if (!m_track) return;
  skinner::ClipScope clip(canvas, position(), size());
  if (m_points.empty()) return;
  const Document* document = Document::instance();
  const std::int32_t current = document ? document->current_point() : -1;
  Point cursor = screen_position(0);
  Point previous = cursor;
  for (std::size_t i = 1; i < m_points.size(); ++i) {
    const Point here = screen_position(i);
    canvas.draw_line(previous, here, m_colour);
    // Ends on the last graph point not after the current one: for points 10, 20, 30 and current
    // 25, that is 20. If none qualifies, the cursor stays on the first point.
    if (current >= m_points[i].vertex.index) cursor = here;
    previous = here;
  }
  const std::int32_t top = position().y, height = size().y;
  const std::int32_t wl = m_cursor_line.size().x;
  const Point wp = m_cursor_point.size();
  // Without a selected point the line runs the full height; otherwise it is split around the point
  // picture. With height 100, a picture 10 high and the cursor at 40, the parts cover 0 to 35 and
  // 45 to 100.
  const bool following = !document || document->selected_point() == -1;
  if (following) {
    m_cursor_line.draw(canvas, Point{cursor.x - wl / 2, top}, Point{wl, height});
  } else {
    // A cursor point near the top or bottom edge leaves no room for a line part: never a negative size.
    m_cursor_line.draw(canvas, Point{cursor.x - wl / 2, top}, Point{wl, std::max(0, cursor.y - wp.y / 2 - top)});
    m_cursor_line.draw(canvas, Point{cursor.x - wl / 2, cursor.y + wp.y / 2},
                       Point{wl, std::max(0, top + height - wp.y / 2 - cursor.y)});
    m_cursor_point.draw(canvas, Point{cursor.x - wp.x / 2, cursor.y - wp.y / 2}, wp);
  }
}

void ControlRange::set_range(double a, double b) {
  // Swapping before clamping keeps low at or below high, so the painted bar has no negative width.
  if (b < a) std::swap(a, b);
  m_low = std::clamp(a, 0.0, 1.0);
  m_high = std::clamp(b, 0.0, 1.0);
  invalidate();
}

void ControlRange::load() {
  m_range = get_image(L"Range", L"");
  m_background = get_image(L"Background", L"");
  Control::load();
}

void ControlRange::paint(skinner::Canvas& canvas, Point area_position, Point area_size) {
  const std::int32_t w = size().x, h = size().y;
  m_background.draw(canvas, position(), size());
  // The extra pixel keeps an empty range visible, and the limit keeps a full one inside the
  // control: at width 100, 0.25 to 0.5 gives 26 pixels from 25.
  const std::int32_t bar = std::min(skinner::truncate_to_int((m_high - m_low) * w) + 1, w);
  // A bar at the very end (low = high = 1) stays on the last pixel instead of one past the control.
  const std::int32_t x = std::min(skinner::truncate_to_int(w * m_low), w - bar);
  m_range.draw(canvas, Point{position().x + x, position().y}, Point{bar, h});
  Control::paint(canvas, area_position, area_size);
}

void ControlScale::load() {
  m_top = get_image(L"Top", L"");
  m_bottom = get_image(L"Bottom", L"");
  m_center = get_image(L"Center", L"");
  m_space = get_image(L"Space", L"");
  Control::load();
}

void ControlScale::paint(skinner::Canvas& canvas, Point area_position, Point area_size) {
  const std::int32_t w = size().x;
  const std::int32_t ht = m_top.size().y, hb = m_bottom.size().y, hc = m_center.size().y;
  // Marks taller than the control leave no room for the stretches: no negative size.
  const std::int32_t gap = std::max(0, (size().y - hc - ht - hb) / 2);
  std::int32_t y = position().y;
  // Each call moves y down by the height drawn, so the order of the calls is the order on screen.
  // With height 100 and three marks of 10, both stretches are 35.
  const auto piece = [&](const skinner::ImageRef& picture, std::int32_t height) {
    picture.draw(canvas, Point{position().x, y}, Point{w, height});
    y += height;
  };
  piece(m_top, ht);
  piece(m_space, gap);
  piece(m_center, hc);
  piece(m_space, gap);
  piece(m_bottom, hb);
  Control::paint(canvas, area_position, area_size);
}

}  // namespace app
