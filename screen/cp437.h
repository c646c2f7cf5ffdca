// Code page 437, the PC's character set, both ways: every byte has a glyph (the control
// range shows the PC's symbols), and Unicode text maps back to the byte of the same glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace screen::cp437 {

// The Unicode code point shown for a byte.
char32_t to_unicode(std::uint8_t byte);
// The byte for a code point, if code page 437 has it (ASCII maps to itself).
std::optional<std::uint8_t> from_unicode(char32_t code_point);

// Appends the UTF-8 form of one byte's glyph.
void append_utf8(std::string& out, std::uint8_t byte);
std::string to_utf8(std::string_view cp437_bytes);

// The closest ASCII character to a byte's glyph, one for one so columns stay where they are:
// lines and corners of boxes as "-", "|" and "+", blocks and shades as "#", a letter with an
// accent as the letter, other symbols as a look-alike.
char to_ascii(std::uint8_t byte);

// How a terminal takes characters: UTF-8, or plain ASCII where its locale's character set is
// something else.
enum class Charset : std::uint8_t { kUtf8, kAscii };
void append_glyph(std::string& out, std::uint8_t byte, Charset charset);
std::string to_text(std::string_view cp437_bytes, Charset charset);
// UTF-8 to code page 437; a character the code page lacks, or a malformed sequence, becomes "?".
std::string from_utf8(std::string_view utf8);

// The first character of a UTF-8 text: its byte (none when the code page lacks it or the
// sequence is broken), its code point (U+0000 for a broken sequence) and how many bytes it
// took (at least one; none only for the empty text). A broken sequence ends at the byte that
// broke it.
struct Decoded {
  std::optional<std::uint8_t> byte;
  char32_t code_point;
  std::size_t length;
};
Decoded decode_front(std::string_view utf8);

}  // namespace screen::cp437
