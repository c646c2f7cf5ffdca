// What a .COM program finds in memory when it starts, laid out as DOS lays it out: the
// environment block, the program segment prefix with the command tail, the image at offset
// 100h, the interrupt vectors of the services this layer serves, and the registers DOS leaves.
// The segments are fixed; a .COM program learns them only from its registers and its prefix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/cpu.h"
#include "dos/environment.h"

namespace com {

inline constexpr std::uint16_t kComEnvironmentSegment = 0x0200;
// DOS keeps an environment to 32 KB.
inline constexpr std::size_t kComMaxEnvironment = 0x8000;
inline constexpr std::uint16_t kComPspSegment = 0x1000;
// The first paragraph beyond the program's memory: the end of the PC's 640 KB.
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

// Fills memory and registers for the image; the image must fit (kMaxComImage).
void load_com(cpu::Cpu& cpu, std::span<const std::uint8_t> image, std::string_view tail,
              std::span<const std::uint8_t> environment);

}  // namespace com
