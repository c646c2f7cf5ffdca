// What a program finds in memory when it starts, laid out as DOS lays it out: the environment
// block, the program segment prefix with the command tail, and the interrupt vectors of the
// services this layer serves. Where the image goes and the registers it starts with are the
// program loader's (com/program_loader.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/memory.h"
#include "dos/environment.h"

namespace com {

// DOS keeps an environment to 32 KB.
inline constexpr std::size_t kComMaxEnvironment = 0x8000;
// Where the first program's prefix lies: DOS and the command interpreter below it, its
// environment right under it.
inline constexpr std::uint16_t kComPspSegment = 0x1000;
// The first paragraph beyond DOS's memory: the end of the PC's 640 KB.
inline constexpr std::uint16_t kComMemoryTop = 0xA000;
// Where the vectors of the served interrupts lead: tiny stubs that raise the interrupt again,
// so a program that chains to a vector it read still reaches the service.
inline constexpr std::uint16_t kComFirmwareSegment = 0xF000;
// In that segment: the case map routine the country information names (function 38h: AL from
// 80h up in upper case), and the upper-case table of function 6502h (a size word, 128, then
// the upper case of 80h to FFh in code page 437).
inline constexpr std::uint16_t kCaseMapRoutine = 0x0100;
inline constexpr std::uint16_t kUppercaseTable = 0x0110;

// Whether the vector leads to this layer's own service still, not to a handler the program put
// in its place.
bool vector_served_here(const cpu::Memory& memory, std::uint8_t vector);

// The environment as DOS hands it to a program: each "NAME=value" string and a NUL, a NUL that
// ends the list, the word 0001h and the program's own DOS name with a NUL. Strings without "="
// are left out, and so are those that would take the block past 32 KB.
std::vector<std::uint8_t> environment_block(std::span<const std::string> strings,
                                            std::string_view program_name);

// An environment block's strings in code page 437.
std::vector<std::string> cp437_strings(const dos::Environment& environment);

// The DOS name a host file goes by: the drive whose folder holds it (the deepest one), then its
// folders and name upper-cased and joined by "\". A file on no drive keeps its host path.
std::string dos_name_of(const dos::Environment& environment,
                        const std::filesystem::path& host_path);

// The vectors of the served interrupts and the stubs they lead to, and the bare IRETs DOS and
// the BIOS leave in the others they own.
void install_firmware(cpu::Memory& memory);

// A file control block as a program segment prefix holds it (drive, name, extension, and the
// current block and record size, which start at zero).
using PrefixFcb = std::array<std::uint8_t, 16>;
// The drive 0 (the current one) and a blank name.
PrefixFcb blank_fcb();

struct PrefixFields {
  std::uint16_t psp = 0;
  // The paragraph after the program's memory.
  std::uint16_t top = 0;
  std::uint16_t environment = 0;
  std::uint16_t parent = 0;
  std::string_view tail;
  PrefixFcb first = blank_fcb();
  PrefixFcb second = blank_fcb();
};

// The program segment prefix: INT 20h at offset 0, the top of memory, the CP/M-style call, the
// vectors 22h-24h as they stand, the parent, the handle table, the environment segment, the DOS
// call at 50h, the two file control blocks and the command tail (what follows a CR in it, and
// what goes beyond 126 bytes, is not passed).
void write_prefix(cpu::Memory& memory, const PrefixFields& fields);

}  // namespace com
