// Skin pictures: a skin names a picture by its base name; the picture file (name + ".bmp"), with an
// optional black-and-white mask (name + "_1.bmp") or alpha map (name + "_8.bmp"), is loaded once per
// (skin path, name, zoom), scaled by the zoom and kept in one program-wide cache shared by
// reference counting. An ImageRef is what widgets hold: a cached picture, a nine-slice source
// region and a stretch-or-tile mode; it draws into any rectangle and answers hit tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Surface.h"
#include "ui/Canvas.h"
#include "ui/NineSlice.h"
#include "ui/Point.h"
#include "ui/SharedCache.h"

namespace skinner {

struct ImageKey {
  std::wstring skin_path;  // a file whose archive entries or folder hold the pictures
  std::wstring name;       // base name, without ".bmp"
  double zoom = 1.0;
  // By zoom, then skin path, then name.
  friend bool operator<(const ImageKey& a, const ImageKey& b);
};

class ImageRef;

// The text of an image reference in a skin, unzoomed: the four points, the mode and the name.
struct ImageText {
  SlicePoints points;
  bool stretch = true;
  std::wstring name;
};
// "x1 y1 x2 y2 x3 y3 x4 y4 mode name"; nothing when the points do not parse.
std::optional<ImageText> parse_image_text(std::wstring_view text);

class SkinImage {
 public:
  // Largest zoomed picture kept, in pixels; larger ones count as failed.
  static constexpr std::int64_t max_pixels = std::int64_t(1) << 26;

  // Loads and zooms the picture of the key; a picture that cannot be loaded leaves the image
  // without a picture (is_loaded() false), and the reason is logged once.
  explicit SkinImage(const ImageKey& key);

  bool is_loaded() const { return !m_picture.empty(); }
  int width() const { return m_width; }    // of the picture file, before zooming
  int height() const { return m_height; }
  double zoom() const { return m_zoom; }
  bool alpha() const { return m_alpha; }  // the mask is an alpha map
  const platform::gfx::Surface& picture() const { return m_picture; }
  // The zoomed mask: an alpha map, or an inverted black-and-white mask (white = transparent).
  const platform::gfx::Surface* mask() const { return m_has_mask ? &m_mask : nullptr; }

  // Draws nine-sliced into top_left .. bottom_right: with a mask, every copy first ANDs the mask
  // and then ORs the picture; with an alpha map the picture is blended by it.
  void draw(const Canvas& canvas, Point top_left, Point bottom_right, const ImageRef& ref) const;

 private:
  void load(const ImageKey& key);
  platform::gfx::Surface m_picture;
  platform::gfx::Surface m_mask;
  bool m_has_mask = false;
  bool m_alpha = false;
  int m_width = 0;
  int m_height = 0;
  double m_zoom = 1.0;
};

class ImageRef {
 public:
  ImageRef() = default;
  // Attaches to (skin path, name, zoom 1.0); the whole picture is the centre.
  ImageRef(const std::wstring& skin_path, const std::wstring& name, bool stretch);

  void reset() { m_entry.reset(); }  // releases the picture; the points stay
  // Only an empty reference attaches; answers whether the reference has a picture entry.
  bool attach(const ImageKey& key);

  // "x1 y1 x2 y2 x3 y3 x4 y4 mode name": reads the points, zooms them (a one-pixel centre stays one
  // pixel) and attaches to (skin path, name, zoom). The end position, or nothing when the points do
  // not parse (then nothing is attached). A reference that had a picture releases it first.
  std::optional<std::size_t> parse(std::wstring_view text, const std::wstring& skin_path, double zoom);

  const SkinImage* get_image() const { return m_entry.get(); }
  // The cache key of the picture named, or null for an empty reference.
  const ImageKey* get_key() const { return m_entry.key(); }
  bool empty() const { return m_entry.empty(); }
  Point size() const { return m_points.p4 - m_points.p1; }
  Point border_size() const;
  const SlicePoints& points() const { return m_points; }
  bool stretch() const { return m_stretch; }

  void set_outer_top_left(Point p) { m_points.p1 = p; }
  void set_inner_top_left(Point p) { m_points.p2 = p; }
  void set_inner_bottom_right(Point p) { m_points.p3 = p; }
  void set_outer_bottom_right(Point p) { m_points.p4 = p; }

  void draw(const Canvas& canvas, Point position, Point size) const;
  // True when the point does not lie on an opaque pixel of the picture drawn into the rectangle.
  bool is_transparent_at(Point point, Point position, Point size) const;

  // Number of pictures in the cache, 0 when it does not exist (for tests).
  static std::size_t cached_pictures() { return CacheHandle<ImageKey, SkinImage>::size(); }

 private:
  CacheHandle<ImageKey, SkinImage> m_entry;
  SlicePoints m_points;
  bool m_stretch = true;
};

// True when the file's base name (no folder, no extension) is longer than two characters and ends
// in "_1" or "_8".
bool is_mask_file_name(std::wstring_view file_name);

// Draws the picture nine-sliced into `dst` of a 32-bit surface with its alpha in the top byte: the
// mask's opacity (255 without a mask), the picture's colour.
void draw_with_alpha(platform::gfx::Surface& into, const platform::gfx::Rect& dst, const SkinImage& image,
                     const ImageRef& ref);

}  // namespace skinner
