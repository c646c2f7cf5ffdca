// Reads arbitrary bytes as a text from outside. A converted text is what the lenient decoder
// makes of the same UTF-8, one byte for each character, none of them a byte a text acts on that
// was not there as ASCII; a lacking character stands inside the text and is one code page 437
// text has no byte for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8_text.h"
#include "screen/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const common::Cp437Text text = common::cp437_text_from_utf8(input);
  std::string_view body = input;
  if (text.dropped_byte_order_mark) body.remove_prefix(3);
  switch (text.form) {
    case common::Cp437Text::Form::kAsItIs:
      if (!text.text.empty() || text.dropped_byte_order_mark) std::abort();
      break;
    case common::Cp437Text::Form::kConverted:
      if (text.text.size() > body.size()) std::abort();
      if (screen::cp437::from_utf8(body) != text.text) std::abort();
      // Such a byte is never part of a longer UTF-8 sequence: each must have come as itself.
      for (const char acting : std::string_view("\a\b\t\n\r\x1A\x1B")) {
        if (std::count(text.text.begin(), text.text.end(), acting) !=
            std::count(body.begin(), body.end(), acting)) {
          std::abort();
        }
      }
      break;
    case common::Cp437Text::Form::kLacking: {
      if (!common::lacks_in_cp437_text(text.lacking)) std::abort();
      std::size_t lines = 1;
      for (char c : input) lines += c == '\n' ? 1 : 0;
      if (text.lacking_at.line < 1 || text.lacking_at.line > lines) std::abort();
      if (text.lacking_at.column < 1 || text.lacking_at.column > input.size()) std::abort();
      break;
    }
  }
  return 0;
}
