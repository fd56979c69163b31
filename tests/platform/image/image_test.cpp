// Pictures of every format are made here byte by byte (BMP) or with the libraries' own encoders
// (PNG, JPEG, GIF), decoded, and compared pixel by pixel; broken and oversized headers must fail
// cleanly before anything is allocated.
#include "platform/image/Image.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <jpeglib.h>

#include <climits>
#include <cstring>

#include "tests/support/Surfaces.h"

using namespace platform::image;
using platform::gfx::Pixel;
using platform::gfx::Surface;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian, as BMP stores its numbers. Higher bits are dropped, so put16 of 0x12345678 writes
// 78 56.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Describes a BMP to be built by bmp_file. Nothing is checked for consistency, which lets the
// tests describe files that contradict themselves.
struct Bmp {
  int width = 1;
  int height = 1;  // negative: top-down
  int bits = 24;
  std::uint32_t compression = 0;
  int header = 40;                      // 12, 40, 108 or 124
  std::vector<std::uint32_t> palette = {};  // 0x00RRGGBB
  std::vector<std::uint32_t> masks = {};    // R, G, B for bitfields
  // Zero stands for a full table of 2^bits entries, so a shorter palette needs its count here.
  std::uint32_t colours_used = 0;
  std::vector<Bytes> rows = {};             // file order, unpadded; or the RLE stream in rows[0]
  std::uint32_t planes = 1;
};

// Builds the info header, palette and pixel data separately and joins them at the end, because the
// file header written first needs their sizes.
Bytes bmp_file(const Bmp& s) {
  Bytes info;
  // The header begins with its own size, which tells a reader which layout follows.
  put32(info, std::uint32_t(s.header));
  // The 12-byte header has 16-bit dimensions and no compression or colour count, so those fields
  // of the description are not written for it.
  if (s.header == 12) {
    put16(info, std::uint32_t(s.width));
    put16(info, std::uint32_t(s.height));
    put16(info, s.planes);
    put16(info, std::uint32_t(s.bits));
  } else {
    put32(info, std::uint32_t(s.width));
    // A negative height goes out as its two's complement: -2 becomes 0xFFFFFFFE.
    put32(info, std::uint32_t(s.height));
    put16(info, s.planes);
    put16(info, std::uint32_t(s.bits));
    put32(info, s.compression);
    put32(info, 0);
    put32(info, 2835);
    put32(info, 2835);
    put32(info, s.colours_used);
    put32(info, 0);
    // Longer headers hold the masks inside themselves, at bytes 40 to 51, and are filled with
    // zeros up to the declared size.
    if (s.header > 40) {
      for (std::size_t i = 0; i < 3; ++i) put32(info, i < s.masks.size() ? s.masks[i] : 0);
      while (info.size() < std::size_t(s.header)) info.push_back(0);
    } else if (!s.masks.empty()) {
      // With a 40-byte header the masks come after it. Appending them to info counts them in the
      // pixel offset below.
      for (std::uint32_t m : s.masks) put32(info, m);
    }
  }
  Bytes pal;
  // Entries are stored blue, green, red, with a fourth byte except after the 12-byte header.
  for (std::uint32_t c : s.palette) {
    pal.push_back(std::uint8_t(c));
    pal.push_back(std::uint8_t(c >> 8));
    pal.push_back(std::uint8_t(c >> 16));
    if (s.header != 12) pal.push_back(0);
  }
  Bytes pixels;
  for (const Bytes& r : s.rows) {
    pixels.insert(pixels.end(), r.begin(), r.end());
    // Uncompressed rows are padded to four bytes, so two 24-bit pixels take 6 + 2. Testing the
    // total size works because the earlier rows already end on a multiple of four. RLE streams are
    // left as given.
    if (s.compression != 1 && s.compression != 2)
      while (pixels.size() % 4) pixels.push_back(0);
  }
  Bytes f = {'B', 'M'};
  // The 14 bytes are the file header: the two-letter signature and three 32-bit fields.
  const std::uint32_t offset = std::uint32_t(14 + info.size() + pal.size());
  put32(f, std::uint32_t(offset + pixels.size()));
  put32(f, 0);
  put32(f, offset);
  f.insert(f.end(), info.begin(), info.end());
  f.insert(f.end(), pal.begin(), pal.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// Lists the pixels from the top row down, whatever the row order in the file was.
std::vector<Pixel> pixels_of(const Surface& s) {
  std::vector<Pixel> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(s.at(x, y));
  return out;
}

}  // namespace

TEST(Sniff, ByContentOnly) {
  // The last byte of the version matters too: 87a and 89a count as GIF, 88a does not. A bare start
  // of the PNG signature is not enough.
  struct Case { Bytes bytes; Format f; } cases[] = {
      {{'B', 'M', 0}, Format::Bmp},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Format::Png},
      {{0xFF, 0xD8, 0xFF, 0xE0}, Format::Jpeg},
      {{'G', 'I', 'F', '8', '9', 'a'}, Format::Gif},
      {{'G', 'I', 'F', '8', '7', 'a'}, Format::Gif},
      {{'G', 'I', 'F', '8', '8', 'a'}, Format::Unknown},
      {{0x89, 'P', 'N', 'G'}, Format::Unknown},
      {{}, Format::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff(c.bytes), c.f);
  const Decoded d = decode(Bytes{'h', 'e', 'l', 'l', 'o'});
  // Data of no known format is reported as Unsupported, which differs from the Error given for a
  // damaged file.
  EXPECT_EQ(d.status, Status::Unsupported);
  EXPECT_TRUE(d.picture.empty());
}

TEST(Bmp, EveryDepthAndLayout) {
  const Pixel red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF, grey = 0x00808080;
  // In the 555 case the bytes 00 7C form 0x7C00, five full red bits, which must widen to 255. In
  // the V5 case the bytes 11 22 33 form 0x00332211, and the red mask selects the lowest byte,
  // giving 0x00112233. Packed pixels start at the high bits: 0x12 0x30 holds 1, 2, 3 and a spare
  // half byte.
  struct Case {
    const char* what;
    Bmp bmp;
    // In the RLE8 case the run fills two of four columns, so the third literal pixel falls past
    // the row and is dropped. Pixels skipped by a delta stay 0. An RLE4 run alternates its two
    // half bytes: 3, 0x12 gives 1, 2, 1.
    std::vector<Pixel> expected;  // top row first
  } cases[] = {
      {"24-bit bottom-up", {.width = 2, .height = 2, .bits = 24, .rows = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 128, 128, 128}}},
       {blue, grey, red, green}},
      {"24-bit top-down", {.width = 2, .height = -2, .bits = 24, .rows = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 128, 128, 128}}},
       {red, green, blue, grey}},
      {"32-bit ignores the fourth byte", {.width = 1, .height = 1, .bits = 32, .rows = {{0x10, 0x20, 0x30, 0xFF}}}, {0x00302010}},
      {"16-bit 555", {.width = 2, .height = 1, .bits = 16, .rows = {{0x00, 0x7C, 0x1F, 0x00}}}, {red, blue}},
      {"16-bit 565 bitfields", {.width = 2, .height = 1, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
                                .rows = {{0xE0, 0x07, 0x00, 0xF8}}}, {green, red}},
      {"32-bit bitfields in a V5 header", {.width = 1, .height = 1, .bits = 32, .compression = 3, .header = 124,
                                           .masks = {0x000000FF, 0x0000FF00, 0x00FF0000}, .rows = {{0x11, 0x22, 0x33, 0}}},
       {0x00112233}},
      {"1-bit, white first in the palette", {.width = 3, .height = 1, .bits = 1, .palette = {0xFFFFFF, 0x000000},
                                             .rows = {{0b01000000}}}, {0x00FFFFFF, 0, 0x00FFFFFF}},
      {"1-bit, black first", {.width = 3, .height = 1, .bits = 1, .palette = {0x000000, 0xFFFFFF}, .rows = {{0b01000000}}},
       {0, 0x00FFFFFF, 0}},
      {"2-bit", {.width = 4, .height = 1, .bits = 2, .palette = {0, 0xFF0000, 0x00FF00, 0x0000FF}, .rows = {{0b00011011}}},
       {0, red, green, blue}},
      {"4-bit", {.width = 3, .height = 1, .bits = 4, .palette = {0, red, green, blue}, .colours_used = 4, .rows = {{0x12, 0x30}}},
       {red, green, blue}},
      {"8-bit with a short palette; indices past it are black", {.width = 3, .height = 1, .bits = 8, .palette = {red, green},
                                                                 .colours_used = 2, .rows = {{1, 0, 7}}},
       {green, red, 0}},
      {"core header with 3-byte palette", {.width = 2, .height = 1, .bits = 8, .header = 12,
                                           .palette = std::vector<std::uint32_t>(256, 0x00123456), .rows = {{0, 255}}},
       {0x00123456, 0x00123456}},
      {"RLE8 runs, literal, delta and end of line", {.width = 4, .height = 2, .bits = 8, .compression = 1,
                                                     .palette = {0, red, green, blue}, .colours_used = 4,
                                                     .rows = {{2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1}}},
       // Bottom row: 1 1 2 3 (a literal of 3 pixels is padded), then the top row: delta (1,0), a 3.
       {0, blue, 0, 0, red, red, green, blue}},
      {"RLE4", {.width = 3, .height = 1, .bits = 4, .compression = 2, .palette = {0, red, green}, .colours_used = 3,
                .rows = {{3, 0x12, 0, 1}}},
       {red, green, red}},
  };
  for (const auto& c : cases) {
    const Decoded d = decode(bmp_file(c.bmp));
    // Stops the test here on failure, since the picture checks below mean nothing without a
    // decoded picture.
    ASSERT_EQ(d.status, Status::Ok) << c.what << ": " << d.error;
    EXPECT_EQ(d.format, Format::Bmp);
    EXPECT_EQ(d.picture.width(), c.bmp.width) << c.what;
    EXPECT_EQ(d.picture.height(), c.bmp.height < 0 ? -c.bmp.height : c.bmp.height) << c.what;
    EXPECT_EQ(pixels_of(d.picture), c.expected) << c.what;
  }
}

TEST(Bmp, BrokenHeadersFailCleanly) {
  const Bmp good{.width = 2, .height = 2, .bits = 24, .rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}};
  // The unchanged file must decode, otherwise the failures below would prove nothing about the
  // individual changes.
  ASSERT_TRUE(decode(bmp_file(good)).ok());
  // Alters the description before the file is built, so sizes and offsets are recomputed to match.
  auto with = [&](auto change) {
    Bmp b = good;
    change(b);
    return bmp_file(b);
  };
  // Overwrites four bytes of the finished file and adjusts nothing else. Offset 10 is the pixel
  // offset, 14 the header size, 18 the width and 22 the height.
  auto patched = [&](std::size_t at, std::uint32_t v) {
    Bytes f = bmp_file(good);
    for (int i = 0; i < 4; ++i) f[at + i] = std::uint8_t(v >> (8 * i));
    return f;
  };
  // The last row's padding may be missing, its pixels may not.
  Bytes unpadded = bmp_file(good);
  // Each row is 6 bytes plus 2 of padding, so this removes exactly the last padding; the next cut
  // takes one byte of a real pixel.
  unpadded.resize(unpadded.size() - 2);
  EXPECT_TRUE(decode(unpadded).ok());
  Bytes truncated = unpadded;
  truncated.resize(truncated.size() - 1);
  // INT_MIN is its own case because its absolute value does not fit an int. The palette case
  // declares 200 entries and supplies one.
  struct Case { const char* what; Bytes file; } cases[] = {
      {"truncated pixels", truncated},
      {"truncated header", Bytes{'B', 'M', 1, 2, 3}},
      {"huge width", patched(18, 0x7FFFFFFF)},
      {"width beyond the limit", patched(18, 10001)},
      {"zero width", patched(18, 0)},
      {"negative width", patched(18, 0xFFFFFFFE)},
      {"height INT_MIN", patched(22, 0x80000000)},
      {"pixel offset past the end", patched(10, 0xFFFFFFF0)},
      {"unknown header size", patched(14, 41)},
      {"header size past the end", patched(14, 0xFFFFFFFF)},
      {"two planes", with([](Bmp& b) { b.planes = 2; })},
      {"bit count 7", with([](Bmp& b) { b.bits = 7; })},
      {"JPEG compression", with([](Bmp& b) { b.compression = 4; })},
      {"RLE8 on 24 bits", with([](Bmp& b) { b.compression = 1; })},
      {"top-down RLE", with([](Bmp& b) { b.bits = 8; b.compression = 1; b.height = -1; b.palette = {0}; b.rows = {{0, 1}}; })},
      {"palette past the end", with([](Bmp& b) { b.bits = 8; b.colours_used = 200; b.palette = {0}; b.rows = {}; })},
  };
  for (const auto& c : cases) {
    const Decoded d = decode(c.file);
    EXPECT_EQ(d.status, Status::Error) << c.what;
    EXPECT_TRUE(d.picture.empty()) << c.what;
    EXPECT_FALSE(d.error.empty()) << c.what;
  }
}

TEST(Bmp, RleStreamsCannotWriteOutsideThePicture) {
  // Runs longer than the row, deltas past the picture and a missing end code.
  const Bmp rle{.width = 2, .height = 2, .bits = 8, .compression = 1, .palette = {0, 0x00FF0000}, .colours_used = 2,
                .rows = {{255, 1, 0, 0, 0, 2, 200, 200, 5, 1, 0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}};
  const Decoded d = decode(bmp_file(rle));
  ASSERT_TRUE(d.ok()) << d.error;
  // The run of 255 fills the two bottom pixels and stops at the row's edge. The delta then moves
  // far outside, so the later run and the nine literals draw nothing. The stream ends without an
  // end code and is still accepted.
  EXPECT_EQ(pixels_of(d.picture), (std::vector<Pixel>{0, 0, 0x00FF0000, 0x00FF0000}));
}

TEST(Limits, EveryFormatChecksTheSizeBeforeDecoding) {
  Surface s(40, 30, 0x00102030);
  DecodeOptions small;
  // Both limits sit one below the real values: 39 against a width of 40, and 1199 against 40 * 30
  // = 1200 pixels. JPEG and GIF have their limits checked in their own tests.
  small.max_width = 39;
  DecodeOptions few;
  few.max_pixels = 1199;
  const Bytes png = encode_png(s);
  // A row of 40 pixels takes 120 bytes, already a multiple of four.
  const Bytes bmp = bmp_file(Bmp{.width = 40, .height = 30, .bits = 24, .rows = std::vector<Bytes>(30, Bytes(120, 7))});
  for (const Bytes* file : {&png, &bmp}) {
    EXPECT_TRUE(decode(*file).ok());
    EXPECT_EQ(decode(*file, small).status, Status::Error);
    EXPECT_EQ(decode(*file, few).status, Status::Error);
  }
}

TEST(Png, RoundTripsColourAndOptionallyAlpha) {
  Surface s(3, 2);
  // The top byte is alpha here. Values such as 0x00FF0000 and 0x01FFFFFF have strong colours under
  // little or no alpha, so multiplying colour by alpha on the way would show.
  const Pixel values[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x80123456, 0xFF000000, 0x01FFFFFF};
  for (int i = 0; i < 6; ++i) s.at(i % 3, i / 3) = values[i];
  const Bytes with_alpha = encode_png(s, true);
  ASSERT_FALSE(with_alpha.empty());
  DecodeOptions keep;
  keep.keep_alpha = true;
  const Decoded exact = decode(with_alpha, keep);
  ASSERT_TRUE(exact.ok()) << exact.error;
  EXPECT_EQ(exact.format, Format::Png);
  EXPECT_EQ(exact.picture, s);
  // Without keep_alpha the alpha channel is dropped and the colours stay as stored.
  const Decoded colour = decode(with_alpha);
  ASSERT_TRUE(colour.ok());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(colour.picture.at(i % 3, i / 3), values[i] & 0x00FFFFFF) << i;
  // A file written without alpha reads back fully opaque when alpha is requested, even where the
  // source had a top byte of 0.
  const Decoded opaque = decode(encode_png(s, false), keep);
  ASSERT_TRUE(opaque.ok());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(opaque.picture.at(i % 3, i / 3), (values[i] & 0x00FFFFFF) | 0xFF000000u) << i;
}

TEST(Png, CorruptDataFails) {
  Surface s(16, 16, 0x00336699);
  Bytes png = encode_png(s);
  Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_EQ(decode(cut).status, Status::Error);
  Bytes flipped = png;
  flipped[png.size() / 2] ^= 0xFF;  // breaks a chunk checksum
  EXPECT_EQ(decode(flipped).status, Status::Error);
}

namespace {

// Expects w * h pixels of one or three bytes, rows packed without padding, and returns the
// complete JPEG file.
Bytes encode_jpeg(int w, int h, bool grey, const std::vector<std::uint8_t>& samples) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler must be in place before the compressor is created, because creation can
  // already report errors.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The library allocates the output buffer itself. The pointer and size are final once
  // jpeg_finish_compress has run, and the caller has to free the buffer.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that has to be set first.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // Overrides the default chroma subsampling, so it must come after jpeg_set_defaults and before
  // compression starts. Full resolution keeps colours from mixing across the edges at 8.
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  const int comps = grey ? 1 : 3;
  while (c.next_scanline < c.image_height) {
    // The interface takes a non-const row, but the compressor just reads the samples.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(c.next_scanline) * std::size_t(w * comps));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(out, out + size);
  free(out);
  return b;
}

}  // namespace

TEST(Jpeg, DecodesColourAndGreyWithinTolerance) {
  // Flat 8 x 8 blocks without chroma subsampling survive compression almost unchanged.
  const int w = 16, h = 16;
  std::vector<std::uint8_t> rgb, grey;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Red changes at x = 8 and green at y = 8, so each 8 x 8 block has a single colour.
      rgb.insert(rgb.end(), {std::uint8_t(x < 8 ? 200 : 20), std::uint8_t(y < 8 ? 180 : 40), 90});
      grey.push_back(std::uint8_t(x < 8 ? 30 : 220));
    }
  const Decoded colour = decode(encode_jpeg(w, h, false, rgb));
  ASSERT_TRUE(colour.ok()) << colour.error;
  EXPECT_EQ(colour.format, Format::Jpeg);
  // A wrong size stops the test, because the loops below read pixels up to 15, 15.
  ASSERT_EQ(colour.picture.size(), (platform::gfx::Size{w, h}));
  const Decoded g = decode(encode_jpeg(w, h, true, grey));
  ASSERT_TRUE(g.ok()) << g.error;
  // JPEG is lossy, so each channel may be off by up to 4.
  auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Pixel p = colour.picture.at(x, y);
      EXPECT_EQ(p >> 24, 0u);
      const std::uint8_t* want = &rgb[std::size_t(y * w + x) * 3];
      EXPECT_TRUE(near(platform::gfx::pixel_r(p), want[0]) && near(platform::gfx::pixel_g(p), want[1]) &&
                  near(platform::gfx::pixel_b(p), want[2]))
          << x << "," << y << " " << montaro::testing::hex(p);
      const Pixel q = g.picture.at(x, y);
      EXPECT_TRUE(near(platform::gfx::pixel_r(q), x < 8 ? 30 : 220) && platform::gfx::pixel_r(q) == platform::gfx::pixel_b(q)) << x;
    }
}

TEST(Jpeg, TruncatedAndOversizedFilesFail) {
  std::vector<std::uint8_t> rgb(64 * 64 * 3, 100);
  Bytes j = encode_jpeg(64, 64, false, rgb);
  DecodeOptions small;
  small.max_height = 63;
  EXPECT_EQ(decode(j, small).status, Status::Error);
  // The first 20 bytes hold the start marker and the 18-byte JFIF segment, so the data ends before
  // the frame header that gives the picture size.
  Bytes head(j.begin(), j.begin() + 20);
  EXPECT_EQ(decode(head).status, Status::Error);
}

namespace {

// Output callback for giflib: UserData is the pointer given to EGifOpen, here the byte vector.
// Returning n reports that everything was written.
int write_bytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A GIF of one image placed at (left, top) on a screen of sw x sh, colours from `map`.
Bytes encode_gif(int sw, int sh, int left, int top, int w, int h, bool interlace,
                 const std::vector<GifColorType>& colours, const std::vector<std::vector<GifPixelType>>& rows,
                 int transparent = -1) {
  Bytes out;
  int err = 0;
  // The library keeps the address of out and writes through it until the file is closed, so out
  // must live that long.
  GifFileType* gif = EGifOpen(&out, write_bytes, &err);
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  // Chosen before the screen descriptor, since that call writes the signature. The transparency
  // block belongs to version 89a.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, sw, sh, 8, 1, map);
  // The control block applies to the image that follows, so it has to precede the image
  // descriptor. A negative index leaves it out.
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
  }
  EGifPutImageDesc(gif, left, top, w, h, interlace, nullptr);
  std::vector<int> order;
  if (interlace) {
    for (int pass : {0, 1, 2, 3}) {
      // EGifPutLine stores rows in the order given, so interlacing is done here. Ten rows go out
      // as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int y = start[pass]; y < h; y += step[pass]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  for (int y : order) EGifPutLine(gif, const_cast<GifPixelType*>(rows[std::size_t(y)].data()), w);
  // Closing writes the trailer and releases gif, so out is complete only after this call.
  EGifCloseFile(gif, &err);
  // The screen descriptor call made its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

}  // namespace

TEST(Gif, FirstImageOnItsScreenWithBackgroundAndTransparency) {
  const std::vector<GifColorType> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  // Background index 1 (red); a 2 x 2 image at (1, 0), whose index 3 is transparent.
  const Bytes gif = encode_gif(3, 2, 1, 0, 2, 2, false, colours, {{2, 3}, {0, 2}}, 3);
  const Decoded d = decode(gif);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.format, Format::Gif);
  // Column 0 is outside the image and shows the red background. In the top row, index 2 gives
  // green and the transparent 3 lets red through; below them come black and green.
  EXPECT_EQ(pixels_of(d.picture), (std::vector<Pixel>{0x00FF0000, 0x0000FF00, 0x00FF0000, 0x00FF0000, 0, 0x0000FF00}));
}

TEST(Gif, InterlacedRowsLandInPlace) {
  std::vector<GifColorType> colours;  // a colour table has a power-of-two size
  for (int i = 0; i < 16; ++i) colours.push_back({GifByteType(i), GifByteType(i), GifByteType(i)});
  std::vector<std::vector<GifPixelType>> rows;
  // Each row holds its own number as colour index, so a misplaced row shows up by value. Ten rows
  // are enough to use all four passes.
  for (int y = 0; y < 10; ++y) rows.push_back({GifPixelType(y)});
  const Decoded d = decode(encode_gif(1, 10, 0, 0, 1, 10, true, colours, rows));
  ASSERT_TRUE(d.ok()) << d.error;
  // Row 9 should read 0x090909.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(d.picture.at(0, y), Pixel(y * 0x010101)) << y;
}

TEST(Gif, BrokenOrOversizedFilesFail) {
  const std::vector<GifColorType> colours = {{0, 0, 0}, {255, 255, 255}};
  Bytes gif = encode_gif(4, 4, 0, 0, 4, 4, false, colours, std::vector<std::vector<GifPixelType>>(4, {1, 0, 1, 0}));
  ASSERT_TRUE(decode(gif).ok());
  // The trailer and the block terminator are the last two bytes, so cutting eight also removes
  // picture data.
  Bytes cut(gif.begin(), gif.end() - 8);
  EXPECT_EQ(decode(cut).status, Status::Error);
  DecodeOptions small;
  // One below the 4 * 4 = 16 pixels of the picture.
  small.max_pixels = 15;
  EXPECT_EQ(decode(gif, small).status, Status::Error);
  // An image descriptor far larger than the screen is refused, not decoded.
  Bytes huge = encode_gif(4, 4, 0, 0, 4, 4, false, colours, std::vector<std::vector<GifPixelType>>(4, {1, 0, 1, 0}));
  // The search starts behind the 6-byte signature, the 7-byte screen descriptor and the 6 bytes of
  // two palette entries, so none of those can be taken for the separator.
  for (std::size_t i = 13 + 6; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0x2C) {  // image separator: left, top, width, height follow
      // Width is at bytes 5 and 6 after the separator and height at 7 and 8, so the image now
      // claims 65535 x 65535 on a 4 x 4 screen.
      huge[i + 5] = 0xFF;
      huge[i + 6] = 0xFF;
      huge[i + 7] = 0xFF;
      huge[i + 8] = 0xFF;
      break;
    }
  }
  EXPECT_EQ(decode(huge).status, Status::Error);
  // The signature is valid here, but the data ends inside the screen descriptor.
  EXPECT_EQ(decode(Bytes{'G', 'I', 'F', '8', '9', 'a', 1}).status, Status::Error);
}
