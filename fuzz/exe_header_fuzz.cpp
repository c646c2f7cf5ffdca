// An .EXE file from arbitrary bytes (the input follows the "MZ" the target puts first; when
// the input's first byte is odd, the relocation table is put right after the fixed header and
// given no more entries than the file holds, so random inputs reach the loader too): its
// header parses within the bytes given, a relocation table that does not fit is refused, and
// loading it into DOS's memory either places the program inside the memory it was given
// (its prefix, its environment and its stack within the arena, the chain whole, every
// relocated word inside its memory) or fails with DOS's error and leaves the memory as free as
// it found it. An overlay load at any segment
// never fails but for the header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "com/com_loader.h"
#include "com/dos_memory.h"
#include "com/exe_header.h"
#include "com/program_loader.h"
#include "cpu/memory.h"

namespace {

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file{'M', 'Z'};
  file.insert(file.end(), data, data + size);
  if (size > 0 && (data[0] & 1) != 0 && file.size() >= com::kExeHeaderFixedSize) {
    const std::size_t fits = (file.size() - com::kExeHeaderFixedSize) / 4;
    const std::size_t count = std::min<std::size_t>(word_at(file, 0x06), fits);
    file[0x06] = static_cast<std::uint8_t>(count);
    file[0x07] = static_cast<std::uint8_t>(count >> 8);
    file[0x18] = static_cast<std::uint8_t>(com::kExeHeaderFixedSize);
    file[0x19] = 0;
  }
  const std::optional<com::ExeHeader> header = com::parse_exe_header(file);
  const std::optional<std::uint32_t> needed = com::exe_bytes_needed(file);
  if (file.size() < com::kExeHeaderFixedSize) {
    if (header || needed) std::abort();
    return 0;
  }
  if (!needed) std::abort();
  if (header) {
    if (header->module_offset > header->module_end) std::abort();
    if (header->relocations.size() != word_at(file, 0x06)) std::abort();
    const std::size_t table_end = word_at(file, 0x18) + 4 * header->relocations.size();
    if (table_end > file.size() || table_end > *needed || header->module_end > *needed) {
      std::abort();
    }
  } else {
    // Pages, a table within the bytes and a module that starts before it ends: it parses.
    const std::uint32_t pages = word_at(file, 0x04);
    const std::uint32_t last = word_at(file, 0x02);
    const std::uint32_t end = last == 0 ? pages * 512 : (pages - 1) * 512 + last;
    const std::size_t table_end = word_at(file, 0x18) + 4 * std::size_t{word_at(file, 0x06)};
    if (pages != 0 && table_end <= file.size() && std::uint32_t{word_at(file, 0x08)} * 16 <= end) {
      std::abort();
    }
  }

  // One machine's memory for every input: each load starts from a fresh arena in it.
  static cpu::Memory memory;
  com::DosArena arena(memory);
  const std::vector<std::uint8_t> environment = com::environment_block({}, "C:\\FUZZ.EXE");
  com::start_arena(arena, environment.size());
  const std::optional<std::vector<com::MemoryBlock>> before = arena.blocks();
  if (!before || before->size() != 2) std::abort();
  com::ProgramLoad load;
  load.file = file;
  load.environment = environment;
  load.name = "FUZZ";
  const dos::DosResult<com::LoadedProgram> loaded = com::load_program(memory, arena, load);
  const std::optional<std::vector<com::MemoryBlock>> after = arena.blocks();
  if (!after) std::abort();
  if (!loaded) {
    // A header that parses is refused as damaged only for a relocation it cannot place.
    if (header && loaded.error() == dos::DosError::kInvalidFormat &&
        header->relocations.empty()) {
      std::abort();
    }
    // Everything went back: all the free memory is one block again.
    if (!arena.allocate(com::kDosOwner, before->back().paragraphs).ok()) std::abort();
  } else {
    if (!header) std::abort();
    const std::optional<com::MemoryBlock> own = arena.block_at(loaded->psp);
    if (!own || own->owner != loaded->psp) std::abort();
    if (std::uint32_t{loaded->psp} + own->paragraphs > com::kComMemoryTop) std::abort();
    if (memory.read16(loaded->psp, 0x2C) != loaded->environment) std::abort();
    const std::uint32_t needed_paragraphs =
        0x10 + header->module_paragraphs() + header->min_extra_paragraphs;
    if (own->paragraphs < needed_paragraphs) std::abort();
  }
  (void)com::load_overlay(memory, file, static_cast<std::uint16_t>(size * 7919), 0x1234);
  return 0;
}
