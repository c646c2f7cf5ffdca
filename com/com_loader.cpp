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

// Vectors whose services are carried out natively; each gets a stub "INT n; IRET".
constexpr std::array<std::uint8_t, 5> kServedVectors{0x10, 0x16, 0x20, 0x21, 0x23};
// Vectors DOS and the BIOS leave on a bare IRET: single step, breakpoint, overflow, the
// Ctrl-Break and timer hooks, and the critical error handler (nothing here raises it).
constexpr std::array<std::uint8_t, 6> kIretVectors{0x01, 0x03, 0x04, 0x1B, 0x1C, 0x24};

std::uint16_t service_stub(std::size_t index) {
  return static_cast<std::uint16_t>(kServiceStubs + 4 * index);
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
    const std::array<std::uint8_t, 3> stub{0xCD, kServedVectors[i], 0xCF};  // INT n; IRET
    memory.write_block(Memory::linear(kComFirmwareSegment, service_stub(i)), stub);
    set_vector(memory, kServedVectors[i], service_stub(i));
  }
  for (std::uint8_t vector : kIretVectors) set_vector(memory, vector, kIretStub);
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
