/*
 * Paints the map's overlay layers and supplies the zoom steps. A layer's load() reads its colours,
 * fonts and pictures, and its paint() depends on them, so load() has to run first. Layers tied to
 * a place ask the shared m_follow to project longitude and latitude into pixels relative to the
 * layer, then add position() before drawing. That projection belongs to the map page, so one
 * change of centre, scale or rotation moves them together. The layers' paint() methods finish with
 * Control::paint, whatever they drew or skipped themselves.
 */
#include "maps/MapOverlays.h"

#include <algorithm>
#include <cmath>

#include "maps/IconsCollection.h"
#include "maps/Labels.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace skinner {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;
constexpr double picture_sphere_radius = 6400000.0;  // the globe the projection draws

using atlas::engine::ProjectedPoint;

// The rectangle's picture, at its own size, centred on `centre`.
void draw_centred(Canvas& canvas, const ImageRef& picture, Point centre) {
  picture.draw(canvas, centre - point_divide(picture.size(), 2), picture.size());
}

// Initial great-circle bearing (radians clockwise from north) from one point to another.
double bearing(double lon1, double lat1, double lon2, double lat2) {
  const double p1 = lat1 * degrees_to_radians, p2 = lat2 * degrees_to_radians;
  const double dl = (lon2 - lon1) * degrees_to_radians;
  // The arguments are the east and north parts of the direction at the first point, in that order,
  // which makes the angle grow clockwise from north. From 0,0 to longitude 90 on the equator they
  // are 1 and 0, giving a quarter turn, due east.
  return std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
}

// Where the segment from m to p crosses the horizontal edge y = Y, x in [X, X + L].
bool cross_horizontal(Point m, Point p, std::int64_t X, std::int64_t Y, std::int64_t L, Point& out) {
  const bool m_below = m.y < Y, p_below = p.y < Y;
  // Ends on the same side are rejected first, so the division below never has a zero divisor.
  if (m_below == p_below || (m.y == Y && p.y == Y)) return false;
  // Each end is weighted by the other's distance from the edge, in 64 bits because the products
  // can outgrow an int. From (50,50) to (150,-50) with Y = 10: (50 * -60 + 150 * -40) / -100 = 90.
  const std::int64_t x = (std::int64_t{m.x} * (p.y - Y) + std::int64_t{p.x} * (Y - m.y)) / (std::int64_t{p.y} - m.y);
  if (x < X || x > X + L) return false;
  out = Point{static_cast<int>(x), static_cast<int>(Y)};
  return true;
}

// The same test with the axes exchanged: the edge is x = X and y must fall in [Y, Y + L].
bool cross_vertical(Point m, Point p, std::int64_t X, std::int64_t Y, std::int64_t L, Point& out) {
  const bool m_left = m.x < X, p_left = p.x < X;
  if (m_left == p_left || (m.x == X && p.x == X)) return false;
  const std::int64_t y = ((std::int64_t{p.x} - X) * m.y + (X - m.x) * std::int64_t{p.y}) / (std::int64_t{p.x} - m.x);
  if (y < Y || y > Y + L) return false;
  out = Point{static_cast<int>(X), static_cast<int>(y)};
  return true;
}

}  // namespace

// Gives the first step strictly above the scale, so 5 leads to 10 and 7 also leads to 10. From
// 20000 upwards it stays at 20000. The negated comparison lets a NaN scale return the first step,
// 1.
double next_scale_step(double metres_per_pixel) {
  for (double step : scale_steps)
    if (!(metres_per_pixel >= step)) return step;
  return scale_steps[std::size(scale_steps) - 1];
}

// The mirror search from the large end: 5 leads to 2, 7 leads to 5, and 1 or less stays at 1.
double previous_scale_step(double metres_per_pixel) {
  for (auto it = std::rbegin(scale_steps); it != std::rend(scale_steps); ++it)
    if (!(metres_per_pixel <= *it)) return *it;
  return scale_steps[0];
}

// --- target

ControlMapTarget::ControlMapTarget(Container& owner, const std::wstring& name, Kind kind,
                                   atlas::engine::TransformationFollow* follow)
    : Control(owner, name, kind), m_follow(follow) {}

void ControlMapTarget::set_point(const GPSPoint& point) {
  m_target = point;
  invalidate();
}

void ControlMapTarget::load() {
  Control::load();
  m_horizontal = get_image(L"Horiz", L"");
  m_vertical = get_image(L"Vert", L"");
  m_point = get_image(L"Point", L"");
}

void ControlMapTarget::paint(Canvas& canvas, Point area_position, Point area_size) {
  const ProjectedPoint projected = m_follow->project(m_target.longitude, m_target.latitude);
  const Point o = position(), s = size();
  const Point p = o + Point{projected.x, projected.y};
  // The right and bottom bounds are exclusive. A target outside the layer or not visible draws no
  // cross-hair at all.
  if (projected.visible && p.x >= o.x && p.x < o.x + s.x && p.y >= o.y && p.y < o.y + s.y) {
    const Point pt = m_point.size(), hz = m_horizontal.size(), vt = m_vertical.size();
    // The bars stop half a point picture short of the target on either side. With the layer at 0,
    // 200 wide, the target at 80 and a picture 20 wide, the left bar covers 0 to 70 and the right
    // one 90 to 200.
    m_horizontal.draw(canvas, Point{o.x, p.y}, Point{p.x - pt.x / 2 - o.x, hz.y});
    m_horizontal.draw(canvas, Point{p.x + pt.x / 2, p.y}, Point{o.x + s.x - pt.x / 2 - p.x, hz.y});
    m_vertical.draw(canvas, Point{p.x, o.y}, Point{vt.x, p.y - pt.y / 2 - o.y});
    m_vertical.draw(canvas, Point{p.x, p.y + pt.y / 2}, Point{vt.x, o.y + s.y - pt.y / 2 - p.y});
    m_point.draw(canvas, p - point_divide(pt, 2), pt);
  }
  Control::paint(canvas, area_position, area_size);
}

// --- destination

ControlMapDestinationRouting::ControlMapDestinationRouting(Container& owner, const std::wstring& name, Kind kind,
                                                           atlas::engine::TransformationFollow* follow)
    : Control(owner, name, kind), m_follow(follow) {
  set_z_order(z_order() + 1);
}

void ControlMapDestinationRouting::load() {
  Control::load();
  m_margin = get_point(L"Margin", Point{0, 0});
  m_direction = get_image(L"direction", L"");
  // Built once here from the picture just loaded, because paint() needs pixel rows to draw the
  // arrow rotated.
  m_direction_bitmap = std::make_unique<AlphaBitmap>(AlphaBitmap::from_image(m_direction, true));
  m_marker = get_image(L"destination", L"");
}

bool ControlMapDestinationRouting::arrow_placement(Point& at, double& angle) const {
  const Point s = size();
  if (s.x < 2 * m_margin.x || s.y < 2 * m_margin.y) return false;
  const ProjectedPoint projected = m_follow->project(m_destination.longitude, m_destination.latitude);
  Point p{projected.x, projected.y};
  // A destination inside the margins gets the marker, so there is no arrow to place.
  if (projected.visible && p.x >= m_margin.x && p.x < s.x - m_margin.x && p.y >= m_margin.y &&
      p.y < s.y - m_margin.y)
    return false;
  // The margin box is symmetric in the layer, so the segment from this centre to a destination
  // outside the box leaves through one of its edges.
  const Point m{s.x / 2, s.y / 2};
  if (!projected.visible) {
    // A destination the projection cannot place (far away, or behind the globe): aim along the
    // great circle from the map centre, as the view would show its direction, from a point far
    // beyond the box.
    const double b = bearing(m_follow->longitude(), m_follow->latitude(), m_destination.longitude,
                             m_destination.latitude) - m_follow->rotation();
    // Four times width plus height puts the aim point outside the box in any direction. A 200 by
    // 100 layer gives 1200, so a destination due right of the centre lands at (1300, 50).
    const double reach = 4.0 * (std::max(s.x, 1) + std::max(s.y, 1));
    p = Point{m.x + static_cast<int>(reach * std::sin(b)), m.y - static_cast<int>(reach * std::cos(b))};
  }
  const std::int64_t bw = std::int64_t{s.x} - 2 * m_margin.x, bh = std::int64_t{s.y} - 2 * m_margin.y;
  Point c{0, 0};
  // Tries top, bottom, left, then right, and stops at the first crossing, so a corner counts for
  // the earlier edge. With margins of 10, the 200 by 100 example crosses the right edge at (190,
  // 50).
  if (!cross_horizontal(m, p, m_margin.x, m_margin.y, bw, c) &&
      !cross_horizontal(m, p, m_margin.x, m_margin.y + bh, bw, c) &&
      !cross_vertical(m, p, m_margin.x, m_margin.y, bh, c))
    cross_vertical(m, p, m_margin.x + bw, m_margin.y, bh, c);
  at = c;
  // Screen y grows downwards, so the differences are taken as centre minus crossing and the result
  // is negated to turn clockwise. For (190, 50) this is -atan2(-90, 0), a quarter turn to the
  // right.
  angle = -std::atan2(static_cast<double>(s.x / 2 - c.x), static_cast<double>(s.y / 2 - c.y));
  return true;
}

void ControlMapDestinationRouting::paint(Canvas& canvas, Point area_position, Point area_size) {
  const Point s = size();
  // Repeats the size check of arrow_placement(), whose false result also covers a layer too small
  // for its margins; without it the marker would be drawn there.
  if (s.x >= 2 * m_margin.x && s.y >= 2 * m_margin.y) {
    Point at;
    double angle = 0;
    if (arrow_placement(at, angle)) {
      if (m_direction_bitmap && !m_direction_bitmap->empty())
        draw_rotated_at(canvas, position(), size(), position() + at, m_direction_bitmap->rows(), Point{0, 0},
                        m_direction.size(), point_divide(m_direction.size(), 2), angle, true, true);
    } else {
      const ProjectedPoint p = m_follow->project(m_destination.longitude, m_destination.latitude);
      draw_centred(canvas, m_marker, position() + Point{p.x, p.y});
    }
  }
  Control::paint(canvas, area_position, area_size);
}

// --- labels

ControlMapLabels::ControlMapLabels(Container& owner, const std::wstring& name, Kind kind,
                                   atlas::engine::TransformationFollow* follow, const Labels* labels)
    : Control(owner, name, kind), m_follow(follow), m_labels(labels) {
  set_z_order(z_order() + 1);
}

void ControlMapLabels::set_show_names(bool flag) {
  if (flag == m_show_names) return;
  m_show_names = flag;
  invalidate();
}

void ControlMapLabels::load() {
  m_font = get_font(L"fontLabel", L"");
  m_colour = get_color(L"colorLabel", Color{0, 0, 0, 0});
  Control::load();
}

void ControlMapLabels::paint(Canvas& canvas, Point area_position, Point area_size) {
  const IconsCollection* icons = IconsCollection::instance();
  if (m_labels && icons) {
    // Most labels of a large store lie far outside the view: they are passed over by their
    // latitude and longitude alone, before any projecting. A label can show only within the
    // angle `reach` of the centre (its icon or name reaching in from beyond the edge included).
    const double lon0 = m_follow->longitude(), lat0 = m_follow->latitude();
    // Half the diagonal reaches a corner, and the rest allows for icons and names that extend
    // inwards. A 240 by 320 layer gives 200 + 320 + 64 = 584 pixels.
    const double pixels = std::hypot(size().x, size().y) / 2 + std::max(size().x, size().y) + 64;
    // On a globe seen from afar, a point at angle a from the centre lies radius * sin(a) away from
    // it. At 100 metres per pixel, 584 pixels give 0.009125, or about 0.52 degrees.
    const double sine = pixels * m_follow->scale() / picture_sphere_radius;
    // From 1.0 up the view takes in the whole visible half of the globe, so nothing can be ruled
    // out by angle.
    const bool cull = sine < 1.0 && std::isfinite(lon0) && std::isfinite(lat0);
    double reach_degrees = 0, lon_reach_degrees = 360;
    if (cull) {
      const double reach = std::asin(sine);
      reach_degrees = reach / degrees_to_radians;
      // Meridians draw together towards the poles, so the longitude limit is worked out at the
      // highest latitude within reach. At latitude 60 a reach of 0.52 degrees becomes about 1.06
      // degrees of longitude. If a pole is within reach, the limit stays at 360 and rejects no
      // finite longitude.
      const double lat_max = std::min(90.0, std::fabs(lat0) + reach_degrees) * degrees_to_radians;
      const double s = std::sin(reach / 2) / std::cos(lat_max);
      if (s < 1.0) lon_reach_degrees = 2 * std::asin(s) / degrees_to_radians;
    }
    for (int i = 0; i < m_labels->size(); ++i) {
      const Label& label = (*m_labels)[i];
      if (cull) {
        // Written as a negated test so that a label with a NaN latitude is skipped too.
        if (!(std::fabs(label.point.latitude - lat0) <= reach_degrees)) continue;
        // The remainder folds the difference into -180 to 180, so 179.9 and -179.9 count as 0.2
        // degrees apart across the date line.
        const double dl = std::fabs(std::remainder(label.point.longitude - lon0, 360.0));
        if (!(dl <= lon_reach_degrees)) continue;
      }
      const ProjectedPoint projected = m_follow->project(label.point.longitude, label.point.latitude);
      if (!projected.visible) continue;
      const ImageRef* icon = icons->find(label.icon);
      // Without a known icon the name is left out as well.
      if (!icon) continue;
      const Point p = position() + Point{projected.x, projected.y};
      draw_centred(canvas, *icon, p);
      if (m_show_names) {
        const Point extent = m_font.text_extent(label.name);
        // The name starts three quarters of the icon's width right of its centre: 12 pixels for a
        // 16-pixel icon, 4 beyond its edge. Half the text height is taken off to centre it
        // vertically.
        const Point at{p.x + static_cast<int>(std::trunc(icon->size().x * 0.75)), p.y + extent.y / -2};
        m_font.draw_text(canvas, m_colour, label.name, at, extent, HAlignment::LEFT, VAlignment::VCENTER);
      }
    }
  }
  Control::paint(canvas, area_position, area_size);
}

// --- grid

void ControlMapGrid::load() {
  Control::load();
  m_colour = get_color(L"Grid", Color{0, 0, 0, 0});
  // The present step is the default, so a skin without the key keeps 50 on the first load.
  m_step = get_scaled_int(L"GridSize", m_step);
}

void ControlMapGrid::paint(Canvas& canvas, Point area_position, Point area_size) {
  const Point o = position(), s = size();
  // A step below one pixel draws no grid rather than looping forever.
  if (m_step >= 1 && s.x > 0 && s.y > 0) {
    // Half the remainder goes before the first line to centre the grid: width 240 and step 50 give
    // lines at 20, 70, 120, 170 and 220.
    for (int x = (s.x % m_step) / 2; x < s.x; x += m_step)
      canvas.draw_line(Point{o.x + x, o.y}, Point{o.x + x, o.y + s.y}, m_colour);
    for (int y = (s.y % m_step) / 2; y < s.y; y += m_step)
      canvas.draw_line(Point{o.x, o.y + y}, Point{o.x + s.x, o.y + y}, m_colour);
  }
  Control::paint(canvas, area_position, area_size);
}

// --- scale

ControlMapScale::ControlMapScale(Container& owner, const std::wstring& name, Kind kind,
                                 atlas::engine::TransformationFollow* follow, const atlas::DistanceFormat* format)
    : Control(owner, name, kind), m_follow(follow), m_format(format) {}

void ControlMapScale::load() {
  Control::load();
  m_font = get_font(L"Scale", L"");
  m_colour = get_color(L"Scale", Color{0, 0, 0, 0});
  m_picture = get_image(L"Scale", L"");
}

std::wstring ControlMapScale::text() const {
  const double across = m_follow->scale() * size().x;
  // Up to and including 2500 metres the short format is used: 240 pixels at 10 metres each give
  // 2400 and stay short, while at 20 they give 4800 and switch.
  if (across <= 2500.0)
    return m_format->format_short_distance(across, 1) + L" " + m_format->short_distance_units(get_properties());
  return m_format->format_distance(across, 1) + L" " + m_format->distance_units(get_properties());
}

void ControlMapScale::paint(Canvas& canvas, Point area_position, Point area_size) {
  m_picture.draw(canvas, position(), size());
  m_font.draw_text(canvas, m_colour, text(), position(), size(), HAlignment::CENTER, VAlignment::TOP);
  Control::paint(canvas, area_position, area_size);
}

}  // namespace skinner
