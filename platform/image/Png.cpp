// PNG through libpng's simplified interface, which reads every colour type, bit depth and
// interlacing into 8-bit B, G, R, A and reports errors in its control structure. The header is read
// first, so the size is checked before the pixels are allocated.
#include <png.h>

#include "platform/image/Decoders.h"

namespace platform::image {
namespace detail {

Decoded decode_png(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    Decoded d = failed(Format::Png, std::string("PNG: ") + image.message);
    png_image_free(&image);
    return d;
  }
  if (std::string why = size_error(image.width, image.height, options); !why.empty()) {
    png_image_free(&image);
    return failed(Format::Png, "PNG: " + why);
  }
  image.format = PNG_FORMAT_BGRA;  // the bytes of a surface pixel, alpha in the top byte
  Decoded out;
  out.format = Format::Png;
  out.picture.resize(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, out.picture.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
    Decoded d = failed(Format::Png, std::string("PNG: ") + image.message);
    png_image_free(&image);
    return d;
  }
  png_image_free(&image);
  if (!options.keep_alpha) {
    gfx::Pixel* p = out.picture.data();
    for (std::size_t i = 0, n = std::size_t(out.picture.width()) * std::size_t(out.picture.height()); i < n; ++i) p[i] &= 0x00FFFFFFu;
  }
  out.status = Status::Ok;
  return out;
}

}  // namespace detail

std::vector<std::uint8_t> encode_png(const gfx::Surface& surface, bool with_alpha) {
  if (surface.empty()) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width());
  image.height = static_cast<png_uint_32>(surface.height());
  image.format = with_alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<std::uint8_t> rows;
  const void* pixels = surface.data();
  png_int_32 stride = surface.width() * 4;
  if (!with_alpha) {
    // Three bytes per pixel without the top byte.
    rows.resize(std::size_t(surface.width()) * std::size_t(surface.height()) * 3);
    std::size_t o = 0;
    for (int y = 0; y < surface.height(); ++y) {
      for (int x = 0; x < surface.width(); ++x) {
        const gfx::Pixel p = surface.at(x, y);
        rows[o++] = gfx::pixel_b(p);
        rows[o++] = gfx::pixel_g(p);
        rows[o++] = gfx::pixel_r(p);
      }
    }
    pixels = rows.data();
    stride = surface.width() * 3;
  }
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr)) return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace platform::image
