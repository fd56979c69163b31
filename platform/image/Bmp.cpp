// A bounded BMP reader. Layout (all little-endian):
//   file header, 14 bytes: "BM", file size u32, reserved u32, pixel data offset u32;
//   info header: its size u32 first. 12 = core header (width u16, height u16, planes u16, bits
//   u16; 3-byte palette entries); 16 or 64 = OS/2 2.x (as the 40-byte header, compressions 0-2
//   only); 40, 52, 56, 108, 124 = Windows headers (width i32, height i32 with a negative height for
//   top-down rows, planes u16, bits u16, compression u32, image size u32, resolutions, colours
//   used u32, important u32; 52 and up hold the R, G, B channel masks, 56 and up the alpha mask);
//   with a 40-byte header the masks of BI_BITFIELDS (3) / BI_ALPHABITFIELDS (6) follow it;
//   palette (bits <= 8): "colours used" entries, or 2^bits when 0, of B, G, R, reserved;
//   pixel rows padded to 4 bytes, bottom row first unless the height is negative.
// Compressions: BI_RGB (0), BI_RLE8 (1, 8 bits), BI_RLE4 (2, 4 bits), bitfields (3, 6; 16 or 32
// bits). Pixels not written by an RLE stream stay black. Any header field that disagrees with the
// file's length is an error; every offset and size is computed in 64 bits.
#include <algorithm>
#include <array>
#include <bit>

#include "platform/image/Decoders.h"

namespace platform::image::detail {
namespace {

using i64 = std::int64_t;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : m_b(b) {}
  bool has(i64 offset, i64 n) const { return offset >= 0 && n >= 0 && offset <= i64(m_b.size()) && n <= i64(m_b.size()) - offset; }
  std::uint32_t u8(i64 o) const { return m_b[static_cast<std::size_t>(o)]; }
  std::uint32_t u16(i64 o) const { return u8(o) | (u8(o + 1) << 8); }
  std::uint32_t u32(i64 o) const { return u16(o) | (u16(o + 2) << 16); }
  std::int32_t i32(i64 o) const { return static_cast<std::int32_t>(u32(o)); }
  const std::uint8_t* at(i64 o) const { return m_b.data() + o; }
  i64 size() const { return i64(m_b.size()); }

 private:
  std::span<const std::uint8_t> m_b;
};

// One channel of a bitfields pixel, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      max = m >> shift;
    }
  }
  std::uint32_t get(std::uint32_t v) const {
    if (!max) return 0;
    const std::uint64_t c = (v & mask) >> shift;
    return static_cast<std::uint32_t>((c * 255 + max / 2) / max);
  }
};

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

gfx::Pixel rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return gfx::make_pixel(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)); }

// Runs of an RLE8 or RLE4 stream into the rows of `out`, bottom row first.
void decode_rle(const Reader& r, i64 pos, bool four, const std::vector<gfx::Pixel>& palette, gfx::Surface& out) {
  const i64 w = out.width(), h = out.height();
  i64 x = 0, y = 0;  // y counts rows from the bottom
  auto colour = [&](std::uint32_t index) { return index < palette.size() ? palette[index] : gfx::Pixel(0); };
  auto put = [&](std::uint32_t index) {
    if (x < w && y < h) out.at(static_cast<int>(x), static_cast<int>(h - 1 - y)) = colour(index);
    ++x;
  };
  while (r.has(pos, 2) && y < h) {
    const std::uint32_t count = r.u8(pos), value = r.u8(pos + 1);
    pos += 2;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count && x < w; ++i) put(four ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // move right and up
      if (!r.has(pos, 2)) return;
      x += r.u8(pos);
      y += r.u8(pos + 1);
      pos += 2;
    } else {  // `value` literal pixels, padded to a 2-byte boundary
      const i64 bytes = four ? (value + 1) / 2 : value;
      if (!r.has(pos, bytes)) return;
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint32_t b = r.u8(pos + (four ? i / 2 : i));
        put(four ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
      }
      pos += bytes + (bytes & 1);
    }
  }
}

}  // namespace

Decoded decode_bmp(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  const Reader r(bytes);
  auto fail = [](std::string why) { return failed(Format::Bmp, "BMP: " + std::move(why)); };
  if (!r.has(0, 18)) return fail("truncated header");
  const i64 data_offset = r.u32(10);
  const i64 header_size = r.u32(14);
  if (!r.has(14, header_size)) return fail("truncated information header");

  i64 width = 0, height = 0;
  std::uint32_t planes = 1, bits = 0, compression = BI_RGB, colours_used = 0;
  std::array<std::uint32_t, 3> masks{};
  bool has_masks = false;
  i64 palette_offset = 14 + header_size;
  int palette_entry = 4;
  if (header_size == 12) {
    width = r.u16(18);
    height = r.u16(20);
    planes = r.u16(22);
    bits = r.u16(24);
    palette_entry = 3;
  } else if (header_size == 16 || header_size == 40 || header_size == 52 || header_size == 56 ||
             header_size == 64 || header_size == 108 || header_size == 124) {
    width = r.i32(18);
    height = r.i32(22);
    planes = r.u16(26);
    bits = r.u16(28);
    if (header_size >= 20) compression = r.u32(30);
    if (header_size >= 36) colours_used = r.u32(46);
    const bool os2 = header_size == 16 || header_size == 64;
    if (os2 && compression > BI_RLE4) return fail("unsupported OS/2 compression " + std::to_string(compression));
    if (!os2 && (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS)) {
      has_masks = true;
      i64 at = 14 + 40;
      if (header_size == 40) {
        palette_offset += compression == BI_ALPHABITFIELDS ? 16 : 12;
        if (!r.has(at, 12)) return fail("truncated channel masks");
      }
      for (int i = 0; i < 3; ++i) masks[static_cast<std::size_t>(i)] = r.u32(at + 4 * i);
    }
  } else {
    return fail("unknown information header size " + std::to_string(header_size));
  }

  if (planes != 1) return fail("planes " + std::to_string(planes));
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (std::string why = size_error(width, height, options); !why.empty()) return fail(why);
  switch (compression) {
    case BI_RGB:
      if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail("bit count " + std::to_string(bits));
      break;
    case BI_RLE8:
      if (bits != 8) return fail("RLE8 with bit count " + std::to_string(bits));
      break;
    case BI_RLE4:
      if (bits != 4) return fail("RLE4 with bit count " + std::to_string(bits));
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (bits != 16 && bits != 32) return fail("bitfields with bit count " + std::to_string(bits));
      break;
    default:
      return fail("unsupported compression " + std::to_string(compression));
  }
  if (top_down && (compression == BI_RLE8 || compression == BI_RLE4)) return fail("top-down RLE");

  std::vector<gfx::Pixel> palette;
  if (bits <= 8) {
    const i64 full = i64(1) << bits;
    i64 count = colours_used ? std::min<i64>(colours_used, 256) : full;
    if (!r.has(palette_offset, count * palette_entry)) return fail("truncated palette");
    palette.reserve(static_cast<std::size_t>(count));
    for (i64 i = 0; i < count; ++i) {
      const i64 at = palette_offset + i * palette_entry;
      palette.push_back(rgb(r.u8(at + 2), r.u8(at + 1), r.u8(at)));
    }
  }
  if (!has_masks) {
    if (bits == 16) masks = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  const i64 pixels_at = data_offset;
  if (pixels_at <= 0 || pixels_at > r.size()) return fail("pixel data offset " + std::to_string(pixels_at));

  Decoded out;
  out.format = Format::Bmp;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    out.picture.resize(static_cast<int>(width), static_cast<int>(height));
    decode_rle(r, pixels_at, compression == BI_RLE4, palette, out.picture);
    out.status = Status::Ok;
    return out;
  }

  const i64 stride = ((i64(bits) * width + 31) / 32) * 4;
  const i64 row_bytes = (i64(bits) * width + 7) / 8;
  if (!r.has(pixels_at, stride * (height - 1) + row_bytes)) return fail("truncated pixel data");
  out.picture.resize(static_cast<int>(width), static_cast<int>(height));
  for (i64 y = 0; y < height; ++y) {
    const std::uint8_t* src = r.at(pixels_at + stride * y);
    gfx::Pixel* dst = out.picture.row(static_cast<int>(top_down ? y : height - 1 - y));
    for (i64 x = 0; x < width; ++x) {
      gfx::Pixel p = 0;
      if (bits <= 8) {
        const i64 bit = x * bits;
        const std::uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        p = index < palette.size() ? palette[index] : 0;
      } else if (bits == 24) {
        p = rgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
      } else {
        const std::uint32_t v = bits == 16 ? (src[x * 2] | (std::uint32_t(src[x * 2 + 1]) << 8))
                                           : (src[x * 4] | (std::uint32_t(src[x * 4 + 1]) << 8) |
                                              (std::uint32_t(src[x * 4 + 2]) << 16) | (std::uint32_t(src[x * 4 + 3]) << 24));
        p = rgb(red.get(v), green.get(v), blue.get(v));
      }
      dst[x] = p;
    }
  }
  out.status = Status::Ok;
  return out;
}

}  // namespace platform::image::detail
