// Laying out what a program finds in memory: the firmware's stubs, the prefix and the
// environment block.
#include "com/com_loader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "dos/command_tail.h"
#include "screen/cp437.h"
#include "dos/dos_folders.h"
#include "dos/dos_name.h"
#include "dos/dos_path.h"
#include "dos/programs.h"

namespace com {

namespace {

using cpu::Memory;

// Offsets in the firmware segment.
constexpr std::uint16_t kIretStub = 0x0000;
constexpr std::uint16_t kCpmEntryStub = 0x0004;
constexpr std::uint16_t kTerminateStub = 0x000A;
constexpr std::uint16_t kServiceStubs = 0x0010;

// Vectors whose services are carried out natively; each gets a stub "INT n; RETF 2", which
// hands back the flags the service set, as DOS and the BIOS do, to a handler that chains to it.
constexpr std::array<std::uint8_t, 8> kServedVectors{0x10, 0x15, 0x16, 0x1A,
                                                     0x20, 0x21, 0x23, 0x2F};
constexpr std::uint16_t kServiceStubSize = 8;
// Vectors DOS and the BIOS leave on a bare IRET: single step, breakpoint, overflow, the
// Ctrl-Break and timer hooks, the critical error handler (nothing here raises it), DOS's idle
// call, and the mouse driver's, which a PC without one answers by leaving AX 0 at a reset.
constexpr std::array<std::uint8_t, 8> kIretVectors{0x01, 0x03, 0x04, 0x1B,
                                                   0x1C, 0x24, 0x28, 0x33};

std::uint16_t service_stub(std::size_t index) {
  return static_cast<std::uint16_t>(kServiceStubs + kServiceStubSize * index);
}

// CMP AL,80h; JB done; PUSH BX; MOV BX,table-80h; CS: XLAT; POP BX; done: RETF
constexpr std::uint16_t kCaseMapTable = kUppercaseTable + 2 - 0x80;
constexpr std::array<std::uint8_t, 12> kCaseMapCode{
    0x3C, 0x80, 0x72, 0x07, 0x53, 0xBB, kCaseMapTable & 0xFF, kCaseMapTable >> 8,
    0x2E, 0xD7, 0x5B, 0xCB};

// Code page 437's letters from 80h up in upper case: those with an upper-case form of their
// own take it, the others their plain capital, as DOS's table for the United States has them.
std::array<std::uint8_t, 128> uppercase_437() {
  std::array<std::uint8_t, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(0x80 + i);
  const std::pair<std::uint8_t, std::uint8_t> letters[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 'E'},  {0x89, 'E'}, {0x8A, 'E'},  {0x8B, 'I'}, {0x8C, 'I'},
      {0x8D, 'I'},  {0x91, 0x92}, {0x93, 'O'}, {0x94, 0x99}, {0x95, 'O'}, {0x96, 'U'},
      {0x97, 'U'},  {0x98, 'Y'},  {0xA0, 'A'}, {0xA1, 'I'},  {0xA2, 'O'}, {0xA3, 'U'},
      {0xA4, 0xA5}};
  for (const auto& [lower, upper] : letters) table[lower - 0x80] = upper;
  return table;
}

std::uint16_t vector_offset(std::uint8_t vector) { return static_cast<std::uint16_t>(vector * 4); }

void set_vector(Memory& memory, std::uint8_t vector, std::uint16_t offset) {
  memory.write16(0, vector_offset(vector), offset);
  memory.write16(0, static_cast<std::uint16_t>(vector_offset(vector) + 2), kComFirmwareSegment);
}

void write_far_pointer(Memory& memory, std::uint16_t psp, std::uint16_t at, std::uint8_t vector) {
  memory.write16(psp, at, memory.read16(0, vector_offset(vector)));
  memory.write16(psp, static_cast<std::uint16_t>(at + 2),
                 memory.read16(0, static_cast<std::uint16_t>(vector_offset(vector) + 2)));
}

void write_fcb(Memory& memory, std::uint16_t psp, std::uint16_t at, const PrefixFcb& fcb) {
  for (std::uint16_t i = 0; i < fcb.size(); ++i) {
    memory.write8(psp, static_cast<std::uint16_t>(at + i), fcb[i]);
  }
}

}  // namespace

void install_firmware(Memory& memory) {
  memory.write8(kComFirmwareSegment, kIretStub, 0xCF);
  // The CP/M-style entry at PSP:0005h takes the function number in CL.
  const std::array<std::uint8_t, 5> cpm{0x88, 0xCC, 0xCD, 0x21, 0xCB};  // MOV AH,CL; INT 21h; RETF
  memory.write_block(Memory::linear(kComFirmwareSegment, kCpmEntryStub), cpm);
  // Vector 22h is where a program ends up when it terminates.
  memory.write8(kComFirmwareSegment, kTerminateStub, 0xCD);  // INT 20h
  memory.write8(kComFirmwareSegment, kTerminateStub + 1, 0x20);
  set_vector(memory, 0x22, kTerminateStub);
  for (std::size_t i = 0; i < kServedVectors.size(); ++i) {
    const std::array<std::uint8_t, 5> stub{0xCD, kServedVectors[i], 0xCA, 0x02, 0x00};
    memory.write_block(Memory::linear(kComFirmwareSegment, service_stub(i)), stub);
    set_vector(memory, kServedVectors[i], service_stub(i));
  }
  for (std::uint8_t vector : kIretVectors) set_vector(memory, vector, kIretStub);
  memory.write_block(Memory::linear(kComFirmwareSegment, kCaseMapRoutine), kCaseMapCode);
  memory.write16(kComFirmwareSegment, kUppercaseTable, 0x0080);
  memory.write_block(Memory::linear(kComFirmwareSegment, kUppercaseTable + 2), uppercase_437());
}

std::vector<std::uint8_t> environment_block(std::span<const std::string> strings,
                                            std::string_view program_name) {
  std::vector<std::uint8_t> block;
  const std::size_t tail_size = 1 + 2 + program_name.size() + 1;
  for (const std::string& s : strings) {
    if (s.find('=') == std::string::npos || s.find('\0') != std::string::npos) continue;
    if (block.size() + s.size() + 1 + tail_size > kComMaxEnvironment) continue;
    block.insert(block.end(), s.begin(), s.end());
    block.push_back(0);
  }
  block.push_back(0);
  block.push_back(0x01);
  block.push_back(0x00);
  block.insert(block.end(), program_name.begin(), program_name.end());
  block.push_back(0);
  if (block.size() > kComMaxEnvironment) block.resize(kComMaxEnvironment);
  return block;
}

std::vector<std::string> cp437_strings(const dos::Environment& environment) {
  std::vector<std::string> strings;
  for (std::string_view entry : environment.entries()) {
    strings.push_back(screen::cp437::from_utf8(entry));
  }
  return strings;
}

std::string dos_name_of(const dos::Environment& environment, const std::filesystem::path& host_path) {
  return dos::upper_ascii(dos::dos_folder_name(environment, host_path.string()));
}

PrefixFcb blank_fcb() {
  PrefixFcb fcb{};
  for (std::size_t i = 1; i <= 11; ++i) fcb[i] = ' ';
  return fcb;
}

bool vector_served_here(const Memory& memory, std::uint8_t vector) {
  const auto it = std::find(kServedVectors.begin(), kServedVectors.end(), vector);
  if (it == kServedVectors.end()) return false;
  const auto index = static_cast<std::size_t>(it - kServedVectors.begin());
  return memory.read16(0, vector_offset(vector)) == service_stub(index) &&
         memory.read16(0, static_cast<std::uint16_t>(vector_offset(vector) + 2)) ==
             kComFirmwareSegment;
}

void write_prefix(Memory& memory, const PrefixFields& fields) {
  const std::uint16_t psp = fields.psp;
  memory.write8(psp, 0x00, 0xCD);  // INT 20h: a RET to the word DOS pushed ends the program
  memory.write8(psp, 0x01, 0x20);
  memory.write16(psp, 0x02, fields.top);
  memory.write8(psp, 0x05, 0x9A);  // CALL FAR to the CP/M-style entry
  memory.write16(psp, 0x06, kCpmEntryStub);
  memory.write16(psp, 0x08, kComFirmwareSegment);
  write_far_pointer(memory, psp, 0x0A, 0x22);
  write_far_pointer(memory, psp, 0x0E, 0x23);
  write_far_pointer(memory, psp, 0x12, 0x24);
  memory.write16(psp, 0x16, fields.parent);
  // Handle table: standard input, output and error on the console, AUX and PRN after them.
  const std::array<std::uint8_t, 5> standard_handles{0x01, 0x01, 0x01, 0x00, 0x02};
  for (std::uint16_t i = 0; i < 20; ++i) {
    memory.write8(psp, static_cast<std::uint16_t>(0x18 + i),
                  i < standard_handles.size() ? standard_handles[i] : 0xFF);
  }
  memory.write16(psp, 0x2C, fields.environment);
  memory.write16(psp, 0x32, 20);
  memory.write16(psp, 0x34, 0x18);
  memory.write16(psp, 0x36, psp);
  memory.write8(psp, 0x50, 0xCD);  // INT 21h; RETF
  memory.write8(psp, 0x51, 0x21);
  memory.write8(psp, 0x52, 0xCB);
  write_fcb(memory, psp, 0x5C, fields.first);
  write_fcb(memory, psp, 0x6C, fields.second);

  std::string_view passed = fields.tail.substr(0, fields.tail.find('\r'));
  passed = passed.substr(0, dos::kMaxCommandTail);
  memory.write8(psp, 0x80, static_cast<std::uint8_t>(passed.size()));
  for (std::size_t i = 0; i < passed.size(); ++i) {
    memory.write8(psp, static_cast<std::uint16_t>(0x81 + i), static_cast<std::uint8_t>(passed[i]));
  }
  memory.write8(psp, static_cast<std::uint16_t>(0x81 + passed.size()), '\r');
}

}  // namespace com
