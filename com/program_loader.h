// Loading a program into DOS's memory as DOS's load-and-execute does: its environment gets a
// block of its own, the program the largest free block (a .COM image all of it; an .EXE image
// as much as its header's maximum asks, and at least its minimum, or the load fails with
// "insufficient memory"), with the prefix at the block's start and the image behind it (an .EXE
// module relocated to where it lands), and the registers DOS starts it with. A file whose first
// two bytes are "MZ" or "ZM" is an .EXE image whatever its name; any other is a .COM image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "com/com_loader.h"
#include "com/dos_memory.h"
#include "cpu/registers.h"
#include "dos/dos_error.h"

namespace com {

// The largest image DOS loads as a .COM program: its 64 KB segment less the program segment
// prefix and the word DOS pushes on the stack.
inline constexpr std::size_t kMaxComImage = 0x10000 - 0x100 - 2;

// The first memory control block, above the interrupt vectors and the BIOS's data.
inline constexpr std::uint16_t kArenaStart = 0x0100;

struct ProgramLoad {
  // The program file's bytes: a .COM image whole, an .EXE file at least to its load module's end.
  std::span<const std::uint8_t> file;
  // The environment block (com_loader.h's environment_block).
  std::span<const std::uint8_t> environment;
  // What the header of the program's memory names it ("HC"), at most eight characters.
  std::string_view name;
  std::string_view tail;
  // The parent's prefix; 0 for the first program, which is its own parent.
  std::uint16_t parent = 0;
  PrefixFcb first = blank_fcb();
  PrefixFcb second = blank_fcb();
};

struct LoadedProgram {
  std::uint16_t psp = 0;
  std::uint16_t environment = 0;
  cpu::Registers registers;
};

// Loads the program; on failure nothing stays allocated. Errors: insufficient memory (8),
// invalid format (11) for an .EXE header no program loads from, and the arena's own (7).
dos::DosResult<LoadedProgram> load_program(cpu::Memory& memory, DosArena& arena,
                                           const ProgramLoad& load);

// DOS's memory as the first program finds it: the arena from kArenaStart to kComMemoryTop,
// DOS's own block at its bottom, sized so that an environment block of `environment_bytes`
// and then the prefix at kComPspSegment come right after it.
void start_arena(DosArena& arena, std::size_t environment_bytes);

// Function 4B03h: the image loaded at `segment` with no prefix and no memory of its own, an
// .EXE module's segment words relocated by `relocation`.
dos::DosStatus load_overlay(cpu::Memory& memory, std::span<const std::uint8_t> file,
                            std::uint16_t segment, std::uint16_t relocation);

// The bytes load_program needs of a program file: a .COM image whole (one byte more than
// kMaxComImage tells one too large), an .EXE file up to the end of its load module or its
// relocation table. A file that cannot be read answers its DOS error; a folder or device
// "access denied".
dos::DosResult<std::vector<std::uint8_t>> read_program_file(const std::filesystem::path& path);

// The memory header's name for a program file: its name without the extension, eight
// characters at most.
std::string_view program_stem(std::string_view file_name);

}  // namespace com
