// A picture turned by an angle over a background: the base of the speedometer needle and of the
// compass. The arrow picture is rendered once per load into a 32-bit bitmap with power-of-two
// sides and drawn rotated about the middle of its centre area.
#pragma once

#include <memory>

#include "ui/AlphaBitmap.h"
#include "ui/Control.h"

namespace skinner {

class ControlArrow : public Control {
 public:
  ControlArrow(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  // Radians, positive turning clockwise on the screen; the compass computes its own.
  virtual double get_angle() const { return m_angle; }
  // Stores the angle without repainting (callers invalidate).
  void set_angle(double angle) { m_angle = angle; }
  // "Arrow", "Background", "ArrowPlacement".
  void load() override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;

  Point arrow_placement() const { return m_placement; }
  // The point of the arrow picture that turns, relative to its outer top-left corner.
  Point pivot() const;
  const AlphaBitmap* arrow_bitmap() const { return m_bitmap.get(); }

 private:
  Point m_placement;
  ImageRef m_arrow;
  ImageRef m_background;
  std::unique_ptr<AlphaBitmap> m_bitmap;
  double m_angle = 0.0;
};

}  // namespace skinner
