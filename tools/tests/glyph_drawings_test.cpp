/*
 * Tests parse_glyph_drawings: each drawn row of 8 dots becomes one byte, and bad input yields an
 * error that names its line.
 */
#include "tools/glyph_drawings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tools {
namespace {

// Builds a 17-line glyph: the head, the given first row, then 15 blank rows, which makes 16 rows
// of 8 dots.
std::string glyph_text(const std::string& head, const std::string& first_line) {
  std::string text = head + "\n" + first_line + "\n";
  for (int row = 1; row < 16; ++row) text += "........\n";
  return text;
}

TEST(GlyphDrawings, ReadsGlyphsBetweenComments) {
  const std::string text = "; drawn glyphs\n\n" + glyph_text("U+263A white smiling face", "#......#") +
                           "\n" + glyph_text("U+2302", ".######.");
  const auto read = parse_glyph_drawings(text);
  const auto* glyphs_read = std::get_if<std::map<char32_t, DrawnGlyph>>(&read);
  ASSERT_NE(glyphs_read, nullptr) << std::get<1>(read);
  const auto& glyphs = *glyphs_read;
  ASSERT_EQ(glyphs.size(), 2u);
  // #......# sets the leftmost and rightmost dots, the high and low bits, giving 0x81.
  EXPECT_EQ(glyphs.at(U'\u263A')[0], 0x81);
  EXPECT_EQ(glyphs.at(U'\u263A')[15], 0x00);
  EXPECT_EQ(glyphs.at(U'\u2302')[0], 0x7E);
}

TEST(GlyphDrawings, SaysWhichLineIsWrong) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const std::string good = glyph_text("U+2580", "########");
  const Case cases[] = {
      {"a line of seven dots", glyph_text("U+2580", "#######"), "line 2: not a line of 8 dots"},
      {"another mark than # or .", glyph_text("U+2580", "#######X"), "line 2: not a line of 8"},
      {"a glyph cut short", "U+2580\n########\n", "line 3: not a line of 8 dots"},
      {"no code point", "2580\n", "line 1: not a glyph's"},
      {"a name glued to the code point", "U+2580x\n", "line 1: not a glyph's"},
      {"a code point past Unicode", glyph_text("U+110000", "........"), "line 1: not a glyph's"},
      {"a character drawn twice", good + good, "line 18: a character drawn twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = parse_glyph_drawings(c.text);
    const auto* error = std::get_if<std::string>(&read);
    ASSERT_NE(error, nullptr);
    // rfind from position 0 can match only at the start, so each expected error need only be a
    // prefix of the message.
    EXPECT_EQ(error->rfind(c.error, 0), 0u) << *error;
  }
}

}  // namespace
}  // namespace tools
