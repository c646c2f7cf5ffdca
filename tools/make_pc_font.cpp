// Build step: the PC's character generator for pictures of the screen, taken from a Linux
// console font. Every code page 437 byte gets the glyph the font's Unicode table names for that
// byte's character (or, in a font without a table, the glyph at the byte's own place), or where
// the font has none, the one drawn for it in the drawings file (tools/pc_glyph_drawings.txt);
// the 256 glyphs of 8 x 16 dots are written as a C++ table that picture/ compiles in. A font
// that is not 8 x 16, or a character neither it nor the drawings have, stops the build, naming
// what is missing.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cp437.h"
#include "tools/glyph_drawings.h"
#include "tools/psf_font.h"

namespace {

// Console fonts and the drawings are a few kilobytes; anything larger than this is neither.
constexpr std::size_t kMostFontBytes = 1 << 20;

// The file's bytes, uncompressed when it is gzip's (zlib reads a plain file as it is).
bool read_input_file(const char* path, std::vector<std::uint8_t>& bytes) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return false;
  std::array<std::uint8_t, 16384> buffer;
  int got;
  while ((got = gzread(file, buffer.data(), buffer.size())) > 0) {
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    if (bytes.size() > kMostFontBytes) break;
  }
  const bool whole = got == 0 && bytes.size() <= kMostFontBytes;
  gzclose(file);
  return whole;
}

std::string hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: make_pc_font FONT.psf[.gz] FONT-NAME DRAWINGS.txt GLYPHS.cpp\n";
    return 2;
  }
  std::vector<std::uint8_t> drawings_bytes;
  if (!read_input_file(argv[3], drawings_bytes)) {
    std::cerr << argv[3] << ": cannot be read as a file of at most 1 MiB\n";
    return 1;
  }
  auto drawings = tools::parse_glyph_drawings(
      std::string_view(reinterpret_cast<const char*>(drawings_bytes.data()), drawings_bytes.size()));
  if (const auto* why = std::get_if<std::string>(&drawings)) {
    std::cerr << argv[3] << ": " << *why << "\n";
    return 1;
  }
  const std::map<char32_t, tools::DrawnGlyph>& drawn = std::get<0>(drawings);
  const char* path = argv[1];
  std::vector<std::uint8_t> bytes;
  if (!read_input_file(path, bytes)) {
    std::cerr << path << ": cannot be read as a console font of at most 1 MiB\n";
    return 1;
  }
  auto parsed = tools::parse_psf(bytes);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    std::cerr << path << ": " << *why << "\n";
    return 1;
  }
  const tools::PsfFont& font = std::get<tools::PsfFont>(parsed);
  if (font.width != 8 || font.height != 16) {
    std::cerr << path << ": glyphs of " << font.width << "x" << font.height
              << " dots, where the PC's text mode draws 8x16\n";
    return 1;
  }
  std::array<std::size_t, 256> chosen{};
  std::array<const tools::DrawnGlyph*, 256> drawn_for{};
  std::string missing;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = screen::cp437::to_unicode(static_cast<std::uint8_t>(byte));
    if (font.glyph_of.empty()) {
      if (font.glyph_count < 256) {
        missing += ' ';
        missing += hex(static_cast<unsigned>(byte), 2);
        missing += 'h';
      }
      chosen[static_cast<std::size_t>(byte)] = static_cast<std::size_t>(byte);
    } else if (const auto found = font.glyph_of.find(code_point); found != font.glyph_of.end()) {
      chosen[static_cast<std::size_t>(byte)] = found->second;
    } else if (const auto own = drawn.find(code_point); own != drawn.end()) {
      drawn_for[static_cast<std::size_t>(byte)] = &own->second;
    } else {
      missing += " U+";
      missing += hex(static_cast<unsigned>(code_point), 4);
    }
  }
  if (!missing.empty()) {
    std::cerr << path << ": no glyph, and none drawn in " << argv[3]
              << ", for these characters of code page 437:" << missing << "\n";
    return 1;
  }

  std::string out = "// Made by the build (tools/make_pc_font.cpp) from the console font ";
  out += argv[2];
  out += ": do not edit.\n#include \"picture/pc_font.h\"\n\nnamespace picture {\n\n";
  out += "const char* const kPcFontName = \"";
  out += argv[2];
  out += "\";\n\nconst std::array<Glyph, 256> kPcFont = {{\n";
  for (int byte = 0; byte < 256; ++byte) {
    out += "    {";
    const tools::DrawnGlyph* own = drawn_for[static_cast<std::size_t>(byte)];
    const auto glyph =
        own != nullptr ? std::span<const std::uint8_t>(*own) : font.glyph(chosen[static_cast<std::size_t>(byte)]);
    for (std::size_t row = 0; row < glyph.size(); ++row) {
      if (row != 0) out += ", ";
      out += "0x";
      out += hex(glyph[row], 2);
    }
    out += "},  // ";
    out += hex(static_cast<unsigned>(byte), 2);
    out += own != nullptr ? "h, drawn\n" : "h\n";
  }
  out += "}};\n\n}  // namespace picture\n";

  // Whole or not at all, so a build stopped half way never compiles half a table.
  const std::string part = std::string(argv[4]) + ".part";
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file || std::rename(part.c_str(), argv[4]) != 0) {
    std::cerr << argv[4] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
