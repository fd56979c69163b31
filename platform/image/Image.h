// Picture decoding for skins, icons and maps: BMP by a bounded reader of our own, PNG through
// libpng, JPEG through libjpeg-turbo and GIF (first frame) through giflib. The format is taken from
// the content, never from the name, because skin pictures are all named ".bmp" whatever they hold.
// Every size read from a file is checked against the limits before anything is allocated.
// Decoded pictures are ordinary colour surfaces: the top byte of every pixel is 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Surface.h"

namespace platform::image {

enum class Format { Unknown, Bmp, Png, Jpeg, Gif };

struct DecodeOptions {
  int max_width = 10000;
  int max_height = 10000;
  std::int64_t max_pixels = std::int64_t(10000) * 10000;
  // Keeps a PNG's alpha channel in the top byte instead of 0 (for exact images in tests).
  bool keep_alpha = false;
};

enum class Status {
  Ok,
  Unsupported,  // not a format this decoder knows
  Error,        // a known format, but broken, too large or of an unsupported kind
};

struct Decoded {
  Status status = Status::Unsupported;
  Format format = Format::Unknown;
  gfx::Surface picture;  // empty unless Ok
  std::string error;     // why it failed, for the log
  bool ok() const { return status == Status::Ok; }
};

Format sniff(std::span<const std::uint8_t> bytes);
[[nodiscard]] Decoded decode(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});

// PNG file bytes of a surface, 8 bits per channel; with `with_alpha` the top byte of each pixel is
// written as the alpha channel. Empty when the surface is empty or libpng fails.
[[nodiscard]] std::vector<std::uint8_t> encode_png(const gfx::Surface& surface, bool with_alpha = false);

}  // namespace platform::image
