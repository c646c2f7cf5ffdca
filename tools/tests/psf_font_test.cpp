/*
 * Tests parse_psf on fonts built byte by byte. psf1 and psf2 build whole fonts whose glyph bytes
 * reveal each glyph's index. The table tests check which code points name which glyphs. The
 * refusal test breaks one field at a time and expects an error string back.
 */
#include "tools/psf_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, matching how the parser reads header fields.
void append32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A version 1 font of 256 glyphs of `height` lines, glyph g's lines all g.
Bytes psf1(std::uint8_t mode, std::uint8_t height) {
  Bytes bytes = {0x36, 0x04, mode, height};
  // Filling glyph g with byte g lets a test tell which glyph a span came from.
  for (int glyph = 0; glyph < 256; ++glyph) bytes.insert(bytes.end(), height, static_cast<std::uint8_t>(glyph));
  return bytes;
}

// A version 2 font of `count` glyphs 8 x 2, its table in UTF-8 after them.
Bytes psf2(std::uint32_t count, const std::string& table, std::uint32_t header_size = 32) {
  Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
  append32(bytes, 0);
  append32(bytes, header_size);
  // The table flag is set only when a table is given.
  append32(bytes, table.empty() ? 0 : 1);
  append32(bytes, count);
  append32(bytes, 2);  // bytes a glyph
  append32(bytes, 2);  // height
  append32(bytes, 8);  // width
  // Pads to header_size, so a larger header leaves zeroed bytes before the first glyph.
  bytes.resize(header_size, 0);
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    // Glyph g is the bytes A0h+g and B0h+g, so glyph(2)[1] is B2h.
    bytes.push_back(static_cast<std::uint8_t>(0xA0 + glyph));
    bytes.push_back(static_cast<std::uint8_t>(0xB0 + glyph));
  }
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

TEST(PsfFont, Version1TableNamesGlyphsAndSkipsSequences) {
  // Mode 02h is the table flag, without the 512-glyph bit.
  Bytes bytes = psf1(0x02, 16);
  // Glyph 0: U+263A and, after FFFEh, a sequence that names nothing; glyph 1: U+0041 and
  // U+0391 (the Greek capital, drawn the same).
  for (std::uint16_t unit : {0x263A, 0xFFFE, 0x0042, 0x0301, 0xFFFF, 0x0041, 0x0391, 0xFFFF}) {
    // Each unit goes low byte first.
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  const auto parsed = parse_psf(bytes);
  const auto& font = std::get<PsfFont>(parsed);
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 16);
  EXPECT_EQ(font.glyph_count, 256u);
  // Row 15 of glyph 41h holds 41h, since psf1 fills every row with the glyph's index.
  EXPECT_EQ(font.glyph(0x41)[15], 0x41);
  EXPECT_EQ(font.glyph_of.at(U'\u263A'), 0u);
  EXPECT_EQ(font.glyph_of.at(U'A'), 1u);
  EXPECT_EQ(font.glyph_of.at(U'\u0391'), 1u);
  EXPECT_FALSE(font.glyph_of.contains(U'B'));
  EXPECT_TRUE(font.glyph(256).empty());
}

TEST(PsfFont, Version2TableInUtf8) {
  // Glyph 0: "─" and "A"; glyph 1: "é" then a sequence; a broken byte named nothing.
  const std::string table = "\u2500A\xFF\u00E9\xFE" "e\u0301\xFF\x80\xFF";
  const auto parsed = parse_psf(psf2(3, table));
  const auto& font = std::get<PsfFont>(parsed);
  EXPECT_EQ(font.height, 2);
  EXPECT_EQ(font.glyph(1)[0], 0xA1);
  EXPECT_EQ(font.glyph(2)[1], 0xB2);
  EXPECT_EQ(font.glyph_of.at(U'\u2500'), 0u);
  EXPECT_EQ(font.glyph_of.at(U'A'), 0u);
  EXPECT_EQ(font.glyph_of.at(U'\u00E9'), 1u);
  EXPECT_FALSE(font.glyph_of.contains(U'e'));
  EXPECT_EQ(font.glyph_of.size(), 3u);
}

TEST(PsfFont, RefusesWhatIsNotAWholeFont) {
  Bytes short_glyphs = psf1(0x00, 16);
  short_glyphs.pop_back();
  Bytes wrong_glyph_size = psf2(2, "");
  // Glyph size 3 against 1 byte times 2 rows.
  wrong_glyph_size[20] = 3;
  Bytes header_cut = psf2(1, "");
  // Cut inside the 32-byte header.
  header_cut.resize(20);
  Bytes huge_count = psf2(2, "");
  // Count becomes 7F000002h, which the count limit refuses before any glyph is measured.
  huge_count[19] = 0x7F;
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"another format", {'P', 'K', 3, 4, 0, 0}},
      {"version 1 header cut", {0x36, 0x04, 0x00}},
      {"version 1 height 0", {0x36, 0x04, 0x00, 0x00}},
      {"version 1 glyphs cut", short_glyphs},
      {"version 2 header cut", header_cut},
      {"version 2 without glyphs", psf2(0, "")},
      {"glyph size unlike width x height", wrong_glyph_size},
      {"glyph count beyond the bytes", huge_count},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_psf(bytes))) << name;
  }
  Bytes header_past_end = psf2(1, "");
  // Header size becomes FFFFh, past the end of the bytes, so take_glyphs refuses it.
  header_past_end[8] = 0xFF;
  header_past_end[9] = 0xFF;
  EXPECT_TRUE(std::holds_alternative<std::string>(parse_psf(header_past_end)));
}

}  // namespace
}  // namespace tools
