// A text file from outside the suite read as the code page 437 text the suite keeps. A text
// that is valid UTF-8 and holds characters beyond ASCII (what any Linux editor writes) is
// converted character by character, a byte order mark at its start dropped; any other text
// (pure ASCII, which both read alike, or bytes that are not UTF-8, taken for code page 437
// already) stays as it is. A UTF-8 text can name a character code page 437 text cannot hold: the
// first one is answered with where it stands, so the user can mend it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// Where a character stands: its line (a line ends at LF) and its column, counted in characters
// as an editor shows them, both from 1. A byte order mark takes no column.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;

  bool operator==(const TextPosition&) const = default;
};

struct Cp437Text {
  enum class Form : std::uint8_t {
    kAsItIs,     // pure ASCII, or not UTF-8: the bytes are the code page 437 text already
    kConverted,  // valid UTF-8 beyond ASCII: `text` holds its code page 437 bytes
    kLacking,    // valid UTF-8 holding a character code page 437 text has no byte for
  };
  Form form = Form::kAsItIs;
  std::string text;                      // kConverted
  bool dropped_byte_order_mark = false;  // kConverted
  char32_t lacking = 0;                  // kLacking: the first such character
  TextPosition lacking_at;               // kLacking: where it stands
};

// A character code page 437 text has no byte for: one the code page lacks, or one it draws only
// at a byte a text acts on (07h-0Ah, 0Dh, 1Ah, 1Bh: "•" stored as 07h would ring the bell, "→"
// as 1Ah would end the text).
bool lacks_in_cp437_text(char32_t code_point);

// The text of `bytes` in code page 437: decided on the whole text, so bytes that are not UTF-8
// anywhere keep every byte as it is.
Cp437Text cp437_text_from_utf8(std::string_view bytes);

}  // namespace common
