// Loading, zooming, caching and drawing of skin pictures.
#include "ui/SkinImage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <memory>

#include "platform/graphics/Raster.h"
#include "platform/image/Image.h"
#include "platform/text/Text.h"
#include "ui/AlphaBitmap.h"
#include "ui/Log.h"
#include "ui/PictureFiles.h"

namespace skinner {

using platform::gfx::Pixel;
using platform::gfx::RasterOp;
using platform::gfx::Rect;
using platform::gfx::Surface;

// Zoom is compared first and the strings only on a tie. A NaN zoom would compare as neither less
// nor equal to any other key, which breaks the strict weak order a sorted cache needs;
// ImageRef::attach replaces NaN before it makes a key.
bool operator<(const ImageKey& a, const ImageKey& b) {
  if (a.zoom != b.zoom) return a.zoom < b.zoom;
  if (a.skin_path != b.skin_path) return a.skin_path < b.skin_path;
  return a.name < b.name;
}

namespace {

// Nothing means that neither the archive nor the folder yielded a file, Failed that one was found
// but could not be read or decoded. load() logs only Failed for the masks, since those are
// optional.
enum class Found { Picture, Nothing, Failed };

// Looks for picture file `file` of the skin: an archive entry first, then the folder. A decoder
// error on an archive entry ends the search.
Found decoded(const Bytes& bytes, Surface& out, std::string& why) {
  // At most 10000 x 10000 pixels, and no more in all than a zoomed picture may have.
  platform::image::DecodeOptions options;
  options.max_pixels = SkinImage::max_pixels;
  platform::image::Decoded d = platform::image::decode(bytes, options);
  if (!d.ok()) {
    why = d.error.empty() ? "not a picture" : d.error;
    return Found::Failed;
  }
  out = std::move(d.picture);
  return Found::Picture;
}

Found find_picture(const std::wstring& skin_path, const std::wstring& file, Surface& out, std::string& why) {
  if (std::optional<Bytes> entry = read_archive_entry(skin_path, file)) return decoded(*entry, out, why);
  const std::optional<std::filesystem::path> path = find_in_folder(picture_folder(skin_path), file, why);
  if (!path) return Found::Nothing;
  // The folder search has already found the file here, so a failed read is Failed and not Nothing.
  std::optional<Bytes> bytes = read_file_bytes(*path, max_picture_file_bytes, why);
  return bytes ? decoded(*bytes, out, why) : Found::Failed;
}

// A copy of `s` at trunc(size * zoom): a plain copy at zoom 1.0, a nearest-neighbour stretch
// otherwise. Empty when the zoomed size is empty or too large.
Surface zoomed(const Surface& s, double zoom) {
  if (zoom == 1.0) return s;
  // Sizes stay in double until they pass the checks, because converting an out-of-range double to
  // int is undefined. A side of 15 at zoom 1.5 gives 22; a side of 10 at zoom 0.05 gives 0, so the
  // result is empty. The test is written as a negation so that a NaN size fails it too.
  const double w = std::trunc(s.width() * zoom), h = std::trunc(s.height() * zoom);
  if (!(w >= 1 && h >= 1) || w > Surface::max_side || h > Surface::max_side || w * h > double(SkinImage::max_pixels))
    return Surface();
  Surface out(static_cast<int>(w), static_cast<int>(h));
  platform::gfx::stretch_blit(out, out.bounds(), s, s.bounds());
  return out;
}

std::wstring widen(const std::string& s) { return platform::text::from_utf8(s); }

}  // namespace

SkinImage::SkinImage(const ImageKey& key) : m_zoom(key.zoom) { load(key); }

// Works on local surfaces and fills m_picture last, because is_loaded() looks at nothing else.
// Every early return therefore leaves an image that counts as not loaded, even though m_width and
// m_height may already be set. After m_has_mask becomes true there is no return, so a mask never
// stands without its picture.
void SkinImage::load(const ImageKey& key) {
  std::string why;
  Surface picture;
  if (find_picture(key.skin_path, key.name + L".bmp", picture, why) != Found::Picture) {
    write_log(L"picture: cannot load " + key.name + L".bmp of " + key.skin_path + L": " + widen(why) + L"\n");
    return;
  }
  Surface mask;
  bool has_mask = false, alpha = false;
  std::string mask_why;
  const Found m1 = find_picture(key.skin_path, key.name + L"_1.bmp", mask, mask_why);
  if (m1 == Found::Picture) {
    has_mask = true;
  } else {
    if (m1 == Found::Failed) write_log(L"picture: cannot load " + key.name + L"_1.bmp: " + widen(mask_why) + L"\n");
    // The alpha map counts only when no mask file yields a bitmap.
    const Found m8 = find_picture(key.skin_path, key.name + L"_8.bmp", mask, mask_why);
    if (m8 == Found::Picture) {
      has_mask = true;
      alpha = true;
    } else if (m8 == Found::Failed) {
      write_log(L"picture: cannot load " + key.name + L"_8.bmp: " + widen(mask_why) + L"\n");
    }
  }
  // Taken before zooming: width() and height() report the file's size, not that of m_picture.
  m_width = picture.width();
  m_height = picture.height();
  write_log(L"bmp: Width=" + std::to_wstring(m_width) + L" Height=" + std::to_wstring(m_height) +
            L" bmBitsPixel=32 bmPlanes=1\n");
  if (has_mask && mask.size() != picture.size()) {
    // A mask of another size masks only where it overlaps the picture; the rest shows as opaque.
    write_log(L"picture: mask of " + key.name + L" is " + std::to_wstring(mask.width()) + L"x" +
              std::to_wstring(mask.height()) + L", not the picture's size\n");
    // White means opaque in both kinds of mask at this point, as the black-and-white one is
    // inverted only further down. With a 16 x 16 picture and an 8 x 16 mask, columns 8 to 15 stay
    // white and so show the picture.
    Surface fitted(picture.width(), picture.height(), 0x00FFFFFF);
    platform::gfx::blit(fitted, Point{0, 0}, mask, mask.bounds());
    mask = std::move(fitted);
  }
  Surface zoomed_picture = zoomed(picture, key.zoom);
  if (zoomed_picture.empty()) {
    write_log(L"picture: " + key.name + L" cannot be zoomed by " + std::to_wstring(key.zoom) + L"\n");
    return;
  }
  if (has_mask) {
    write_log(L"bitmap_info_a: bmBitsPixel=32 bmPlanes=1\n");
    if (!alpha) {
      // Inverted, white marks the transparent pixels; the picture is black there.
      Surface inverted(mask.width(), mask.height());
      platform::gfx::blit(inverted, Point{0, 0}, mask, mask.bounds(), RasterOp::Invert);
      // Starts from the mask before inversion, white where opaque, so the AND keeps the picture's
      // colours there and turns the rest to 0. draw() relies on those zeros: its OR must add
      // nothing to the background at transparent pixels.
      Surface shown = zoomed(mask, key.zoom);
      if (shown.size() != zoomed_picture.size()) return;
      platform::gfx::blit(shown, Point{0, 0}, zoomed_picture, zoomed_picture.bounds(), RasterOp::And);
      zoomed_picture = std::move(shown);
      mask = std::move(inverted);
    }
    // An alpha map arrives here as it was read, and its picture keeps its full colours, since
    // blending weighs them later.
    m_mask = zoomed(mask, key.zoom);
    if (m_mask.empty()) return;
    m_has_mask = true;
    m_alpha = alpha;
  }
  m_picture = std::move(zoomed_picture);
}

// Takes one of three paths: blending for an alpha map, AND then OR for a black-and-white mask,
// plain copying without a mask. The bottom right corner is exclusive, and an empty or reversed
// rectangle draws nothing.
void SkinImage::draw(const Canvas& canvas, Point top_left, Point bottom_right, const ImageRef& ref) const {
  if (!is_loaded()) return;
  const Rect dst{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  if (dst.width() <= 0 || dst.height() <= 0) return;
  Surface& target = canvas.surface();
  if (m_has_mask && m_alpha) {
    // Blend through 32-bit copies of only the part that can change.
    const Rect area = dst.intersected(target.clip());
    if (area.empty()) return;
    const Point at{area.left, area.top}, size{area.width(), area.height()};
    AlphaBitmap background = AlphaBitmap::from_canvas(canvas, at, size);
    AlphaBitmap picture(size);
    if (background.empty() || picture.empty()) return;
    // The copies begin at the corner of the visible area, so the destination is shifted by that
    // corner. It keeps its full size, because the slices must be laid out for the whole rectangle
    // even when only part of it shows.
    draw_with_alpha(picture.pixels(), dst.translated(-area.left, -area.top), *this, ref);
    blend_over(background.pixels(), picture.pixels());
    background.draw(canvas, at);
    return;
  }
  const Surface* mask = m_has_mask ? &m_mask : nullptr;
  nine_slice(
      dst, ref.points(), ref.stretch(), target.clip(),
      [&](const Rect& d, const Rect& s) {
        if (mask) {
          // The order matters. Where the mask is black (opaque) the AND clears the target to 0 and
          // the OR then puts in the picture's colour; where it is white the target survives the
          // AND and the OR adds 0. A target of 0x123456 under an opaque 0x804020 becomes 0 and
          // then 0x804020.
          platform::gfx::stretch_blit(target, d, *mask, s, RasterOp::And);
          platform::gfx::stretch_blit(target, d, m_picture, s, RasterOp::Or);
        } else {
          platform::gfx::stretch_blit(target, d, m_picture, s, RasterOp::Copy);
        }
      },
      [&](const Rect& d) {
        // This callback gets no source rectangle: the area is filled with the single colour at p2.
        // The fill replaces the target outright, so the mask has to be black at that pixel, or the
        // area is left as it is.
        const Point p2 = ref.points().p2;
        const auto colour = platform::gfx::read_pixel(m_picture, p2);
        if (!colour) return;
        if (mask) {
          const auto m = platform::gfx::read_pixel(*mask, p2);
          if (!m || (*m & 0x00FFFFFF) != 0) return;  // transparent there
        }
        platform::gfx::fill_rect(target, d, *colour);
      });
}

// With a mask this takes three steps: the mask is sliced into the surface, each pixel is turned
// into an opacity in the top byte, and the picture is sliced over it with OR. Both slicings use
// the same points and mode, so each colour meets its own opacity.
void draw_with_alpha(Surface& into, const Rect& dst, const SkinImage& image, const ImageRef& ref) {
  const Rect visible = dst.intersected(into.bounds());
  if (visible.empty() || !image.is_loaded()) return;
  // The clip is not restored, so the caller gets the surface back without the one it had set.
  into.reset_clip();
  const Surface& picture = image.picture();
  const Surface* mask = image.mask();
  const Point p2 = ref.points().p2;
  // Opacity from the cached mask: an alpha map's low byte; an inverted black-and-white mask is
  // white where the picture is transparent, so its opacity is the complement.
  auto opacity = [&](Pixel m) -> Pixel { return image.alpha() ? (m & 0xFF) : (255 - (m & 0xFF)); };
  if (mask) {
    nine_slice(
        dst, ref.points(), ref.stretch(), visible,
        [&](const Rect& d, const Rect& s) { platform::gfx::stretch_blit(into, d, *mask, s, RasterOp::Copy); },
        [&](const Rect& d) {
          if (auto m = platform::gfx::read_pixel(*mask, p2)) platform::gfx::fill_rect(into, d, *m);
        });
    for (int y = visible.top; y < visible.bottom; ++y) {
      Pixel* row = into.row(y);
      // Also clears the colour bits, which the OR below needs. With a black-and-white mask, white
      // 0x00FFFFFF becomes 0 and black becomes 0xFF000000.
      for (int x = visible.left; x < visible.right; ++x) row[x] = opacity(row[x]) << 24;
    }
    nine_slice(
        dst, ref.points(), ref.stretch(), visible,
        [&](const Rect& d, const Rect& s) { platform::gfx::stretch_blit(into, d, picture, s, RasterOp::Or); },
        [&](const Rect& d) {
          const auto c = platform::gfx::read_pixel(picture, p2);
          const auto m = platform::gfx::read_pixel(*mask, p2);
          // A fill overwrites the opacity stored by the loop above, so it is worked out again from
          // the mask and packed with the colour.
          if (c && m) platform::gfx::fill_rect(into, d, (*c & 0x00FFFFFF) | (opacity(*m) << 24));
        });
    return;
  }
  nine_slice(
      dst, ref.points(), ref.stretch(), visible,
      [&](const Rect& d, const Rect& s) { platform::gfx::stretch_blit(into, d, picture, s, RasterOp::Copy); },
      [&](const Rect& d) {
        if (auto c = platform::gfx::read_pixel(picture, p2)) platform::gfx::fill_rect(into, d, *c);
      });
  for (int y = visible.top; y < visible.bottom; ++y) {
    Pixel* row = into.row(y);
    for (int x = visible.left; x < visible.right; ++x) row[x] |= 0xFF000000u;
  }
}

ImageRef::ImageRef(const std::wstring& skin_path, const std::wstring& name, bool stretch) : m_stretch(stretch) {
  attach(ImageKey{skin_path, name, 1.0});
  if (const SkinImage* img = get_image()) {
    // Both borders are empty and the centre spans the whole picture. The file's size can serve for
    // the points because the zoom is 1.0.
    const Point whole{img->width(), img->height()};
    m_points = SlicePoints{Point{}, Point{}, whole, whole};
  }
}

bool ImageRef::attach(const ImageKey& key) {
  // A zoom that is not a number would break the cache's order; it zooms to nothing instead.
  ImageKey k = key;
  if (std::isnan(k.zoom)) k.zoom = 0.0;
  m_entry.attach(k, [](const ImageKey& made) { return std::make_unique<SkinImage>(made); });
  return true;
}

std::optional<ImageText> parse_image_text(std::wstring_view text) {
  int v[8];
  const auto points_end = parse_skin_ints(text, 0, v);
  if (!points_end) return std::nullopt;
  std::size_t pos = *points_end;
  // The mode word runs to the next blank; an empty one stretches.
  const std::size_t mode_start = pos;
  while (pos < text.size() && !is_skin_blank(text[pos])) ++pos;
  const std::wstring_view mode = text.substr(mode_start, pos - mode_start);
  while (pos < text.size() && is_skin_blank(text[pos])) ++pos;
  ImageText out;
  out.points = SlicePoints{Point{v[0], v[1]}, Point{v[2], v[3]}, Point{v[4], v[5]}, Point{v[6], v[7]}};
  // Only the first letter counts, in either case: "stretch" and "S" stretch, while "tile" or any
  // other word tiles.
  out.stretch = mode.empty() || mode[0] == L's' || mode[0] == L'S';
  // The name is all the remaining text, so it may contain blanks, and trailing ones become part of
  // it.
  out.name = std::wstring(text.substr(pos));
  return out;
}

std::optional<std::size_t> ImageRef::parse(std::wstring_view text, const std::wstring& skin_path, double zoom) {
  const auto parsed = parse_image_text(text);
  if (!parsed) return std::nullopt;
  SlicePoints pts = parsed->points;
  // Decided on the unzoomed points, in 64 bits because the difference of two arbitrary ints can
  // overflow. A centre from 5 to 6 at zoom 2 would run from 10 to 12; the correction after the
  // loop sets its end to 11.
  const bool one_pixel_centre = std::int64_t(pts.p3.x) - pts.p2.x == 1 && std::int64_t(pts.p3.y) - pts.p2.y == 1;
  for (Point* p : {&pts.p1, &pts.p2, &pts.p3, &pts.p4}) {
    point_scale(*p, zoom);
    *p = clamp_to_screen(*p);
  }
  if (one_pixel_centre) pts.p3 = Point{pts.p2.x + 1, pts.p2.y + 1};

  // attach() takes effect only on an empty reference, so the old picture must go first. This comes
  // after the parse has succeeded, so text that fails to parse leaves the old picture and points
  // in place.
  reset();
  m_points = pts;
  m_stretch = parsed->stretch;
  attach(ImageKey{skin_path, parsed->name, zoom});
  return text.size();
}

Point ImageRef::border_size() const {
  // Left plus right border, and top plus bottom. Horizontal points 0, 4, 12 and 16 give 4 + 4 = 8.
  return Point{(m_points.p2.x - m_points.p1.x) + (m_points.p4.x - m_points.p3.x),
               (m_points.p2.y - m_points.p1.y) + (m_points.p4.y - m_points.p3.y)};
}

void ImageRef::draw(const Canvas& canvas, Point position, Point size) const {
  const SkinImage* img = get_image();
  if (!img) return;
  const Rect r = rect_of(position, size);
  img->draw(canvas, Point{r.left, r.top}, Point{r.right, r.bottom}, *this);
}

namespace {

// The source coordinate that `coord` shows along one axis, or nothing outside the range.
std::optional<std::int64_t> map_axis(std::int64_t coord, std::int64_t start, std::int64_t len, std::int64_t p1,
                                     std::int64_t p2, std::int64_t p3, std::int64_t p4, bool stretch) {
  // For points 0, 4, 12, 16 and a length of 50, offset 2 maps to 2 in the leading border and
  // offset 49 to 15 in the trailing one. Offset 21 lies in the centre: stretched it gives 4 + 17 *
  // 8 / 42 = 7, tiled 4 + 17 % 8 = 5.
  if (coord < start || coord >= start + len) return std::nullopt;
  const std::int64_t offset = coord - start, lead = p2 - p1, trail = p4 - p3;
  if (offset <= lead) return p1 + offset;
  if (offset >= len - trail) return p4 - (start + len - coord);
  // The divisor is positive here: the two tests above leave only offsets greater than lead and
  // less than len - trail.
  if (stretch) return p2 + ((offset - lead) * (p3 - p2)) / (len - lead - trail);
  // An empty centre has nothing to repeat, and the remainder below would divide by zero.
  if (p3 == p2) return 0;
  return p2 + (offset - lead) % (p3 - p2);
}

}  // namespace

// Maps the point back to a source pixel on each axis and asks the mask. Without a loaded picture
// every point is transparent; without a mask every point inside the rectangle is opaque.
bool ImageRef::is_transparent_at(Point point, Point position, Point size) const {
  const SkinImage* img = get_image();
  if (!img || !img->is_loaded()) return true;
  const SlicePoints& p = m_points;
  const auto sx = map_axis(point.x, position.x, size.x, p.p1.x, p.p2.x, p.p3.x, p.p4.x, m_stretch);
  const auto sy = map_axis(point.y, position.y, size.y, p.p1.y, p.p2.y, p.p3.y, p.p4.y, m_stretch);
  if (!sx || !sy) return true;
  const Surface* mask = img->mask();
  if (!mask) return false;
  if (*sx < 0 || *sy < 0 || *sx >= mask->width() || *sy >= mask->height()) return false;  // off the bitmap: opaque
  const Pixel m = mask->at(static_cast<int>(*sx), static_cast<int>(*sy)) & 0x00FFFFFF;
  // Only full transparency counts: an alpha map pixel that is faint but not 0 is still a hit, and
  // so is any pixel of the inverted mask that is not pure white.
  return img->alpha() ? m == 0 : m == 0x00FFFFFF;
}

bool is_mask_file_name(std::wstring_view file_name) {
  const std::size_t slash = file_name.find_last_of(L"/\\");
  std::wstring_view base = slash == std::wstring_view::npos ? file_name : file_name.substr(slash + 1);
  const std::size_t dot = base.rfind(L'.');
  // Only the last extension is cut off. "skins/a.b_8.bmp" leaves "a.b_8" and matches, while
  // "_1.bmp" leaves just "_1", which is too short.
  if (dot != std::wstring_view::npos) base = base.substr(0, dot);
  if (base.size() <= 2) return false;
  const std::wstring_view end = base.substr(base.size() - 2);
  return end == L"_1" || end == L"_8";
}

}  // namespace skinner
