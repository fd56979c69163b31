// A temporary skin folder for picture tests: pictures are written into it as PNG or BMP files
// (named ".bmp" either way, as skins name them), and the skin path points at a file inside it.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/Surface.h"
#include "platform/image/Image.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

namespace montaro::testing {

class SkinFolder {
 public:
  // Writes `s` as the file `file_name` (PNG content).
  void write_png(const std::string& file_name, const platform::gfx::Surface& s) const {
    write(file_name, platform::image::encode_png(s));
  }
  // Writes `s` as a 24-bit bottom-up BMP.
  void write_bmp(const std::string& file_name, const platform::gfx::Surface& s) const {
    std::vector<std::uint8_t> b = {'B', 'M'};
    auto put32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](std::uint32_t v) {
      b.push_back(std::uint8_t(v));
      b.push_back(std::uint8_t(v >> 8));
    };
    const std::uint32_t stride = (std::uint32_t(s.width()) * 3 + 3) & ~3u;
    put32(54 + stride * std::uint32_t(s.height()));
    put32(0);
    put32(54);
    put32(40);
    put32(std::uint32_t(s.width()));
    put32(std::uint32_t(s.height()));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int y = s.height() - 1; y >= 0; --y) {
      std::uint32_t n = 0;
      for (int x = 0; x < s.width(); ++x, n += 3) {
        const platform::gfx::Pixel p = s.at(x, y);
        b.insert(b.end(), {platform::gfx::pixel_b(p), platform::gfx::pixel_g(p), platform::gfx::pixel_r(p)});
      }
      for (; n < stride; ++n) b.push_back(0);
    }
    write(file_name, b);
  }
  void write(const std::string& file_name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories((m_dir.path() / file_name).parent_path());
    std::ofstream(m_dir.path() / file_name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::wstring skin_path() const { return platform::text::from_utf8((m_dir.path() / "test.skin").string()); }
  const std::filesystem::path& path() const { return m_dir.path(); }

 private:
  TempDir m_dir;
};

// A picture of w x h whose pixel (x, y) is 0x00RRGGBB with R = 16 * x + 1, G = 16 * y + 1, B = 0x80.
inline platform::gfx::Surface gradient(int w, int h) {
  platform::gfx::Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.at(x, y) = platform::gfx::make_pixel(std::uint8_t(16 * x + 1), std::uint8_t(16 * y + 1), 0x80);
  return s;
}

}  // namespace montaro::testing
