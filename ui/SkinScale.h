// Which screens a skin suits. A skin lists up to 16 design resolutions; on a screen that is an
// exact multiple (1 to 4) of one of them it is drawn at that factor, otherwise at the factor of the
// best fit (the least width left over, then the least height). The skin finder's header check
// accepts only exact fits or a skin for any screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "ui/SkinFormat.h"
#include "ui/CompiledSkin.h"

namespace skinner {

struct ExactFit {
  int entry = 0;   // index in the resolution table
  int factor = 1;  // 1 to 4
};

// The first (factor, entry) pair, factors outer, with screen = factor × entry.
std::optional<ExactFit> find_exact_fit(const Resolutions& table, platform::gfx::Size screen);

// The skin's scale for a screen: 1 when the screen is 0 × 0 or the first entry has a zero side,
// else the exact fit's factor, else the best fit's, else 1.
int choose_scale(const Resolutions& table, platform::gfx::Size screen);

// The skin finder's check of a header (the first bytes of a skin file): the header is whole and
// its name ended within its field; the name equals `expected` unless that is empty; and the screen
// is 0 × 0, or an exact fit exists, or the first entry is (0, 0). Best fit does not count here.
bool header_matches(const std::uint8_t* bytes, std::size_t size, std::wstring_view expected,
                    platform::gfx::Size screen, ExactFit* fit = nullptr);

}  // namespace skinner
