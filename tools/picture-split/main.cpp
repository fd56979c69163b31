// picture-split IN.png OUT.bmp: turns a rendered picture with an alpha channel into the files the
// skins read: OUT.bmp, the colours (PNG bytes, as every skin picture may hold), and, when some pixel
// is not opaque, OUT_8.bmp, the alpha map (grey, opacity in every channel). The build renders the
// skins' SVG pictures with rsvg-convert and splits them here, so that needles, satellites and glyphs
// show what lies under them. An opaque picture gets no alpha map (a stale one is removed): it is
// drawn as it is, exactly and faster.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "tools/common/ToolInput.h"

namespace {

namespace gfx = platform::gfx;
namespace img = platform::image;

constexpr const char* usage_line = "usage: picture-split IN.png OUT.bmp\n";
constexpr const char* help_text =
    "usage: picture-split IN.png OUT.bmp\n"
    "\n"
    "Splits a PNG with an alpha channel into the skin picture OUT.bmp (its colours, as PNG bytes)\n"
    "and, when some pixel is not opaque, the alpha map OUT_8.bmp beside it (an old one is removed\n"
    "when the picture is opaque).\n"
    "\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 done, 1 the input could not be read or the output not written, 2 wrong usage.\n";

bool read_all(const char* path, std::vector<std::uint8_t>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "picture-split: cannot open %s: %s\n", path, std::strerror(errno));
    return false;
  }
  std::uint8_t chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) std::fprintf(stderr, "picture-split: cannot read %s\n", path);
  return !failed;
}

bool write_all(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "picture-split: cannot encode %s\n", path.c_str());
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "picture-split: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) std::fprintf(stderr, "picture-split: cannot write %s\n", path.c_str());
  return ok && closed;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::asks_for_help(argc, argv)) {
    std::fputs(help_text, stdout);
    return tools::exit_done;
  }
  if (argc != 3) return tools::usage_error("picture-split", "expected IN.png and OUT.bmp", usage_line);
  std::string out = argv[2];
  if (out.size() < 4 || out.compare(out.size() - 4, 4, ".bmp") != 0)
    return tools::usage_error("picture-split", "the output must end in .bmp", usage_line);
  std::vector<std::uint8_t> bytes;
  if (!read_all(argv[1], bytes)) return tools::exit_failed;
  img::DecodeOptions options;
  options.keep_alpha = true;
  const img::Decoded decoded = img::decode(bytes, options);
  if (!decoded.ok() || decoded.format != img::Format::Png) {
    std::fprintf(stderr, "picture-split: %s is no usable PNG: %s\n", argv[1], decoded.error.c_str());
    return tools::exit_failed;
  }
  const gfx::Surface& picture = decoded.picture;
  gfx::Surface colours(picture.width(), picture.height());
  gfx::Surface alpha(picture.width(), picture.height());
  bool opaque = true;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const gfx::Pixel p = picture.at(x, y);
      const gfx::Pixel a = p >> 24;
      opaque = opaque && a == 255;
      colours.at(x, y) = p & 0x00FFFFFFu;
      alpha.at(x, y) = (a << 16) | (a << 8) | a;
    }
  }
  const std::string mask = out.substr(0, out.size() - 4) + "_8.bmp";
  if (!write_all(out, img::encode_png(colours))) return tools::exit_failed;
  if (opaque) {
    std::error_code error;
    std::filesystem::remove(mask, error);
    return tools::exit_done;
  }
  return write_all(mask, img::encode_png(alpha)) ? tools::exit_done : tools::exit_failed;
}
