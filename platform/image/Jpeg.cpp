// JPEG through libjpeg-turbo. The library reports errors by calling back, and the callback returns
// here through longjmp; so the decoding function keeps only plain C objects of its own, and writes
// its results through references to objects of its caller, which the jump does not skip.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/image/Decoders.h"

namespace platform::image::detail {
namespace {

// Progressive files may hold any number of scans, each a full pass over the picture; more than
// this come only from broken or hostile files.
constexpr int max_scans = 100;

struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr, int) {}  // warnings about corrupt data are not reported one by one

struct Progress {
  jpeg_progress_mgr mgr;
  ErrorManager* errors;
};

void on_progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > max_scans) {
    auto* p = reinterpret_cast<Progress*>(cinfo->progress);
    std::snprintf(p->errors->message, sizeof p->errors->message, "more than %d scans", max_scans);
    std::longjmp(p->errors->jump, 1);
  }
}

// Decodes into `picture`; false with `error` set on failure.
bool decode_into(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, gfx::Surface& picture,
                 std::string& error) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  Progress progress;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_error;
  errors.mgr.emit_message = on_message;
  errors.message[0] = 0;
  progress.mgr.progress_monitor = on_progress;
  progress.errors = &errors;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    error = errors.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.mgr;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  error = size_error(cinfo.image_width, cinfo.image_height, options);
  if (!error.empty()) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  picture.resize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  JSAMPARRAY cmyk_row = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                          cinfo.output_width * 4, 1)
                             : nullptr;
  while (cinfo.output_scanline < cinfo.output_height) {
    gfx::Pixel* row = picture.row(static_cast<int>(cinfo.output_scanline));
    if (!cmyk) {
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
      jpeg_read_scanlines(&cinfo, rows, 1);
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) row[x] &= 0x00FFFFFFu;
      continue;
    }
    jpeg_read_scanlines(&cinfo, cmyk_row, 1);
    // Files with an Adobe marker store CMYK inverted, as nearly all CMYK files do.
    const bool inverted = cinfo.saw_Adobe_marker;
    for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
      unsigned c = cmyk_row[0][x * 4], m = cmyk_row[0][x * 4 + 1], y = cmyk_row[0][x * 4 + 2], k = cmyk_row[0][x * 4 + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      row[x] = gfx::make_pixel(std::uint8_t(c * k / 255), std::uint8_t(m * k / 255), std::uint8_t(y * k / 255));
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

Decoded decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  Decoded out;
  out.format = Format::Jpeg;
  std::string error;
  if (!decode_into(bytes.data(), bytes.size(), options, out.picture, error)) {
    return failed(Format::Jpeg, "JPEG: " + error);
  }
  out.status = Status::Ok;
  return out;
}

}  // namespace platform::image::detail
