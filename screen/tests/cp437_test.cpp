// Code page 437 both ways: every byte's glyph survives the trip through UTF-8 and back, the
// PC's control-range symbols are the ones it draws, and broken or foreign UTF-8 turns into "?"
// without swallowing the good text around it.
#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace screen {
namespace {

using namespace std::literals;

// Starts at 1 because NUL is drawn as a blank, and a blank maps back to 0x20, so byte 0 cannot
// return as itself. Each byte is checked alone first, then all 255 together through UTF-8, where
// glyphs of differing byte lengths must split back at the right places.
TEST(Cp437, EveryByteButNulRoundTripsThroughUnicodeAndUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(byte)), byte);
    all += static_cast<char>(byte);
  }
  EXPECT_EQ(cp437::from_utf8(cp437::to_utf8(all)), all);
}

// Byte 0 shares the blank glyph with 0x20, which is why the round-trip test leaves it out; the
// "\0"sv literal keeps the NUL inside the view's length.
TEST(Cp437, NulShowsAsABlank) {
  EXPECT_EQ(cp437::to_unicode(0x00), U' ');
  EXPECT_EQ(cp437::to_utf8("\0"sv), " ");
}

TEST(Cp437, GlyphsOfTheControlRangeAndTheHighHalf) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x14, U'\u00B6'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(cp437::to_unicode(c.byte), c.glyph);
  }
  // The glyphs of one string come out joined in byte order, and the control-range bytes 0x01 and
  // 0x7F are drawn as symbols, not dropped.
  EXPECT_EQ(cp437::to_utf8("\xC9\xCD\xBB\x01\x7F"sv), "╔═╗☺⌂");
}

// from_unicode accepts more than to_unicode gives. An ASCII control maps to its own byte and also
// through its glyph, so U+007F and U+2302 both give 0x7F. Look-alikes share a byte, so Greek beta
// and sharp s both give 0xE1. A character with no byte gives nullopt.
TEST(Cp437, FromUnicodeKeepsAsciiControlsAndAcceptsLookAlikes) {
  struct Case {
    char32_t code_point;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {U'\0', 0x00},
      {U'\n', 0x0A},
      {U'\x1B', 0x1B},
      {U'\x7F', 0x7F},
      {U'\u2302', 0x7F},
      {U'\u263A', 0x01},
      {U'\u03B2', 0xE1},
      {U'\u00DF', 0xE1},
      {U'\u03BC', 0xE6},
      {U'\u2126', 0xEA},
      {U'\u20AC', std::nullopt},
      {U'\U0001F600', std::nullopt},
      {U'\u00FE', std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(cp437::from_unicode(c.code_point), c.byte);
  }
}

// A sequence cut short by the end, by an ASCII byte or by a new lead byte gives one '?', and the
// byte that cut it is read afresh. A byte that can start nothing, an overlong form, a surrogate or
// a value past U+10FFFF gives one '?' per byte. A well-formed character with no byte gives a
// single '?'.
TEST(Cp437, FromUtf8ReplacesWhatItCannotMapOrDecode) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::string_view cp437;
  };
  const Case cases[] = {
      {"empty", ""sv, ""sv},
      {"ascii and controls", "a\r\n\0z"sv, "a\r\n\0z"sv},
      {"two-byte letter", "caf\xC3\xA9"sv, "caf\x82"sv},
      {"box drawing", "\xE2\x95\x94\xE2\x95\x90"sv, "\xC9\xCD"sv},
      {"mapped but not in the table", "\xE2\x82\xAC!"sv, "?!"sv},
      {"four-byte character", "<\xF0\x9F\x98\x80>"sv, "<?>"sv},
      {"stray continuation bytes", "\x80\xBF"sv, "??"sv},
      {"lead byte never used", "\xC0\xAF\xFF"sv, "???"sv},
      {"overlong three bytes", "\xE0\x80\xAF"sv, "???"sv},
      {"surrogate", "\xED\xA0\x80"sv, "???"sv},
      {"past U+10FFFF", "\xF4\x90\x80\x80"sv, "????"sv},
      {"truncated at the end", "a\xE2\x94"sv, "a?"sv},
      {"broken by an ASCII byte", "\xE2\x94x\xC3(y"sv, "?x?(y"sv},
      {"broken by a new lead byte", "\xE2\xC3\xA9"sv, "?\x82"sv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cp437::from_utf8(c.utf8), c.cp437);
  }
}

// A view cut after two of the three bytes must read as a truncated character, so decoding may not
// look past the view's end into the rest of the buffer.
TEST(Cp437, FromUtf8StopsAtTheEndOfItsView) {
  const std::string buffer = "\xE2\x94\x80";
  EXPECT_EQ(cp437::from_utf8(std::string_view(buffer).substr(0, 2)), "?");
  EXPECT_EQ(cp437::from_utf8(buffer), "\xC4");
}

}  // namespace
}  // namespace screen

namespace screen {
namespace {

TEST(Cp437, AsciiStandInsKeepBoxesReadable) {
  struct Case {
    std::uint8_t byte;
    char ascii;
  };
  const Case cases[] = {{0xC9, '+'}, {0xCD, '-'}, {0xBA, '|'}, {0xB3, '|'}, {0xC4, '-'},
                        {0xC5, '+'}, {0xDB, '#'}, {0xB1, '#'}, {0xDF, '#'}, {0x82, 'e'},
                        {0x8E, 'A'}, {0xE1, 'B'}, {0x00, ' '}, {'x', 'x'},  {0x7F, '^'}};
  for (const Case& c : cases) EXPECT_EQ(cp437::to_ascii(c.byte), c.ascii) << int{c.byte};
  // One printable character for every byte, so a row keeps its columns.
  for (int byte = 0; byte < 256; ++byte) {
    const char ascii = cp437::to_ascii(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << byte;
  }
  EXPECT_EQ(cp437::to_text("\xC9\xCD\xBB caf\x82", cp437::Charset::kAscii), "+-+ cafe");
  EXPECT_EQ(cp437::to_text("\xC9\xCD\xBB caf\x82", cp437::Charset::kUtf8), "╔═╗ café");
}

}  // namespace
}  // namespace screen
