// A Linux console font (PSF, versions 1 and 2): its glyph bitmaps and the Unicode code points
// its table gives each glyph. The build reads one to draw the PC's characters in pictures; the
// font's bytes are outside input, so every size in them is checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tools {

struct PsfFont {
  int width = 0;   // dots
  int height = 0;  // rows
  std::size_t glyph_count = 0;
  // glyph_count bitmaps of height rows, each row (width + 7) / 8 bytes, leftmost dot in the
  // high bit.
  std::vector<std::uint8_t> bitmaps;
  // The first glyph the font's table names for each code point; empty when it has no table.
  std::unordered_map<char32_t, std::size_t> glyph_of;

  std::size_t bytes_per_row() const { return (static_cast<std::size_t>(width) + 7) / 8; }
  std::span<const std::uint8_t> glyph(std::size_t index) const;
};

// The font in `bytes` (already uncompressed), or why it is not one read here.
std::variant<PsfFont, std::string> parse_psf(std::span<const std::uint8_t> bytes);

}  // namespace tools
