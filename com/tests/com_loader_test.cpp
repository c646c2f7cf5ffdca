// What a .COM program finds in memory at its start: the environment block as DOS lays it out,
// the program's DOS name, the prefix's fields and the registers.
#include "com/com_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/program_loader.h"
#include "cpu/cpu.h"
#include "testkit/temp_folder.h"

namespace com {
namespace {

using testkit::TempFolder;

// Turns the bytes into a string, NULs included, so a failed comparison shows the block as text.
std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ComLoader, TheEnvironmentBlockIsLaidOutAsDosLaysItOut) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<std::string> strings;
    std::string block;
  };
  // Each case shows the layout: every string with its NUL, one more NUL ending the list, the word
  // 0001h, then the program's name with its NUL.
  const Case cases[] = {
      {"strings, the empty one, 0001h and the program's name",
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\UTIL"},
       "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS;C:\\UTIL\0\0\x01\0C:\\DOCS.COM\0"s},
      {"no strings at all", {}, "\0\x01\0C:\\DOCS.COM\0"s},
      {"a string without '=' is left out", {"JUNK", "A=1"}, "A=1\0\0\x01\0C:\\DOCS.COM\0"s},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(as_text(environment_block(k.strings, "C:\\DOCS.COM")), k.block);
  }
}

TEST(ComLoader, TheEnvironmentStopsShortOf32KilobytesWithWholeStrings) {
  using namespace std::string_literals;
  // Each string is 9 bytes of "VARIABLE=" and 1,000 of 'v', 1,010 with its NUL: 32 make 32,320
  // bytes, and a 33rd would make 33,330, past 32,768.
  const std::vector<std::string> strings(40, "VARIABLE=" + std::string(1000, 'v'));
  const std::vector<std::uint8_t> block = environment_block(strings, "C:\\DOCS.COM");
  // 32 strings of 1,010 bytes with their NULs fit; the 33rd would go past 32 KB.
  EXPECT_EQ(as_text(block).substr(32 * 1010), "\0\x01\0C:\\DOCS.COM\0"s);
  EXPECT_LE(block.size(), kComMaxEnvironment);
}

TEST(ComLoader, AProgramGoesByTheDosNameOfItsDeepestDrive) {
  TempFolder folder;
  folder.make_folder("tools");
  folder.make_folder("tools/sub");
  // E's folder lies inside D's, so a file under tools is named from E; C at the host's root
  // catches every other path.
  const dos::Environment drives({"DOSDECK_DRIVE_C=/", "DOSDECK_DRIVE_D=" + folder.path(),
                                 "DOSDECK_DRIVE_E=" + folder / "tools"});
  EXPECT_EQ(dos_name_of(drives, folder / "docs.com"), "D:\\DOCS.COM");
  EXPECT_EQ(dos_name_of(drives, folder / "tools/sub/docs.com"), "E:\\SUB\\DOCS.COM");
  EXPECT_EQ(dos_name_of(drives, "/usr/bin/x.com"), "C:\\USR\\BIN\\X.COM");
}

TEST(ComLoader, ThePrefixAndTheRegisters) {
  cpu::Cpu cpu;
  const std::vector<std::uint8_t> image{0xC3, 0x90};
  const std::vector<std::uint8_t> environment = environment_block({}, "C:\\A.COM");
  install_firmware(cpu.memory());
  DosArena arena(cpu.memory());
  // The arena gets DOS's block sized so that this environment and then the prefix at
  // kComPspSegment follow it, which the check on psp below relies on.
  start_arena(arena, environment.size());
  ProgramLoad load;
  load.file = image;
  load.environment = environment;
  // The text after the CR must not reach the prefix: the length byte 8 counts " one two" without
  // the CR.
  load.tail = " one two\rnot passed";
  const dos::DosResult<LoadedProgram> loaded = load_program(cpu.memory(), arena, load);
  ASSERT_TRUE(loaded.ok());
  const cpu::Memory& m = cpu.memory();
  const std::uint16_t psp = kComPspSegment;
  ASSERT_EQ(loaded->psp, psp);

  // The prefix starts with INT 20h, so the RET that the zero word at the stack's top sends to
  // offset 0 ends the program.
  EXPECT_EQ(m.read16(psp, 0x00), 0x20CD) << "INT 20h";
  // A .COM program gets the largest free block, here everything up to kComMemoryTop.
  EXPECT_EQ(m.read16(psp, 0x02), kComMemoryTop);
  const std::uint16_t environment_segment = m.read16(psp, 0x2C);
  EXPECT_EQ(environment_segment, loaded->environment);
  EXPECT_EQ(m.read_block(cpu::Memory::linear(environment_segment, 0), environment.size()),
            environment);
  // Both file control blocks are blank: drive byte 0 and eleven spaces of name.
  EXPECT_EQ(m.read8(psp, 0x5C), 0);
  EXPECT_EQ(as_text(m.read_block(cpu::Memory::linear(psp, 0x5D), 11)), std::string(11, ' '));
  EXPECT_EQ(as_text(m.read_block(cpu::Memory::linear(psp, 0x80), 10)), "\x08 one two\r");
  EXPECT_EQ(m.read_block(cpu::Memory::linear(psp, 0x100), 2), image);
  EXPECT_EQ(m.read16(psp, 0xFFFE), 0x0000) << "the word RET takes back to offset 0";
  // Vectors 21h and 22h lead to DOS, through stubs that call it again.
  const std::uint16_t dos_offset = m.read16(0, 0x21 * 4);
  const std::uint16_t dos_segment = m.read16(0, 0x21 * 4 + 2);
  EXPECT_EQ(m.read16(dos_segment, dos_offset), 0x21CD);
  EXPECT_EQ(m.read16(m.read16(0, 0x22 * 4 + 2), m.read16(0, 0x22 * 4)), 0x20CD);
  EXPECT_EQ(m.read16(psp, 0x0A), m.read16(0, 0x22 * 4)) << "the terminate address is saved";

  const cpu::Registers& r = loaded->registers;
  for (cpu::Seg s : {cpu::Seg::cs, cpu::Seg::ds, cpu::Seg::es, cpu::Seg::ss}) {
    EXPECT_EQ(r[s], psp);
  }
  EXPECT_EQ(r.ip, 0x0100);
  // SP is the smaller of 64 KB and the block's size, less 2: 10000h - 2 here, since the block is
  // larger than a segment.
  EXPECT_EQ(r[cpu::Reg::sp], 0xFFFE);
  EXPECT_EQ(r[cpu::Reg::ax], 0x0000);
  EXPECT_EQ(r[cpu::Reg::cx], 0x00FF);
  EXPECT_EQ(r[cpu::Reg::dx], psp);
  EXPECT_TRUE(r.flag(cpu::flag::interrupt));
}

}  // namespace
}  // namespace com
