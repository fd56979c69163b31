// Feeds arbitrary bytes to the picture decoders (BMP of our own, and libpng, libjpeg-turbo and
// giflib through their entry points). A decoded picture must be a non-empty colour surface within
// the limits; anything else must fail without touching memory it does not own.
#include <cstdint>
#include <cstdlib>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::image::DecodeOptions options;
  options.max_width = 2048;
  options.max_height = 2048;
  options.max_pixels = 1 << 20;
  const platform::image::Decoded d = platform::image::decode({data, size}, options);
  if (d.ok()) {
    const auto& p = d.picture;
    if (p.empty() || p.width() > options.max_width || p.height() > options.max_height) std::abort();
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x)
        if (p.at(x, y) >> 24) std::abort();
  } else if (!d.picture.empty()) {
    std::abort();
  }
  return 0;
}
