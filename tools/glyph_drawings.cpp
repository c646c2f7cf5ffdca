/*
 * Reads the text drawings of glyphs into a map from code point to sixteen rows of dots, or into
 * the text of the first error. The text is split into lines first; outside a glyph, blank lines
 * and lines starting with ';' are skipped, and each other line must be a "U+XXXX name" header
 * followed by exactly 16 rows of dots. Errors name the line counted from 1, and the first error
 * ends the parse.
 */
#include "tools/glyph_drawings.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <vector>

namespace tools {

namespace {

// Each row holds eight dots, one bit each, so a row fits in one byte.
constexpr std::size_t kDots = 8;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // One '\r' is dropped so that files with CRLF line ends read the same as LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Text ending in '\n' gives no empty last line, since the loop stops once the text is empty;
    // "a\n\nb" gives "a", "" and "b".
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// "U+263A white smiling face": the code point.
std::optional<char32_t> code_point_of(std::string_view line) {
  if (!line.starts_with("U+")) return std::nullopt;
  line.remove_prefix(2);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
  const std::size_t digits = static_cast<std::size_t>(end - line.data());
  // Takes 4 to 6 hex digits at most 0x10FFFF: "U+263A" gives 0x263A, while "U+41" and "U+110000"
  // are refused, and values too large for 32 bits fail in from_chars.
  if (error != std::errc{} || digits < 4 || digits > 6 || value > 0x10FFFF) return std::nullopt;
  // The digits must end the line or be followed by a space, so "U+263Ax" is refused.
  if (digits < line.size() && line[digits] != ' ') return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<std::uint8_t> dots_of(std::string_view line) {
  if (line.size() != kDots) return std::nullopt;
  std::uint8_t dots = 0;
  for (const char c : line) {
    if (c != '#' && c != '.') return std::nullopt;
    // Each dot shifts the earlier ones left, so the first character lands in the high bit:
    // "#......." gives 0x80 and "......##" gives 0x03.
    dots = static_cast<std::uint8_t>(dots << 1 | (c == '#' ? 1 : 0));
  }
  return dots;
}

}  // namespace

std::variant<std::map<char32_t, DrawnGlyph>, std::string> parse_glyph_drawings(
    std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::map<char32_t, DrawnGlyph> glyphs;
  const auto wrong = [](std::size_t index, const char* why) {
    return "line " + std::to_string(index + 1) + ": " + why;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Blank lines and comments are skipped only where a header is expected; inside a glyph's
    // sixteen rows they fail as rows.
    if (lines[i].empty() || lines[i].starts_with(';')) continue;
    const std::optional<char32_t> code_point = code_point_of(lines[i]);
    if (!code_point) return wrong(i, "not a glyph's \"U+XXXX name\" line");
    if (glyphs.contains(*code_point)) return wrong(i, "a character drawn twice");
    DrawnGlyph glyph{};
    for (std::size_t row = 0; row < kDrawnGlyphLines; ++row) {
      const std::size_t at = i + 1 + row;
      // A glyph cut short by the end of the text is reported at the line after the last one.
      const std::optional<std::uint8_t> dots =
          at < lines.size() ? dots_of(lines[at]) : std::nullopt;
      if (!dots) return wrong(at, "not a line of 8 dots ('#' or '.')");
      glyph[row] = *dots;
    }
    glyphs.emplace(*code_point, glyph);
    // Together with the loop's ++i this moves past the header and its sixteen rows.
    i += kDrawnGlyphLines;
  }
  return glyphs;
}

}  // namespace tools
