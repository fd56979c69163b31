// An update region kept as a few rectangles: a rectangle inside one already held is dropped, held
// rectangles inside a new one are replaced by it, and past a small count everything becomes one
// bounding box. Painting uses the bounding box; the rectangles tell the compositor what changed.
#pragma once

#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::window {

class InvalidRegion {
 public:
  static constexpr std::size_t max_rects = 8;

  void add(const gfx::Rect& r) {
    if (r.empty()) return;
    for (const auto& held : m_rects)
      if (held.contains(r)) return;
    std::erase_if(m_rects, [&](const gfx::Rect& held) { return r.contains(held); });
    m_rects.push_back(r);
    if (m_rects.size() > max_rects) {
      gfx::Rect all = bounds();
      m_rects.assign(1, all);
    }
  }
  void clear() { m_rects.clear(); }
  bool empty() const { return m_rects.empty(); }
  gfx::Rect bounds() const {
    gfx::Rect out;
    for (const auto& r : m_rects) out = out.united(r);
    return out;
  }
  const std::vector<gfx::Rect>& rects() const { return m_rects; }

 private:
  std::vector<gfx::Rect> m_rects;
};

}  // namespace platform::window
