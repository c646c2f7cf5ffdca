/*
 * Reads a PSF console font from raw bytes into a PsfFont. parse_psf picks the version by its magic
 * bytes. The version's parser checks the header's sizes against console-font limits. take_glyphs
 * then checks that the bitmaps fit in the bytes and copies them, and only after that is the
 * Unicode table read from the bytes following the last bitmap. Every failed check returns a reason
 * string, so a font is returned only once its bitmaps are fully copied.
 */
#include "tools/psf_font.h"

#include <string_view>

#include "screen/cp437.h"

namespace tools {
namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint8_t kPsf1HasSequences = 0x04;
constexpr std::uint32_t kPsf2HasTable = 0x01;
// Version 2 headers may be longer than this; glyphs start at the header's own stated size, which
// must be at least this.
constexpr std::size_t kPsf2HeaderSize = 32;
// Far beyond any console font; a header that says more is not one.
constexpr std::uint32_t kMostGlyphs = 65536;
// Bound on both width and height in dots; with it a glyph is at most 8 bytes times 64 rows, so
// count times glyph size stays at most 2^25.
constexpr std::uint32_t kMostDots = 64;

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Low byte first: the bytes 3Ah, 26h give 263Ah.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  if (bytes.size() < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[i] != magic[i]) return false;
  }
  return true;
}

void name_glyph(PsfFont& font, char32_t code_point, std::size_t glyph) {
  // try_emplace keeps the first glyph named for a code point, so a later glyph naming it again is
  // ignored.
  font.glyph_of.try_emplace(code_point, glyph);
}

// Version 1's table: for each glyph, 16-bit code points up to FFFFh; after FFFEh come
// sequences of several code points, which name no single character.
void read_psf1_table(PsfFont& font, std::span<const std::uint8_t> table) {
  std::size_t at = 0;
  // Stops early if the table runs out; a single trailing byte is ignored, as a unit needs two.
  for (std::size_t glyph = 0; glyph < font.glyph_count && at + 1 < table.size(); ++glyph) {
    bool in_sequences = false;
    while (at + 1 < table.size()) {
      const std::uint16_t unit = le16(table, at);
      at += 2;
      if (unit == 0xFFFF) break;
      // After FFFEh, the glyph's remaining units up to FFFFh are skipped: 263A FFFE 0042 0301 FFFF
      // names glyph 0 only for U+263A.
      if (unit == 0xFFFE) {
        in_sequences = true;
      } else if (!in_sequences) {
        name_glyph(font, unit, glyph);
      }
    }
  }
}

// Version 2's table: the same in UTF-8, FEh starting the sequences and FFh ending a glyph's.
void read_psf2_table(PsfFont& font, std::span<const std::uint8_t> table) {
  const std::string_view text(reinterpret_cast<const char*>(table.data()), table.size());
  std::size_t at = 0;
  for (std::size_t glyph = 0; glyph < font.glyph_count && at < text.size(); ++glyph) {
    bool in_sequences = false;
    while (at < text.size()) {
      const auto byte = static_cast<std::uint8_t>(text[at]);
      if (byte == 0xFF) {
        ++at;
        break;
      }
      if (byte == 0xFE) {
        in_sequences = true;
        ++at;
        continue;
      }
      // A broken sequence ends before an FEh or FFh byte, which the loop then reads.
      const auto decoded = screen::cp437::decode_front(text.substr(at));
      at += decoded.length;
      // A decoded code point of 0 is never recorded.
      if (!in_sequences && decoded.code_point != 0) name_glyph(font, decoded.code_point, glyph);
    }
  }
}

std::variant<PsfFont, std::string> take_glyphs(PsfFont font, std::span<const std::uint8_t> bytes,
                                               std::size_t offset, std::size_t glyph_size) {
  // For version 1 this always holds, since its glyph size is its height and its rows are one byte
  // wide.
  if (glyph_size != font.bytes_per_row() * static_cast<std::size_t>(font.height)) {
    return std::string("the glyph size does not match the width and height");
  }
  const std::size_t total = font.glyph_count * glyph_size;
  // Testing offset first keeps the subtraction from wrapping when a header size points past the
  // end.
  if (offset > bytes.size() || bytes.size() - offset < total) {
    return std::string("the font is shorter than its glyphs");
  }
  font.bitmaps.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + total));
  return font;
}

std::variant<PsfFont, std::string> parse_psf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::string("the header is cut short");
  const std::uint8_t mode = bytes[2];
  PsfFont font;
  font.width = 8;
  font.height = bytes[3];
  font.glyph_count = (mode & kPsf1Has512) != 0 ? 512 : 256;
  if (font.height == 0 || static_cast<std::uint32_t>(font.height) > kMostDots) {
    return std::string("the glyph height is not one of a console font");
  }
  auto taken = take_glyphs(std::move(font), bytes, 4, static_cast<std::size_t>(bytes[3]));
  auto* parsed = std::get_if<PsfFont>(&taken);
  // Either mode bit means a table follows the bitmaps.
  if (parsed != nullptr && (mode & (kPsf1HasTable | kPsf1HasSequences)) != 0) {
    // The table starts right after the bitmaps: 256 glyphs of 16 rows put it at 4 + 4096 = 4100.
    read_psf1_table(*parsed, bytes.subspan(4 + parsed->bitmaps.size()));
  }
  return taken;
}

std::variant<PsfFont, std::string> parse_psf2(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPsf2HeaderSize) return std::string("the header is cut short");
  // Little-endian 32-bit words at fixed offsets; bytes 4 to 7 are not read.
  const std::uint32_t header_size = le32(bytes, 8);
  const std::uint32_t flags = le32(bytes, 12);
  const std::uint32_t count = le32(bytes, 16);
  const std::uint32_t glyph_size = le32(bytes, 20);
  const std::uint32_t height = le32(bytes, 24);
  const std::uint32_t width = le32(bytes, 28);
  if (header_size < kPsf2HeaderSize) return std::string("the header size is too small");
  if (count == 0 || count > kMostGlyphs) return std::string("the glyph count is not a font's");
  if (width == 0 || width > kMostDots || height == 0 || height > kMostDots) {
    return std::string("the glyph size is not one of a console font");
  }
  PsfFont font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.glyph_count = count;
  // glyph_size is only the header's claim; take_glyphs checks it against width and height.
  auto taken = take_glyphs(std::move(font), bytes, header_size, glyph_size);
  auto* parsed = std::get_if<PsfFont>(&taken);
  if (parsed != nullptr && (flags & kPsf2HasTable) != 0) {
    // take_glyphs has already checked that header_size plus the bitmaps lies within bytes, so this
    // subspan stays in range.
    read_psf2_table(*parsed, bytes.subspan(header_size + parsed->bitmaps.size()));
  }
  return taken;
}

}  // namespace

std::span<const std::uint8_t> PsfFont::glyph(std::size_t index) const {
  const std::size_t size = bytes_per_row() * static_cast<std::size_t>(height);
  // An index past the last glyph yields an empty span instead of failing.
  if (index >= glyph_count) return {};
  // In an 8 x 16 font, glyph 41h is bytes 1040 to 1055.
  return std::span<const std::uint8_t>(bitmaps).subspan(index * size, size);
}

std::variant<PsfFont, std::string> parse_psf(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, kPsf2Magic)) return parse_psf2(bytes);
  if (starts_with(bytes, kPsf1Magic)) return parse_psf1(bytes);
  return std::string("not a PSF console font");
}

}  // namespace tools
