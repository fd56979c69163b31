// Format sniffing and the common size check of the picture decoders.
#include "platform/image/Image.h"

#include <algorithm>
#include <cstring>

#include "platform/image/Decoders.h"

namespace platform::image {
namespace detail {

// The lower of the caller's limit and max_side applies, since Surface::resize turns a larger side
// into an empty surface without reporting it.
std::string size_error(std::int64_t width, std::int64_t height, const DecodeOptions& options) {
  const std::int64_t max_w = std::min<std::int64_t>(options.max_width, gfx::Surface::max_side);
  const std::int64_t max_h = std::min<std::int64_t>(options.max_height, gfx::Surface::max_side);
  if (width <= 0 || height <= 0) return "empty picture " + std::to_string(width) + "x" + std::to_string(height);
  // The sides are tested first, so the product is formed only from values up to 16384 and cannot
  // overflow. With the default options 10000x10000 just passes and 10001x1 does not.
  if (width > max_w || height > max_h || width * height > options.max_pixels)
    return "picture too large: " + std::to_string(width) + "x" + std::to_string(height);
  return {};
}

// Starts from a fresh Decoded, so a partly drawn picture never travels with an error.
Decoded failed(Format format, std::string why) {
  Decoded d;
  d.status = Status::Error;
  d.format = format;
  d.error = std::move(why);
  return d;
}

}  // namespace detail

Format sniff(std::span<const std::uint8_t> b) {
  // The length is compared first, so input shorter than a signature, even empty input, does not
  // match it.
  auto starts = [&](const char* magic, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
  if (starts("BM", 2)) return Format::Bmp;
  if (starts("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
  if (starts("\xFF\xD8\xFF", 3)) return Format::Jpeg;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
  return Format::Unknown;
}

Decoded decode(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  switch (sniff(bytes)) {
    case Format::Bmp: return detail::decode_bmp(bytes, options);
    case Format::Png: return detail::decode_png(bytes, options);
    case Format::Jpeg: return detail::decode_jpeg(bytes, options);
    case Format::Gif: return detail::decode_gif(bytes, options);
    case Format::Unknown: break;
  }
  // The status keeps its default, Unsupported, which tells unknown content from a broken file of a
  // known format.
  Decoded d;
  d.error = "not a picture format that can be read";
  return d;
}

}  // namespace platform::image
