// Canvas operations over the platform raster operations.
#include "ui/Canvas.h"

#include "platform/graphics/Raster.h"

namespace skinner {

// The clip is state of the surface itself, so everything that draws on the surface afterwards is
// bound by it.
CanvasImpl::CanvasImpl(platform::gfx::Surface& surface, Point origin, Point size)
    : m_surface(&surface), m_origin(origin), m_size(size) {
  m_surface->set_clip(painted_rect());
}

// Starts from the painted rectangle and not from the clip in force, so it can widen a clip set
// before, that of an open ClipScope included.
void Canvas::set_clip(Point position, Point size) {
  surface().set_clip(rect_of(position, size).intersected(m_impl->painted_rect()));
}

void Canvas::reset_clip() { surface().set_clip(m_impl->painted_rect()); }

ClipScope::ClipScope(Canvas& canvas, Point position, Point size)
    : m_canvas(&canvas), m_saved(canvas.surface().clip()) {
  canvas.surface().set_clip(rect_of(position, size).intersected(m_saved));
}

// Puts back the saved rectangle whatever was set meanwhile, so the canvas must outlive the scope
// and nested scopes must end in reverse order.
ClipScope::~ClipScope() { m_canvas->surface().set_clip(m_saved); }

void Canvas::fill_rect(Point position, Point size, Color colour) {
  platform::gfx::fill_rect(surface(), rect_of(position, size), colour.to_pixel());
}

void Canvas::draw_line(Point from, Point to, Color colour) {
  platform::gfx::draw_line(surface(), from, to, colour.to_pixel());
}

}  // namespace skinner
