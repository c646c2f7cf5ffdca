// Fuzz target for the console font reader the build takes the PC's glyphs with: any bytes are
// a font or a reason, never a crash, and a font's glyphs and table stay inside what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = tools::parse_psf(std::span<const std::uint8_t>(data, size));
  const auto* font = std::get_if<tools::PsfFont>(&parsed);
  if (font == nullptr) return 0;
  const std::size_t glyph_size = font->bytes_per_row() * static_cast<std::size_t>(font->height);
  if (font->bitmaps.size() != font->glyph_count * glyph_size || font->bitmaps.size() > size) {
    std::abort();
  }
  for (const auto& [code_point, glyph] : font->glyph_of) {
    if (glyph >= font->glyph_count || font->glyph(glyph).size() != glyph_size) std::abort();
  }
  return 0;
}
