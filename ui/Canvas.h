// What a widget paints on: the surface of the form being painted and the rectangle that the paint
// covers, in form coordinates (the canvas does not translate). Drawing is clipped to that
// rectangle, and a widget's own clip can only narrow it, so a control never draws over what lies
// outside the area being repainted. A widget that clips its drawing to its own rectangle does so
// with a ClipScope, which narrows the clip it finds and gives that clip back when it ends.
#pragma once

#include "base/Nocopy.h"
#include "platform/graphics/Surface.h"
#include "ui/Color.h"
#include "ui/Point.h"

namespace skinner {

class CanvasImpl : private liba::Nocopy {
 public:
  // Clips the surface to the painted rectangle at once; destruction leaves the surface as it is.
  CanvasImpl(platform::gfx::Surface& surface, Point origin, Point size);
  virtual ~CanvasImpl() = default;

  platform::gfx::Surface& surface() const { return *m_surface; }
  Point origin() const { return m_origin; }
  Point size() const { return m_size; }
  platform::gfx::Rect painted_rect() const { return rect_of(m_origin, m_size); }

 private:
  platform::gfx::Surface* m_surface;
  Point m_origin;
  Point m_size;
};

class Canvas {
 public:
  explicit Canvas(CanvasImpl& impl) : m_impl(&impl) {}

  // Clips to the rectangle from position to position + size, within the painted rectangle.
  void set_clip(Point position, Point size);
  // Clips back to the painted rectangle.
  void reset_clip();
  // Fills position .. position + size (right and bottom edges excluded) with R, G, B of the colour.
  void fill_rect(Point position, Point size, Color colour);
  // A one-pixel line from `from` towards `to`, the end point itself not drawn.
  void draw_line(Point from, Point to, Color colour);

  // Pictures and text draw on the same surface, within its clip.
  platform::gfx::Surface& surface() const { return m_impl->surface(); }
  CanvasImpl& impl() const { return *m_impl; }

 private:
  CanvasImpl* m_impl;
};

// Narrows the canvas's clip to position .. position + size, intersected with the clip in force, for
// the scope's life; the clip in force before is restored at its end. Scopes nest.
class ClipScope : private liba::Nocopy {
 public:
  ClipScope(Canvas& canvas, Point position, Point size);
  ~ClipScope();

 private:
  Canvas* m_canvas;
  platform::gfx::Rect m_saved;
};

}  // namespace skinner
