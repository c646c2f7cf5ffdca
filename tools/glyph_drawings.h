// Glyphs drawn as text, for the characters of code page 437 a console font may lack: a line
// "U+XXXX name", then 16 lines of 8 dots from the top, '#' lit and '.' dark. Blank lines and
// lines starting with ';' come between glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace tools {

inline constexpr std::size_t kDrawnGlyphLines = 16;

// A glyph's lines from the top, the leftmost dot of each in its high bit.
using DrawnGlyph = std::array<std::uint8_t, kDrawnGlyphLines>;

// The glyphs by code point, or the line that is wrong and why.
std::variant<std::map<char32_t, DrawnGlyph>, std::string> parse_glyph_drawings(
    std::string_view text);

}  // namespace tools
