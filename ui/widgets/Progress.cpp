// The progress bar and slider.
#include "ui/widgets/Progress.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"

namespace skinner {

// Maps pointer positions to fractions and fractions back to pictures. A press or a drag runs
// through value_at and is only proposed to the owner; the bar moves once the owner calls
// set_value, which repaints and announces the change. The base class holds the value and the drag
// state, and the derived class supplies the geometry. Its value_at and paint must agree on
// direction and thumb size, or the thumb would not follow the pointer.
void ControlProgressBase::on_pointer_down(Point p, bool double_click) {
  if (double_click) return;
  m_dragging = true;
  notify_value_changing(value_at(p));
}

// Moves count only between a press and its release; plain hovering proposes nothing.
void ControlProgressBase::on_pointer_move(Point p) {
  if (m_dragging) notify_value_changing(value_at(p));
}

void ControlProgressBase::on_pointer_up(Point, bool) { m_dragging = false; }

void ControlProgressBase::load() {
  Control::load();
  m_background = get_image(L"Background", L"");
  m_track = get_image(L"Track", L"");
  m_track_disabled = get_image(L"TrackDisabled", L"");
}

void ControlProgressBase::set_value(double value) {
  // This test has to come before the clamp, which would let a NaN through.
  if (std::isnan(value)) return;
  value = std::clamp(value, 0.0, 1.0);
  // An unchanged value ends here, so an owner that sets the value again from its change handler
  // does not start an endless round.
  if (value == m_value) return;
  m_value = value;
  invalidate();
  notify_value_changed();  // last: its handler may destroy the bar
}

void ControlProgress::load() {
  ControlProgressBase::load();
  m_orientation = get_int(L"Orientation", left_right);
  m_progress = get_image(L"Progress", L"");
  m_track_size = get_scaled_int(L"TrackSize", 0);
}

double ControlProgress::value_at(Point p) const {
  const std::int64_t x = position().x, y = position().y, w = size().x, h = size().y;
  // Half the thumb is taken off so that the pointer stands for the thumb's middle. From left to
  // right, with x 10, width 110 and a thumb of 10, a pointer at 65 gives (65 - 5 - 10) / (110 -
  // 10) = 0.5.
  const std::int64_t t = m_track_size, half = m_track_size / 2;
  std::int64_t num = 0, den = 0;
  switch (m_orientation) {
    case top_down: num = p.y - half - y, den = h - t; break;
    case right_left: num = x + w - half - p.x, den = w - t; break;
    case bottom_up: num = y + h - half - p.y, den = h - t; break;
    case left_right: num = p.x - half - x, den = w - t; break;
    default: return 0.0;
  }
  // A thumb exactly as long as the track has no way to go, so the value is 0 instead of a division
  // by zero.
  if (den == 0) return 0.0;
  return std::clamp(double(num) / double(den), 0.0, 1.0);
}

void ControlProgress::paint(Canvas& canvas, Point area_position, Point area_size) {
  const Point pos = position();
  const std::int32_t w = size().x, h = size().y;
  const std::int32_t t = m_track_size;
  const double v = get_value();
  // Lengths along the track; a thumb longer than the track leaves nothing to fill.
  auto part = [](double fraction, std::int32_t length) { return std::max(truncate_to_int(fraction * length), 0); };
  // The thumb travels only the part of the track that it does not cover itself.
  const std::int32_t free_x = std::max(w - t, 0), free_y = std::max(h - t, 0);
  switch (m_orientation) {
    case top_down:
      m_background.draw(canvas, pos, size());
      m_progress.draw(canvas, pos, Point{w, part(v, free_y)});
      break;
    case left_right:
      m_background.draw(canvas, pos, size());
      m_progress.draw(canvas, pos, Point{part(v, free_x), h});
      break;
    case bottom_up:
      // Where the value grows upward or leftward, the full progress picture goes down first and
      // the background then covers the unfilled start. With height 110, a thumb of 10 and value
      // 0.25, going bottom up, the background covers the top 75 pixels and the thumb follows at
      // 75.
      m_progress.draw(canvas, pos, size());
      m_background.draw(canvas, pos, Point{w, part(1.0 - v, free_y)});
      break;
    case right_left:
      m_progress.draw(canvas, pos, size());
      m_background.draw(canvas, pos, Point{part(1.0 - v, free_x), h});
      break;
    default:
      break;
  }
  const ImageRef& thumb = is_enabled() ? m_track : m_track_disabled;
  const std::int32_t thumb_t = std::max(t, 0);
  // The thumb's offset is the length of the strip drawn before it, so it sits at the border
  // between filled and unfilled. An unknown orientation draws neither strips nor thumb.
  switch (m_orientation) {
    case top_down: thumb.draw(canvas, pos + Point{0, part(v, free_y)}, Point{w, thumb_t}); break;
    case right_left: thumb.draw(canvas, pos + Point{part(1.0 - v, free_x), 0}, Point{thumb_t, h}); break;
    case bottom_up: thumb.draw(canvas, pos + Point{0, part(1.0 - v, free_y)}, Point{w, thumb_t}); break;
    case left_right: thumb.draw(canvas, pos + Point{part(v, free_x), 0}, Point{thumb_t, h}); break;
    default: break;
  }
  Control::paint(canvas, area_position, area_size);
}

}  // namespace skinner
