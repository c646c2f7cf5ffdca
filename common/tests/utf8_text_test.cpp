// A text from outside read as code page 437: which texts are converted, which stay as they are,
// and where the first character code page 437 text lacks stands.
#include "common/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

using Form = Cp437Text::Form;

// Each case pairs the input bytes with the expected form, the converted bytes and whether a byte
// order mark was dropped. A kAsItIs result leaves `text` empty, so the caller keeps its own bytes.
TEST(Cp437TextFromUtf8, ConvertsValidUtf8BeyondAsciiAndKeepsEveryOtherText) {
  struct Case {
    const char* name;
    std::string bytes;
    Form form;
    std::string text;  // kConverted
    bool dropped_mark;
  };
  // A byte order mark before pure ASCII still counts as converted, because the mark alone sets
  // beyond_ascii. The NUL cases use explicit lengths so the embedded NUL is kept. There, 6 input
  // bytes become 5, since é takes two bytes in UTF-8 and one in the result.
  const Case cases[] = {
      {"box characters and an accented letter", "╔══╗ café\n", Form::kConverted,
       "\xC9\xCD\xCD\xBB caf\x82\n", false},
      {"a byte order mark is dropped", "\xEF\xBB\xBF╠═╡ ▒\r\n", Form::kConverted,
       "\xCC\xCD\xB5 \xB1\r\n", true},
      {"a byte order mark before ASCII alone", "\xEF\xBB\xBFplain", Form::kConverted, "plain",
       true},
      {"symbols of the control range a text shows", "♥ ▲▼ § ¶ ⌂", Form::kConverted,
       "\x03 \x1E\x1F \x15 \x14 \x7F", false},
      {"ASCII controls and NUL stay", std::string("\0\a\x1A é", 6), Form::kConverted,
       std::string("\0\a\x1A \x82", 5), false},
      {"pure ASCII", "DIR listing\r\n", Form::kAsItIs, "", false},
      {"an empty text", "", Form::kAsItIs, "", false},
      {"code page 437 bytes", "\xC9\xCD\xBB caf\x82", Form::kAsItIs, "", false},
      {"UTF-8 that breaks at its end", "café \xE2\x95", Form::kAsItIs, "", false},
      {"an overlong form", "caf\xC3\xA9 \xC0\xAF", Form::kAsItIs, "", false},
      {"a surrogate", "\xED\xA0\x80", Form::kAsItIs, "", false},
      {"a byte order mark and then bytes that are not UTF-8", "\xEF\xBB\xBF\x82", Form::kAsItIs, "",
       false},
  };
  // SCOPED_TRACE puts the case name on every failed expectation inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cp437Text got = cp437_text_from_utf8(c.bytes);
    EXPECT_EQ(got.form, c.form);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.dropped_byte_order_mark, c.dropped_mark);
  }
}

TEST(Cp437TextFromUtf8, NamesTheFirstCharacterItLacksByLineAndColumn) {
  struct Case {
    const char* name;
    std::string bytes;
    Form form;
    char32_t lacking;
    TextPosition at;
  };
  const Case cases[] = {
      {"a euro sign", "first line\nab€c", Form::kLacking, U'€', {2, 3}},
      {"columns count characters, not bytes", "╔═══é€", Form::kLacking, U'€', {1, 6}},
      {"a tab and a CR are one column each", "\r\n\ta\r€", Form::kLacking, U'€', {2, 4}},
      {"the first of several", "ok\n\nЖ€\n€", Form::kLacking, U'Ж', {3, 1}},
      {"a byte order mark takes no column", "\xEF\xBB\xBF€", Form::kLacking, U'€', {1, 1}},
      {"a byte order mark inside the text", "a\xEF\xBB\xBF", Form::kLacking, U'\uFEFF', {1, 2}},
      // Stored as the byte of its glyph it would act: 07h rings, 1Ah ends, 1Bh escapes.
      {"a bullet", "• item", Form::kLacking, U'•', {1, 1}},
      {"an arrow to the right", "Press → now", Form::kLacking, U'→', {1, 7}},
      {"an arrow to the left", "←", Form::kLacking, U'←', {1, 1}},
      {"a note", "x♪", Form::kLacking, U'♪', {1, 2}},
      {"bytes that are not UTF-8 after it", "€ \xFF", Form::kAsItIs, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cp437Text got = cp437_text_from_utf8(c.bytes);
    EXPECT_EQ(got.form, c.form);
    // Only a kLacking result carries `lacking` and `lacking_at`. The last case ends as kAsItIs
    // because the invalid byte after € is still decoded.
    if (c.form != Form::kLacking) continue;
    EXPECT_EQ(got.lacking, c.lacking);
    EXPECT_EQ(got.lacking_at, c.at);
  }
}

}  // namespace
}  // namespace common
