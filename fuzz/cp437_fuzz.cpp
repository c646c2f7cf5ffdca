// Decodes arbitrary bytes as UTF-8 into code page 437. Each input byte yields at most one
// output byte, and what comes out must survive the trip back through the glyph table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string decoded = screen::cp437::from_utf8(input);
  if (decoded.size() > input.size()) std::abort();

  // Byte 00h is drawn as a blank, so it is the one byte that comes back changed.
  std::string expected = decoded;
  for (char& c : expected) {
    if (c == '\0') c = ' ';
  }
  if (screen::cp437::from_utf8(screen::cp437::to_utf8(decoded)) != expected) std::abort();
  return 0;
}
