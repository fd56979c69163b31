// The geometry of nine-slice drawing: a picture region with outer points p1, p4 and inner points
// p2, p3 drawn into a destination rectangle keeps its corners unscaled, stretches or tiles its
// edges and centre, and shrinks its borders evenly when the destination is narrower than they are.
// The geometry is kept apart from the pixel operations, which differ between the ordinary masked
// drawing, the alpha-map drawing and the 32-bit bitmaps of rotated pictures.
#pragma once

#include <functional>

#include "platform/graphics/Geometry.h"
#include "ui/Point.h"

namespace skinner {

struct SlicePoints {
  Point p1;  // outer top-left
  Point p2;  // inner top-left
  Point p3;  // inner bottom-right
  Point p4;  // outer bottom-right
};

// One copy of a source rectangle onto a destination rectangle; they have the same size unless the
// band is stretched.
using SliceCopy = std::function<void(const platform::gfx::Rect& dst, const platform::gfx::Rect& src)>;
// Fills the middle area with one value; used instead of the copy when the centre is one pixel.
using SliceFill = std::function<void(const platform::gfx::Rect& dst)>;

// Calls `copy` for each corner, edge band or tile and for the centre (or `fill` for a one-pixel
// centre) of the picture drawn into `dst`. Tiles wholly outside `visible` are not produced, so a
// far-reaching destination costs only what can be seen.
void nine_slice(const platform::gfx::Rect& dst, const SlicePoints& p, bool stretch, const platform::gfx::Rect& visible,
                const SliceCopy& copy, const SliceFill& fill);

}  // namespace skinner
