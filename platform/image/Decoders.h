// The per-format decoders behind decode(); each gets bytes already sniffed as its format.
#pragma once

#include "platform/image/Image.h"

namespace platform::image::detail {

// Empty when a picture of that size may be allocated, else the reason.
std::string size_error(std::int64_t width, std::int64_t height, const DecodeOptions& options);

Decoded failed(Format format, std::string why);

Decoded decode_bmp(std::span<const std::uint8_t> bytes, const DecodeOptions& options);
Decoded decode_png(std::span<const std::uint8_t> bytes, const DecodeOptions& options);
Decoded decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeOptions& options);
Decoded decode_gif(std::span<const std::uint8_t> bytes, const DecodeOptions& options);

}  // namespace platform::image::detail
