// Scroll bars: range repair and limits, stepping, the thumb drag, auto-repeat and the layout.
#include "ui/widgets/ScrollBar.h"

#include <algorithm>

namespace skinner {
namespace {

// The coordinate along the bar's axis, and the one across it.
std::int32_t along(Point p, bool vertical) { return vertical ? p.y : p.x; }
// The inverse of along: it turns an axis value and a cross value back into a point, so the layout
// is written once for both directions.
Point make(std::int32_t a, std::int32_t c, bool vertical) { return vertical ? Point{c, a} : Point{a, c}; }

}  // namespace

// Each part joins the bar's inner container, which therefore has to exist before the parts are
// built. The pointer back to the bar lets a part report presses and drags.
ControlScrollBar::Button::Button(ControlScrollBar& bar, const std::wstring& kind_path)
    : ControlButton(bar.inner(), kind_path, with_kind_path), m_bar(&bar) {
  set_want_focus(false);
}

void ControlScrollBar::Button::on_pointer_move(Point p) {
  ControlButton::on_pointer_move(p);
  // Subtracting the grab offset gives the place where the part's corner should go, so the thumb
  // does not jump to the pointer when it is caught in the middle. drag_thumb ignores the other
  // parts.
  if (pressed_by_pointer()) m_bar->drag_thumb(*this, p - m_grab_offset);
}

void ControlScrollBar::Button::on_pointer_down(Point p, bool double_click) {
  if (m_repeat_period != 0) {
    // The countdown delays the repeat: five ticks bring it from 5 to 0, and the sixth takes it
    // below zero and makes the first repeated step. A period of 0 means no repeat at all.
    m_repeat_countdown = 5;
    start_timer(m_repeat_period);
  }
  m_grab_offset = p - position();
  ControlButton::on_pointer_down(p, double_click);
  m_bar->step_by(*this);  // last: the scroll event's handler may destroy the bar and its parts
}

void ControlScrollBar::Button::on_pointer_up(Point p, bool double_click) {
  // Without this the timer would go on ticking after the release.
  stop_timer();
  ControlButton::on_pointer_up(p, double_click);
}

void ControlScrollBar::Button::on_timer(std::uintptr_t) {
  if (!pressed_by_pointer() && !pressed_by_key()) return;
  --m_repeat_countdown;
  // A disabled part makes no steps, for instance when it is disabled while still held.
  if (m_repeat_countdown < 0 && is_enabled()) m_bar->step_by(*this);
}

// The base class is built first, so inner() is ready when the parts join it. Both spaces use the
// same "KindSpace" entry.
ControlScrollBar::ControlScrollBar(Container& owner, const std::wstring& name, Kind kind)
    : ControlPanel(owner, name, kind),
      m_min_part(*this, get_string(L"KindMin", L"")),
      m_max_part(*this, get_string(L"KindMax", L"")),
      m_space_before(*this, get_string(L"KindSpace", L"")),
      m_space_after(*this, get_string(L"KindSpace", L"")),
      m_thumb(*this, get_string(L"KindTrack", L"")) {}

ControlScrollBar::~ControlScrollBar() = default;

// Every change of position, range or page passes through here, so the repair and the limits live
// in one place. The highest position is the maximum less one page: with a range of 0 to 100 and a
// page of 20, a request for 95 ends at 80.
void ControlScrollBar::set_position(std::int32_t p) {
  if (m_max < m_min) m_max = m_min;
  // Computed in 64 bits: a skin may give a range near the ends of the 32-bit span.
  const std::int64_t range = std::int64_t{m_max} - m_min;
  // With the page held within 0 and the range, top cannot fall below m_min, which std::clamp
  // requires.
  if (m_page > range) m_page = static_cast<std::int32_t>(range);
  if (m_page < 0) m_page = 0;
  const std::int32_t top = static_cast<std::int32_t>(std::int64_t{m_max} - m_page);
  const std::int32_t limited = std::clamp(p, m_min, top);
  // A position that stays the same raises no scroll event and does no layout. Callers that changed
  // the range or page must therefore do the layout themselves.
  if (limited == m_position) return;
  m_position = limited;
  layout_parts();
  invalidate();
  on_scroll(this);  // last: its handler may destroy the bar
}

void ControlScrollBar::set_range(std::int32_t min, std::int32_t max) {
  if (min == m_min && max == m_max) return;
  m_min = min;
  m_max = max;
  // The scroll event inside set_position may destroy the bar, so this token is tested before any
  // member is touched again.
  const auto life = this->life();
  set_position(m_position);
  if (life.expired()) return;
  // The thumb's length and place depend on the range even when the position stayed the same.
  layout_parts();
  invalidate();
}

void ControlScrollBar::set_page(std::int32_t page) {
  if (page == m_page) return;
  m_page = page;
  const auto life = this->life();
  // A larger page lowers the highest position and may pull the present one back: with a range of 0
  // to 100 at position 80, a page of 40 moves it to 60.
  set_position(m_position);
  if (life.expired()) return;
  layout_parts();
}

// The buttons at the ends move by a line, the spaces beside the thumb by a page, and the thumb
// itself not at all.
void ControlScrollBar::step_by(const Button& part) {
  const std::int64_t p = m_position;
  std::int64_t target = p;
  if (&part == &m_min_part) target = p - m_line_step;
  else if (&part == &m_max_part) target = p + m_line_step;
  else if (&part == &m_space_before) target = p - m_page;
  else if (&part == &m_space_after) target = p + m_page;
  else return;
  // The target is limited to 32 bits before the cast, so a step near the end of the span cannot
  // wrap around; set_position then applies the bar's own range.
  set_position(static_cast<std::int32_t>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX)));
}

std::int32_t ControlScrollBar::thumb_border() const {
  const Point b = m_thumb.get_looks().normal.picture.border_size();
  return along(b, m_vertical);
}

// Reverses the layout: the thumb's wanted start becomes a fraction of the track and then a
// position. With a bar of 120 at 0, buttons of 10, no thumb border and a range of 0 to 100, a
// target of 60 gives (60 - 10) / 100 = 0.5 and position 50.
void ControlScrollBar::drag_thumb(const Button& part, Point target) {
  if (&part != &m_thumb) return;
  const std::int32_t len = along(size(), m_vertical) - along(m_min_button_size, m_vertical) -
                           along(m_max_button_size, m_vertical) - thumb_border();
  double f = 0;
  if (len != 0)
    f = static_cast<double>(along(target, m_vertical) - along(m_min_button_size, m_vertical) -
                            along(position(), m_vertical)) /
        len;
  f = std::clamp(f, 0.0, 1.0);
  const double range = static_cast<double>(std::int64_t{m_max} - m_min);
  set_position(static_cast<std::int32_t>(m_min + static_cast<std::int64_t>(range * f)));
}

bool ControlScrollBar::set_bounds(Point position, Point size) {
  const bool changed = ControlPanel::set_bounds(position, size);
  // The panel lays out its inner children first, so the parts are placed after that and keep the
  // places given here.
  layout_parts();
  return changed;
}

void ControlScrollBar::layout_parts() {
  const bool v = m_vertical;
  const double range = static_cast<double>(std::int64_t{m_max} - m_min);
  // f is the share of the range before the page and g the share of the page itself. With an empty
  // range they stay 0 and 1, so the thumb fills the track.
  double f = 0;
  double g = 1.0;
  if (range != 0) {
    f = (m_position - static_cast<double>(m_min)) / range;
    g = m_page / range;
  }
  f = std::clamp(f, 0.0, 1.0);
  // Limiting g to what f leaves keeps the space after the thumb from getting a negative length.
  g = std::clamp(g, 0.0, 1.0 - f);

  Button* const parts[] = {&m_min_part, &m_max_part, &m_space_before, &m_space_after, &m_thumb};
  const Point bar = position();
  const Point bar_size = size();
  const std::int32_t length = along(bar_size, v);
  // A bar without length has no room for parts, so they all shrink to empty rectangles.
  if (length <= 0) {
    for (Button* part : parts) part->set_bounds(Point{}, Point{});
    return;
  }
  const std::int32_t thickness = v ? bar_size.x : bar_size.y;
  const std::int32_t cross = v ? bar.x : bar.y;
  const std::int32_t min_len = along(m_min_button_size, v);
  const std::int32_t max_len = along(m_max_button_size, v);
  // Only the size across the bar is renewed; the button's length along it is kept from the skin.
  m_min_button_size = make(min_len, thickness, v);
  m_max_button_size = make(max_len, thickness, v);
  const std::int32_t origin = along(bar, v);
  const std::int32_t max_at = origin + length - max_len;
  m_min_part.set_bounds(make(origin, cross, v), make(min_len, thickness, v));
  m_max_part.set_bounds(make(max_at, cross, v), make(max_len, thickness, v));

  const std::int32_t border = thumb_border();
  // The thumb's border is set aside before the track is shared out, so even a tiny page leaves the
  // thumb as long as its border.
  const std::int32_t track = std::max(0, length - max_len - min_len - border);
  const std::int32_t start = origin + min_len;
  const std::int32_t thumb_at = static_cast<std::int32_t>(track * f + start);
  const std::int32_t e = static_cast<std::int32_t>(track * (1.0 - f - g));
  // Measured back from the max button, so pixels lost to truncation go to the thumb and leave no
  // gap. With a length of 120, buttons of 10, a range of 0 to 100, position 50 and page 25, the
  // thumb runs from 60 to 85.
  const std::int32_t after_at = max_at - e;
  m_space_before.set_bounds(make(start, cross, v), make(thumb_at - start, thickness, v));
  m_space_after.set_bounds(make(after_at, cross, v), make(e, thickness, v));
  m_thumb_size = make(after_at - thumb_at, thickness, v);
  m_thumb.set_bounds(make(thumb_at, cross, v), m_thumb_size);
}

void ControlScrollBar::load() {
  ControlPanel::load();
  m_vertical = get_int(L"Vertical", 0) != 0;
  const std::int32_t min_button = get_scaled_int(L"MinButtonSize", 0);
  const std::int32_t max_button = get_scaled_int(L"MaxButtonSize", 0);
  // Stored as a square, so the length can be read along either axis; the layout replaces the side
  // across the bar.
  m_min_button_size = Point{min_button, min_button};
  m_max_button_size = Point{max_button, max_button};
  // The range and page are taken as the skin gives them; set_position is what repairs them.
  m_min = get_int(L"Min", 0);
  m_max = get_int(L"Max", 0);
  m_page = get_int(L"Page", 1);
}

}  // namespace skinner
