// The VGA 8 x 16 text-mode glyphs of code page 437: one glyph per byte, sixteen rows from the
// top, the leftmost dot in bit 7. The table is generated at build time from console fonts.
#pragma once

#include <array>
#include <cstdint>

namespace corvo::raster {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphRows = 16;

using Glyph = std::array<uint8_t, kGlyphRows>;
using VgaFont = std::array<Glyph, 256>;

extern const VgaFont kVgaFont;

}  // namespace corvo::raster
