// The header of an .EXE image: DOS tells one from a .COM image by its first two bytes, "MZ" or
// "ZM", whatever the file's extension. The header gives where the load module lies in the file,
// the words to relocate in it, the extra memory the program needs beyond it (at least, at most)
// and its first SS:SP and CS:IP, relative to the segment it is loaded at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace com {

// The fixed part of the header, up to the overlay number.
inline constexpr std::size_t kExeHeaderFixedSize = 0x1C;

// A word of the load module that holds a segment: the load segment is added to it.
struct ExeRelocation {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;  // relative to the load segment
  bool operator==(const ExeRelocation&) const = default;
};

struct ExeHeader {
  // The load module's bytes in the file: from the end of the header to the size the header's
  // pages and last-page bytes give.
  std::uint32_t module_offset = 0;
  std::uint32_t module_end = 0;
  std::uint16_t min_extra_paragraphs = 0;
  std::uint16_t max_extra_paragraphs = 0;
  std::uint16_t ss = 0;
  std::uint16_t sp = 0;
  std::uint16_t ip = 0;
  std::uint16_t cs = 0;
  std::vector<ExeRelocation> relocations;

  std::uint32_t module_size() const { return module_end - module_offset; }
  // The paragraphs the load module takes in memory.
  std::uint32_t module_paragraphs() const { return (module_size() + 15) / 16; }
  // Both extra sizes zero: DOS loads the module at the top of the program's memory.
  bool loads_high() const { return min_extra_paragraphs == 0 && max_extra_paragraphs == 0; }
};

// Whether the bytes begin as an .EXE image does.
bool is_exe_image(std::span<const std::uint8_t> start);

// How much of the file loading it takes: up to the end of the relocation table or of the load
// module, whichever is later. Nullopt when `start` is too short to hold the fixed header or is
// not an .EXE image.
std::optional<std::uint32_t> exe_bytes_needed(std::span<const std::uint8_t> start);

// The header of the image whose first bytes are `start` (at least up to the end of its
// relocation table); nullopt for one no program can be loaded from: too short, no pages, a
// load module that ends before the header does, or a relocation table past the bytes given.
std::optional<ExeHeader> parse_exe_header(std::span<const std::uint8_t> start);

}  // namespace com
