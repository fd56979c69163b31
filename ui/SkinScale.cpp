/*
 * Matches a screen against a skin's resolution table, whose entries may be enlarged by a whole
 * factor from 1 to 4. One function picks the factor to draw at, another decides whether a skin
 * file's header suits a name and a screen, and both rely on the same exact search. That search
 * tries factors in its outer loop, so the smallest one wins. A 0 x 0 screen skips the matching.
 */
#include "ui/SkinScale.h"

#include <cstring>

namespace skinner {

std::optional<ExactFit> find_exact_fit(const Resolutions& table, platform::gfx::Size screen) {
  const std::int64_t w = screen.width;
  const std::int64_t h = screen.height;
  for (int factor = 1; factor <= 4; ++factor) {
    for (int j = 0; j < format::resolution_entries; ++j) {
      const ResolutionEntry& e = table[static_cast<std::size_t>(j)];
      if (w == factor * static_cast<std::int64_t>(e.width) && h == factor * static_cast<std::int64_t>(e.height))
        return ExactFit{j, factor};
    }
  }
  return std::nullopt;
}

int choose_scale(const Resolutions& table, platform::gfx::Size screen) {
  if (screen.width == 0 && screen.height == 0) return 1;
  if (table[0].width == 0 || table[0].height == 0) return 1;
  if (const auto fit = find_exact_fit(table, screen)) return fit->factor;

  // Best fit. Computed in 64 bits: with hostile table values the products leave 32 bits.
  const std::int64_t w = screen.width;
  const std::int64_t h = screen.height;
  // An unused (0, 0) entry leaves over exactly w * h + h, which equals this bound, so the strict
  // comparison below never picks it.
  std::int64_t bound = (w + 1) * h;
  int scale = 1;
  for (int factor = 1; factor <= 4; ++factor) {
    for (int j = 0; j < format::resolution_entries; ++j) {
      const ResolutionEntry& e = table[static_cast<std::size_t>(j)];
      const std::int64_t dw = w - factor * static_cast<std::int64_t>(e.width);
      const std::int64_t dh = h - factor * static_cast<std::int64_t>(e.height);
      if (dw < 0 || dh < 0) continue;
      // Width weighs more than height. On a 500 x 700 screen a 240 x 320 entry leaves 20 and 60 at
      // factor 2, giving 20 * 700 + 60 = 14060; factor 3 is too wide.
      const std::int64_t left_over = dw * h + dh;
      if (left_over < bound) {
        bound = left_over;
        scale = factor;
      }
    }
  }
  return scale;
}

bool header_matches(const std::uint8_t* bytes, std::size_t size, std::wstring_view expected,
                    platform::gfx::Size screen, ExactFit* fit) {
  if (!CompiledSkin::header_is_valid(bytes, size)) return false;
  format::Header header;
  std::memcpy(&header, bytes, sizeof(header));
  if (!expected.empty() && header_name(header) != expected) return false;
  if (screen.width == 0 && screen.height == 0) return true;
  const Resolutions table = header_resolutions(header);
  if (const auto exact = find_exact_fit(table, screen)) {
    // Written only on an exact fit; a match by any other route leaves the caller's value
    // untouched.
    if (fit) *fit = *exact;
    return true;
  }
  return table[0].width == 0 && table[0].height == 0;
}

}  // namespace skinner
