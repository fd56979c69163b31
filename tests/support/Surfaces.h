// Small helpers for tests that check surfaces pixel by pixel: build a surface from rows of
// letters, print one back for failure messages, and list the pixels that differ.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/Surface.h"

namespace montaro::testing {

// A legend maps a letter to a pixel; '.' is 0 unless the legend says otherwise.
using Legend = std::map<char, platform::gfx::Pixel>;

inline platform::gfx::Surface surface_from_rows(const std::vector<std::string>& rows, const Legend& legend) {
  const int h = static_cast<int>(rows.size());
  const int w = h ? static_cast<int>(rows[0].size()) : 0;
  platform::gfx::Surface s(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      auto it = legend.find(c);
      s.at(x, y) = it != legend.end() ? it->second : 0;
    }
  }
  return s;
}

// Rows of letters for a surface; a pixel the legend has no letter for shows as '?'.
inline std::vector<std::string> rows_of(const platform::gfx::Surface& s, const Legend& legend) {
  std::map<platform::gfx::Pixel, char> back;
  for (const auto& [c, p] : legend) back.emplace(p, c);
  if (!back.count(0)) back.emplace(0, '.');
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string r;
    for (int x = 0; x < s.width(); ++x) {
      auto it = back.find(s.at(x, y));
      r += it != back.end() ? it->second : '?';
    }
    rows.push_back(r);
  }
  return rows;
}

inline std::string hex(platform::gfx::Pixel p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(p));
  return buf;
}

// "" when equal, else the size or the first few differing pixels.
inline std::string surface_difference(const platform::gfx::Surface& actual, const platform::gfx::Surface& expected) {
  if (actual.size() != expected.size()) {
    return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + " instead of " +
           std::to_string(expected.width()) + "x" + std::to_string(expected.height());
  }
  std::string out;
  int shown = 0, total = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (actual.at(x, y) == expected.at(x, y)) continue;
      ++total;
      if (shown++ < 8) {
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + hex(actual.at(x, y)) + " instead of " +
               hex(expected.at(x, y)) + "; ";
      }
    }
  }
  if (total) out += std::to_string(total) + " pixels differ";
  return out;
}

// Whether two pixels have the same colour, whatever their top bytes.
inline bool same_colour(platform::gfx::Pixel a, platform::gfx::Pixel b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// Pixels of that colour in x0..x1, y0..y1 (right and bottom excluded; the whole surface by default).
inline int count_colour(const platform::gfx::Surface& s, platform::gfx::Pixel colour, int x0 = 0, int y0 = 0,
                        int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = s.width();
  if (y1 < 0) y1 = s.height();
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += same_colour(s.at(x, y), colour);
  return n;
}

}  // namespace montaro::testing
