// GIF through giflib: the first image of the file, placed on the logical screen, which is filled
// with the background colour first. Transparent pixels of that image show the background.
// Only the one image is decoded; later images and extensions are not read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/image/Decoders.h"

namespace platform::image::detail {
namespace {

// The data handed to giflib piece by piece; pos counts the bytes already taken and stays at or
// below bytes.size().
struct Input {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

// giflib's read callback. Near the end of the data it returns fewer bytes than asked for, or 0,
// and giflib reports the short count as an error; with 3 bytes left, a request for 10 copies 3.
int read_input(GifFileType* gif, GifByteType* buf, int n) {
  auto* in = static_cast<Input*>(gif->UserData);
  const std::size_t left = in->bytes.size() - in->pos;
  const std::size_t take = std::min<std::size_t>(left, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::memcpy(buf, in->bytes.data() + in->pos, take);
  in->pos += take;
  return static_cast<int>(take);
}

// A missing palette or an index past its end gives black instead of a read beyond Colors.
gfx::Pixel colour(const ColorMapObject* map, int index) {
  if (!map || index < 0 || index >= map->ColorCount) return 0;
  const GifColorType& c = map->Colors[index];
  return gfx::make_pixel(c.Red, c.Green, c.Blue);
}

// Closes the file on each return after a successful open. A failure text taken from gif->Error is
// built before this destructor runs.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int err = 0;
    if (gif) DGifCloseFile(gif, &err);
  }
};

}  // namespace

Decoded decode_gif(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  auto fail = [](const char* what, int code) {
    const char* text = GifErrorString(code);
    return failed(Format::Gif, std::string("GIF: ") + what + (text ? std::string(": ") + text : std::string()));
  };
  // Must outlive gif, which keeps a pointer to it for read_input; it is declared before closer, so
  // it is destroyed after the file is closed.
  Input input{bytes};
  int err = 0;
  GifFileType* gif = DGifOpen(&input, read_input, &err);
  if (!gif) return fail("cannot open", err);
  GifCloser closer{gif};

  // NO_TRANSPARENT_COLOR is -1, which no 8-bit index equals, so without a graphics control block
  // no pixel is skipped.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail("bad record", gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return failed(Format::Gif, "GIF: no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return fail("bad extension", gif->Error);
      // ext[0] is the length of the block and its data starts at ext + 1. When several control
      // blocks precede the image, the last one counts.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The sub-blocks have to be read up to the null that ends them before the next record type
      // can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return fail("bad extension", gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return fail("bad image descriptor", gif->Error);
    break;
  }

  const GifImageDesc& desc = gif->Image;
  // A screen size of 0 is replaced by the image's far edge: Left 10 and Width 20 give a screen 30
  // wide.
  const std::int64_t screen_w = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
  const std::int64_t screen_h = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
  if (std::string why = size_error(screen_w, screen_h, options); !why.empty()) return failed(Format::Gif, "GIF: " + why);
  // Checked apart from the screen, because the image may be the larger of the two and its width
  // sizes the line buffer.
  if (std::string why = size_error(desc.Width, desc.Height, options); !why.empty()) return failed(Format::Gif, "GIF: image " + why);
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;

  Decoded out;
  out.format = Format::Gif;
  out.picture.resize(static_cast<int>(screen_w), static_cast<int>(screen_h),
                     gif->SColorMap ? colour(gif->SColorMap, gif->SBackGroundColor) : 0);
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  auto store = [&](int y) {
    const std::int64_t sy = std::int64_t(desc.Top) + y;
    // Lines off the screen are dropped only here, after decoding, because the compressed lines can
    // only be read in sequence.
    if (sy < 0 || sy >= screen_h) return;
    gfx::Pixel* row = out.picture.row(static_cast<int>(sy));
    for (int x = 0; x < desc.Width; ++x) {
      const std::int64_t sx = std::int64_t(desc.Left) + x;
      if (sx >= 0 && sx < screen_w && line[static_cast<std::size_t>(x)] != transparent)
        row[sx] = colour(map, line[static_cast<std::size_t>(x)]);
    }
  };
  if (desc.Interlace) {
    // Lines arrive in four passes that together cover each row once: for height 10 they are 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = start[pass]; y < desc.Height; y += step[pass]) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return fail("bad image data", gif->Error);
        store(y);
      }
    }
  } else {
    for (int y = 0; y < desc.Height; ++y) {
      if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return fail("bad image data", gif->Error);
      store(y);
    }
  }
  out.status = Status::Ok;
  return out;
}

}  // namespace platform::image::detail
