// DOS's memory arena on its own (the answers of allocate, free and resize, and a damaged chain),
// and programs loaded into it: where a .COM and an .EXE image land, what their headers ask for,
// and the relocations, registers and prefix DOS gives them.
#include "com/dos_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "com/exe_header.h"
#include "com/program_loader.h"
#include "cpu/cpu.h"
#include "testkit/program_code.h"

namespace com {
namespace {

using dos::DosError;

// The arena's first header sits at 0100h and memory ends at 0200h, so the one free block starts a
// paragraph later at 0101h with 0200h − 0101h = FFh paragraphs.
constexpr std::uint16_t kFirst = 0x0100;
constexpr std::uint16_t kTop = 0x0200;

// The arena from 0100h to 0200h: one free block of FFh paragraphs at 0101h to start with.
class ArenaTest : public ::testing::Test {
 protected:
  // Every case below restarts the arena as well, so each one begins from this single free block.
  ArenaTest() { arena.start(kFirst, kTop); }

  // A chain that cannot be walked answers no list at all; it is compared here as an empty one.
  std::vector<MemoryBlock> chain() const { return arena.blocks().value_or(std::vector<MemoryBlock>{}); }

  cpu::Memory memory;
  DosArena arena{memory};
};

TEST_F(ArenaTest, AnswersAsDosAnswers) {
  // Each MemoryBlock below reads as segment, paragraphs, owner and whether it is the last block;
  // owner 0 marks a free block, and each header takes the paragraph before its block, so n
  // paragraphs at s are followed by the next block at s + n + 1.
  struct Case {
    const char* name;
    std::function<MemoryAnswer(DosArena&)> steps;  // the answer of the last step is checked
    MemoryAnswer expected;
    std::vector<MemoryBlock> chain;
  };
  // Every allocation in these cases is made for owner 0777h, the owner the expected chains show.
  const auto a = [](DosArena& an, std::uint16_t paragraphs) {
    return an.allocate(0x0777, paragraphs);
  };
  const Case cases[] = {
      {"the first block that fits, the rest left free",
       [&](DosArena& an) { return a(an, 0x10); },
       {DosError::kNone, 0x0101, 0},
       {{0x0101, 0x10, 0x0777, false}, {0x0112, 0xEE, 0, true}}},
      {"more than is free: 8 and the largest block",
       [&](DosArena& an) { return a(an, 0x100); },
       {DosError::kInsufficientMemory, 0, 0xFF},
       {{0x0101, 0xFF, 0, true}}},
      {"exactly what is free",
       [&](DosArena& an) { return a(an, 0xFF); },
       {DosError::kNone, 0x0101, 0},
       {{0x0101, 0xFF, 0x0777, true}}},
      {"freed neighbours are joined when a later allocation walks past them",
       [&](DosArena& an) {
         // Three blocks of 10h land at 0101h, 0112h and 0123h, leaving CCh free at 0134h; the
         // first two, once freed and joined, hold 10h + 1 + 10h = 21h, exactly what the last
         // request asks.
         a(an, 0x10);
         const MemoryAnswer second = a(an, 0x10);
         a(an, 0x10);
         (void)an.release(0x0101);
         (void)an.release(second.segment);
         return a(an, 0x21);
       },
       {DosError::kNone, 0x0101, 0},
       {{0x0101, 0x21, 0x0777, false}, {0x0123, 0x10, 0x0777, false}, {0x0134, 0xCC, 0, true}}},
      {"the largest block reported is the largest after joining",
       [&](DosArena& an) {
         // The third request takes the whole remaining DDh, so after the two releases the only
         // free space is the pair that joins to 21h, too small for 30h; the join shows in the
         // chain even though the allocation fails.
         a(an, 0x10);
         a(an, 0x10);
         a(an, 0xDD);
         (void)an.release(0x0101);
         (void)an.release(0x0112);
         return a(an, 0x30);
       },
       {DosError::kInsufficientMemory, 0, 0x21},
       {{0x0101, 0x21, 0, false}, {0x0123, 0xDD, 0x0777, true}}},
      {"a block shrinks in place",
       [&](DosArena& an) {
         // Shrinking the 40h block to 20h puts a new header at 0121h and a free block of 40h − 20h
         // − 1 = 1Fh at 0122h, which stays apart from the free BEh after it.
         a(an, 0x40);
         return an.resize(0x0101, 0x20);
       },
       {DosError::kNone, 0x0101, 0},
       {{0x0101, 0x20, 0x0777, false}, {0x0122, 0x1F, 0, false}, {0x0142, 0xBE, 0, true}}},
      {"a block grows into the free blocks after it",
       [&](DosArena& an) {
         // Growing 20h to 80h leaves FFh − 80h − 1 = 7Eh free, starting at 0101h + 80h + 1 =
         // 0182h.
         a(an, 0x20);
         return an.resize(0x0101, 0x80);
       },
       {DosError::kNone, 0x0101, 0},
       {{0x0101, 0x80, 0x0777, false}, {0x0182, 0x7E, 0, true}}},
      {"a block that cannot grow enough grows as far as it can and reports that",
       [&](DosArena& an) {
         // Only FFh paragraphs exist, so the block takes the whole arena, yet the answer is still
         // error 8 with FFh as the most it could get.
         a(an, 0x20);
         return an.resize(0x0101, 0x100);
       },
       {DosError::kInsufficientMemory, 0, 0xFF},
       {{0x0101, 0xFF, 0x0777, true}}},
      {"a block followed by a used one cannot grow at all",
       [&](DosArena& an) {
         // The neighbour is in use, so the largest size reported is the block's own 20h and the
         // chain is left as it was.
         a(an, 0x20);
         a(an, 0x20);
         return an.resize(0x0101, 0x21);
       },
       {DosError::kInsufficientMemory, 0, 0x20},
       {{0x0101, 0x20, 0x0777, false}, {0x0122, 0x20, 0x0777, false}, {0x0143, 0xBD, 0, true}}},
      {"freeing or resizing what is no block: 9",
       [&](DosArena& an) {
         // 0102h lies inside the block at 0101h and 0150h inside the free block; only a block's
         // start is accepted, and an error answer carries neither a segment nor a largest size.
         a(an, 0x20);
         EXPECT_EQ(an.release(0x0102), DosError::kInvalidBlock);
         EXPECT_EQ(an.release(0), DosError::kInvalidBlock);
         return an.resize(0x0150, 1);
       },
       {DosError::kInvalidBlock, 0, 0},
       {{0x0101, 0x20, 0x0777, false}, {0x0122, 0xDE, 0, true}}},
      {"the largest free block, cut to what is asked at most",
       [&](DosArena& an) {
         // The freed 20h at 0101h is below the 30h asked; the free block at 0133h holds FFh − 21h
         // − 11h = CDh, so 40h is taken from it and 8Ch stays free at 0174h.
         a(an, 0x20);
         a(an, 0x10);
         (void)an.release(0x0101);
         return an.allocate_largest(0x0555, 0x30, 0x40);
       },
       {DosError::kNone, 0x0133, 0},
       {{0x0101, 0x20, 0, false},
        {0x0122, 0x10, 0x0777, false},
        {0x0133, 0x40, 0x0555, false},
        {0x0174, 0x8C, 0, true}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Restarting rewrites the arena, so no case sees the blocks another left behind.
    arena.start(kFirst, kTop);
    const MemoryAnswer answer = k.steps(arena);
    EXPECT_EQ(answer.error, k.expected.error);
    EXPECT_EQ(answer.segment, k.expected.segment);
    EXPECT_EQ(answer.largest, k.expected.largest);
    EXPECT_EQ(chain(), k.chain);
  }
}

TEST_F(ArenaTest, AProgramsBlocksGoAtItsEnd) {
  // Owners 0300h, 0400h and 0300h take 0101h, 0112h and 0123h in that order.
  arena.allocate(0x0300, 0x10);
  arena.allocate(0x0400, 0x10);
  arena.allocate(0x0300, 0x10);
  // Both blocks of 0300h are freed and the one of 0400h kept; the freed 0123h stays apart from the
  // free CCh after it.
  arena.release_owned_by(0x0300);
  const std::vector<MemoryBlock> expected{
      {0x0101, 0x10, 0, false}, {0x0112, 0x10, 0x0400, false}, {0x0123, 0x10, 0, false},
      {0x0134, 0xCC, 0, true}};
  EXPECT_EQ(chain(), expected);
}

// A header overwritten by a program: the walk stops there, and nothing is allocated or changed.
TEST_F(ArenaTest, ADamagedChainAnswers7) {
  arena.allocate(0x0777, 0x10);
  arena.allocate(0x0777, 0x10);
  // 1000h bytes from 0100h:0 are the arena's whole 100h paragraphs, headers at 0100h, 0111h and
  // 0122h included; restoring them before each damage keeps the two damages apart.
  const std::vector<std::uint8_t> before = memory.read_block(cpu::Memory::linear(kFirst, 0), 0x1000);
  struct Damage {
    const char* name;
    std::uint16_t at;  // the header's offset from the arena's start
    std::uint8_t offset;
    std::uint8_t value;
  };
  const Damage damages[] = {
      {"a mark that is neither M nor Z", 0x11, 0, 'X'},
      {"a size past the top of memory", 0x22, 4, 0x7F},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    memory.write_block(cpu::Memory::linear(kFirst, 0), before);
    // The header's segment is the arena's start plus the offset, 0111h for the second block or
    // 0122h for the free one; offset 4 is the high byte of the size word, so 7Fh there carries the
    // size far past 0200h.
    memory.write8(static_cast<std::uint16_t>(kFirst + d.at), d.offset, d.value);
    // 50h paragraphs would fit in the DDh free at 0123h, so the error comes from the damage and
    // not from a lack of space.
    EXPECT_EQ(arena.allocate(0x0777, 0x50).error, DosError::kArenaDamaged);
    EXPECT_FALSE(arena.blocks());
    // Releasing 0123h answers 7 when the bad mark at 0111h lies before it, and 9 when the damage
    // is in the size of 0123h's own header.
    EXPECT_EQ(arena.release(0x0123), d.at == 0x22 ? DosError::kInvalidBlock : DosError::kArenaDamaged);
  }
}

// A module with two segment words to relocate (at 0002h and 0010h; the second holds 0003h).
std::vector<std::uint8_t> relocated_module(std::vector<std::uint16_t>& relocations) {
  // From offset 0, B8 and its word fill 0000h to 0002h, 8E D8 and nine NOPs reach 000Dh, BA sits
  // at 000Eh with its word at 000Fh, and CD 20 ends the 13h bytes at 0012h: the words to relocate
  // are at 0001h and 000Fh, and the image spans two paragraphs.
  testkit::ProgramCode code(0);
  code.with_segment({0xB8}, 0x0000);  // MOV AX,seg module
  code.bytes({0x8E, 0xD8, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90});
  // The 0003h is stored as it is; after loading it must read as the load segment plus 3.
  code.with_segment({0xBA}, 0x0003);  // MOV DX,seg module+3
  code.bytes(std::initializer_list<std::uint8_t>{0xCD, 0x20});
  relocations = code.relocations();
  return code.image();
}

TEST(ProgramLoader, ExeImagesLandWhereTheirHeadersSay) {
  std::vector<std::uint16_t> relocations;
  const std::vector<std::uint8_t> module = relocated_module(relocations);
  ASSERT_EQ(relocations, (std::vector<std::uint16_t>{0x01, 0x0F}));
  const std::vector<std::uint8_t> environment = environment_block({}, "C:\\PROG.EXE");
  // The first program's block: from the prefix at 1000h to the top of memory at A000h.
  constexpr std::uint16_t kAll = 0x9000;
  struct Case {
    const char* name;
    testkit::ExeFields fields;
    std::uint16_t block;    // paragraphs the program gets
    std::uint16_t load;     // the load segment
  };
  // The first two fields are the minimum and the maximum; each block counts the 10h-paragraph
  // prefix, the module's two paragraphs and the extra memory granted, and 1010h is the prefix at
  // 1000h plus those 10h; with no extra asked the program still gets everything, but its module
  // sits in the top two paragraphs below A000h.
  const Case cases[] = {
      {"the maximum FFFFh: all free memory", {0x0010, 0xFFFF, 0x0004, 0x0100, 0x0001, 0x0000}, kAll,
       0x1010},
      {"a smaller maximum: the module and that much",
       {0x0000, 0x0020, 0x0002, 0x0080, 0x0000, 0x0000}, 0x10 + 2 + 0x20, 0x1010},
      {"a maximum below the minimum: the minimum",
       {0x0040, 0x0020, 0x0002, 0x0080, 0x0000, 0x0000}, 0x10 + 2 + 0x40, 0x1010},
      {"no extra memory at all: loaded at the top", {0, 0, 0x0001, 0x0010, 0x0000, 0x0000}, kAll,
       static_cast<std::uint16_t>(0xA000 - 2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<std::uint8_t> file = testkit::exe_file(module, relocations, k.fields);
    cpu::Memory memory;
    DosArena arena(memory);
    start_arena(arena, environment.size());
    ProgramLoad load;
    load.file = file;
    load.environment = environment;
    load.name = "PROG";
    const dos::DosResult<LoadedProgram> loaded = load_program(memory, arena, load);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->psp, kComPspSegment);
    // The prefix's word at 02h is the first paragraph past the program's memory, for the second
    // case 1000h + 32h = 1032h.
    EXPECT_EQ(memory.read16(loaded->psp, 0x02), kComPspSegment + k.block) << "the top";
    EXPECT_EQ(memory.read16(loaded->psp, 0x2C), loaded->environment);
    const cpu::Registers& r = loaded->registers;
    // CS and SS are the header's values moved by the load segment, while IP and SP are used as
    // given.
    EXPECT_EQ(r[cpu::Seg::cs], k.load + k.fields.cs);
    EXPECT_EQ(r.ip, k.fields.ip);
    EXPECT_EQ(r[cpu::Seg::ss], k.load + k.fields.ss);
    EXPECT_EQ(r[cpu::Reg::sp], k.fields.sp);
    EXPECT_EQ(r[cpu::Seg::ds], loaded->psp);
    EXPECT_EQ(r[cpu::Seg::es], loaded->psp);
    // The relocated words now hold the load segment plus what the module stored there, 0 and 3.
    EXPECT_EQ(memory.read16(k.load, 0x01), k.load) << "the first segment word";
    EXPECT_EQ(memory.read16(k.load, 0x0F), k.load + 3) << "the second";
    EXPECT_EQ(memory.read8(k.load, 0x11), 0xCD) << "the module's last bytes";
    // The environment block and the program's block, owned by the program, named in its header.
    const std::optional<MemoryBlock> own = arena.block_at(loaded->psp);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->owner, loaded->psp);
    EXPECT_EQ(own->paragraphs, k.block);
    EXPECT_EQ(arena.block_at(loaded->environment)->owner, loaded->psp);
    // The header paragraph just before the prefix carries the program's name from its offset 8,
    // ended by a zero.
    EXPECT_EQ(memory.read_block(cpu::Memory::linear(loaded->psp - 1, 8), 5),
              (std::vector<std::uint8_t>{'P', 'R', 'O', 'G', 0}));
  }
}

TEST(ProgramLoader, WhatCannotBeLoadedLeavesMemoryAsItWas) {
  std::vector<std::uint16_t> relocations;
  const std::vector<std::uint8_t> module = relocated_module(relocations);
  std::vector<std::uint8_t> no_pages = testkit::exe_file(module, relocations, {});
  // Bytes 4 and 5 are the header's page count, and zero pages describe no image at all.
  no_pages[4] = no_pages[5] = 0;
  std::vector<std::uint8_t> table_past_the_end = testkit::exe_file(module, relocations, {});
  // Byte 18h is the low byte of the relocation table's offset; F0h points it beyond this small
  // file.
  table_past_the_end[0x18] = 0xF0;
  // Six bytes: the mark and two words, far short of a whole header.
  std::vector<std::uint8_t> short_header{'M', 'Z', 1, 0, 1, 0};
  // No memory beyond the module, and a word to patch 64 KB into it: over the next block.
  const std::vector<std::uint8_t> relocation_outside =
      testkit::exe_file(module, {0xFFF0}, {0, 0, 0, 0x100, 0, 0});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    DosError error;
  };
  // A minimum of 9000h plus the 10h prefix and two module paragraphs needs more than the 9000h
  // paragraphs between 1000h and A000h.
  const Case cases[] = {
      {"a minimum more than memory holds", testkit::exe_file(module, relocations, {0x9000, 0xFFFF}),
       DosError::kInsufficientMemory},
      {"a header of no pages", no_pages, DosError::kInvalidFormat},
      {"a relocation table past the file's end", table_past_the_end, DosError::kInvalidFormat},
      {"a header cut short", short_header, DosError::kInvalidFormat},
      {"a relocation outside the program's memory", relocation_outside,
       DosError::kInvalidFormat},
      {"a .COM image over 64 KB", std::vector<std::uint8_t>(kMaxComImage + 1, 0x90),
       DosError::kInsufficientMemory},
  };
  const std::vector<std::uint8_t> environment = environment_block({}, "C:\\PROG.EXE");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cpu::Memory memory;
    DosArena arena(memory);
    start_arena(arena, environment.size());
    const std::optional<std::vector<MemoryBlock>> before = arena.blocks();
    ProgramLoad load;
    load.file = k.file;
    load.environment = environment;
    EXPECT_EQ(load_program(memory, arena, load).error(), k.error);
    // The environment's block went back: the free memory after DOS's own is whole again.
    ASSERT_TRUE(before && before->size() == 2);
    // Before loading there were two blocks, DOS's own and the free rest; allocating that whole
    // rest again shows the environment's block went back and was joined.
    EXPECT_TRUE(arena.allocate(kDosOwner, before->at(1).paragraphs).ok());
  }
}

// A .COM image gets all the memory there is, its stack at the top of its segment or, in less
// than 64 KB, of its memory.
TEST(ProgramLoader, ComImagesTakeTheLargestBlock) {
  const std::vector<std::uint8_t> environment = environment_block({}, "C:\\A.COM");
  const std::vector<std::uint8_t> image{0xC3};
  cpu::Memory memory;
  DosArena arena(memory);
  start_arena(arena, environment.size());
  ProgramLoad load;
  load.file = image;
  load.environment = environment;
  load.tail = " one two\rnot passed";
  const dos::DosResult<LoadedProgram> first = load_program(memory, arena, load);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->psp, kComPspSegment);
  // With a whole 64 KB segment the stack starts at FFFEh, the segment's last word.
  EXPECT_EQ(first->registers[cpu::Reg::sp], 0xFFFE);
  EXPECT_EQ(memory.read16(first->psp, 0x02), kComMemoryTop);
  // No parent is set on this first load, and the parent word at 16h then holds the program's own
  // prefix.
  EXPECT_EQ(memory.read16(first->psp, 0x16), first->psp) << "the first program is its own parent";

  // The first program keeps 800h paragraphs: a child gets what is left.
  ASSERT_TRUE(arena.resize(first->psp, 0x800).ok());
  load.parent = first->psp;
  const dos::DosResult<LoadedProgram> child = load_program(memory, arena, load);
  ASSERT_TRUE(child.ok());
  EXPECT_EQ(memory.read16(child->psp, 0x16), first->psp);
  EXPECT_EQ(child->environment, first->psp + 0x800 + 1);
  EXPECT_EQ(memory.read16(child->psp, 0x02), kComMemoryTop);
  // It keeps all but 400h paragraphs, too few for a 64 KB segment.
  ASSERT_TRUE(arena.resize(child->psp, static_cast<std::uint16_t>(kComMemoryTop - child->psp - 0x400)).ok());
  const dos::DosResult<LoadedProgram> small = load_program(memory, arena, load);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(memory.read16(small->psp, 0x02), kComMemoryTop);
  const std::uint32_t bytes = (kComMemoryTop - small->psp) * 16u;
  ASSERT_LT(bytes, 0x10000u);
  // SP is then the last word of that memory, its byte count less 2.
  EXPECT_EQ(small->registers[cpu::Reg::sp], bytes - 2);
}

}  // namespace
}  // namespace com
