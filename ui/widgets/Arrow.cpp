// The rotated arrow.
#include "ui/widgets/Arrow.h"

#include "ui/Canvas.h"

namespace skinner {

void ControlArrow::load() {
  Control::load();
  m_arrow = get_image(L"Arrow", L"");
  m_bitmap = std::make_unique<AlphaBitmap>(AlphaBitmap::from_image(m_arrow, true));
  m_background = get_image(L"Background", L"");
  m_placement = get_point(L"ArrowPlacement", Point{0, 0});
}

Point ControlArrow::pivot() const {
  const SlicePoints& p = m_arrow.points();
  return Point{(p.p2.x + p.p3.x) / 2 - p.p1.x, (p.p2.y + p.p3.y) / 2 - p.p1.y};
}

void ControlArrow::paint(Canvas& canvas, Point area_position, Point area_size) {
  m_background.draw(canvas, position(), size());
  // The rotated drawing copies out only the box the arrow can cover within the control, not the
  // whole control, so a huge control from a broken skin costs no huge scratch bitmap.
  if (m_bitmap && !m_bitmap->empty())
    draw_rotated_at(canvas, position(), size(), position() + m_placement, m_bitmap->rows(), Point{0, 0},
                    m_arrow.size(), pivot(), get_angle(), true, true);
  Control::paint(canvas, area_position, area_size);
}

}  // namespace skinner
