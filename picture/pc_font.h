// The PC's character generator: the 8 x 16 dot glyph of every code page 437 byte, as the VGA's
// text mode draws them. The table is made by the build from a Linux console font
// (tools/make_pc_font.cpp); which font is set when the build is configured.
#pragma once

#include <array>
#include <cstdint>

namespace picture {

inline constexpr int kGlyphDots = 8;
inline constexpr int kGlyphLines = 16;

// A glyph's lines from the top, the leftmost dot of each in its high bit.
using Glyph = std::array<std::uint8_t, kGlyphLines>;

extern const std::array<Glyph, 256> kPcFont;
// The file name of the console font the table was taken from.
extern const char* const kPcFontName;

}  // namespace picture
