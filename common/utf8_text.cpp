// A UTF-8 text into code page 437, decided in one pass: every character is decoded, so a byte
// that breaks UTF-8 anywhere leaves the whole text as it is, and the first character code page
// 437 text lacks is kept with its place while the rest is still checked for UTF-8.
#include "common/utf8_text.h"

#include <optional>

#include "screen/cp437.h"

namespace common {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes a text acts on rather than shows: bell, backspace, tab, the two line ends, the end
// mark of a DOS text and the escape that opens a console driver sequence. Code page 437 draws a
// glyph for each, but a character stored as one of them would not show as that glyph.
constexpr bool acts_in_text(std::uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D ||
         byte == 0x1A || byte == 0x1B;
}

}  // namespace

bool lacks_in_cp437_text(char32_t code_point) {
  if (code_point < 0x80) return false;
  const std::optional<std::uint8_t> byte = screen::cp437::from_unicode(code_point);
  return !byte || acts_in_text(*byte);
}

Cp437Text cp437_text_from_utf8(std::string_view bytes) {
  Cp437Text result;
  std::string_view rest = bytes;
  const bool mark = rest.starts_with(kByteOrderMark);
  if (mark) rest.remove_prefix(kByteOrderMark.size());
  std::string converted;
  converted.reserve(rest.size());
  bool beyond_ascii = mark;
  std::optional<char32_t> lacking;
  TextPosition at;
  while (!rest.empty()) {
    const screen::cp437::Decoded character = screen::cp437::decode_front(rest);
    // Only a broken sequence decodes to U+0000 without a byte: a NUL is ASCII.
    if (!character.byte && character.code_point == U'\0') return {};
    if (character.code_point >= 0x80) beyond_ascii = true;
    if (!lacking) {
      if (lacks_in_cp437_text(character.code_point)) {
        lacking = character.code_point;
        result.lacking_at = at;
      } else {
        converted.push_back(static_cast<char>(*character.byte));
      }
    }
    if (character.code_point == U'\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
    rest.remove_prefix(character.length);
  }
  if (lacking) {
    result.form = Cp437Text::Form::kLacking;
    result.lacking = *lacking;
  } else if (beyond_ascii) {
    result.form = Cp437Text::Form::kConverted;
    result.text = std::move(converted);
    result.dropped_byte_order_mark = mark;
  }
  return result;
}

}  // namespace common
