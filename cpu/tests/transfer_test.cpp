// Data transfer: MOV between registers, memory, immediates and segment registers, the stack
// (including the 8086's PUSH SP and the fixed bits of FLAGS), exchanges, XLAT, LEA, LDS/LES,
// LAHF/SAHF and port I/O through the owner.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

constexpr std::uint16_t kData = 0x0400;

// Where a move case looks for its result: a register, or a word of memory.
struct Where {
  bool memory;
  std::uint16_t index;
};
Where in(Reg r) { return {false, static_cast<std::uint16_t>(r)}; }
Where at(std::uint16_t offset) { return {true, offset}; }

// Each case runs its code to a HLT with BX = 0400h and the words 1111h, 2222h, 3333h at 0400h.
struct MoveCase {
  const char* what;
  Bytes code;
  Where where;
  std::uint16_t value;
};

const MoveCase kMoveCases[] = {
    {"MOV AX,imm", {0xB8, 0x34, 0x12}, in(Reg::ax), 0x1234},
    {"MOV AH,imm keeps AL", {0xB8, 0x34, 0x12, 0xB4, 0x56}, in(Reg::ax), 0x5634},
    {"MOV DI,imm", {0xBF, 0xCD, 0xAB}, in(Reg::di), 0xABCD},
    {"MOV CX,[BX+2]", {0x8B, 0x4F, 0x02}, in(Reg::cx), 0x2222},
    {"MOV DH,[BX+1]", {0x8A, 0x77, 0x01}, in(Reg::dx), 0x1100},
    {"MOV SI,BX", {0x89, 0xDE}, in(Reg::si), kData},
    {"MOV AX,[0402h]", {0xA1, 0x02, 0x04}, in(Reg::ax), 0x2222},
    {"MOV AL,[0404h]", {0xA0, 0x04, 0x04}, in(Reg::ax), 0x0033},
    {"ES: MOV AX,[0402h]", {0x26, 0xA1, 0x02, 0x04}, in(Reg::ax), 0x0000},
    {"MOV [BX+4],BX", {0x89, 0x5F, 0x04}, at(kData + 4), kData},
    {"MOV [BX],CH", {0xB5, 0x99, 0x88, 0x2F}, at(kData), 0x1199},
    {"MOV [0400h],AX", {0xB8, 0xEF, 0xBE, 0xA3, 0x00, 0x04}, at(kData), 0xBEEF},
    {"MOV [0401h],AL", {0xB0, 0x77, 0xA2, 0x01, 0x04}, at(kData), 0x7711},
    {"MOV word [BX+SI],imm", {0xC7, 0x00, 0x78, 0x56}, at(kData), 0x5678},
    {"MOV byte [BX],imm", {0xC6, 0x07, 0x5A}, at(kData), 0x115A},
    {"MOV [BX],DS", {0x8C, 0x1F}, at(kData), kSegment},
    {"MOV ES,BX then MOV AX,ES", {0x8E, 0xC3, 0x8C, 0xC0}, in(Reg::ax), kData},
    {"LEA DI,[BX+SI-1]", {0x8D, 0x78, 0xFF}, in(Reg::di), kData - 1},
    {"LEA AX,[BP+5] is an offset only", {0x8D, 0x46, 0x05}, in(Reg::ax), 0x0005},
    {"XCHG AX,DX", {0xB8, 0x01, 0x00, 0xBA, 0x02, 0x00, 0x92}, in(Reg::dx), 0x0001},
    {"XCHG AX,AX is NOP", {0xB8, 0x01, 0x00, 0x90}, in(Reg::ax), 0x0001},
    {"XCHG CX,[BX] into CX", {0xB9, 0x99, 0x00, 0x87, 0x0F}, in(Reg::cx), 0x1111},
    {"XCHG CX,[BX] into memory", {0xB9, 0x99, 0x00, 0x87, 0x0F}, at(kData), 0x0099},
    {"XCHG [BX],AL", {0xB0, 0x44, 0x86, 0x07}, in(Reg::ax), 0x0011},
    {"LOCK prefix changes nothing", {0xF0, 0x87, 0x0F}, at(kData), 0x0000},
    {"WAIT and ESC do nothing", {0x9B, 0xDC, 0x07, 0xB0, 0x01}, in(Reg::ax), 0x0001},
};

TEST(Transfer, Moves) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.what);
    Bytes code = c.code;
    code.push_back(0xF4);
    Machine m(code);
    m.regs()[Reg::bx] = kData;
    m.regs()[Seg::es] = 0x0900;  // empty, for the override
    m.memory().write_block(Memory::linear(kSegment, kData),
                           Bytes{0x11, 0x11, 0x22, 0x22, 0x33, 0x33});
    EXPECT_EQ(m.run(10).reason, StopReason::halted);
    if (c.where.memory) {
      EXPECT_EQ(m.memory().read16(kSegment, c.where.index), c.value);
    } else {
      EXPECT_EQ(m.regs().word[c.where.index], c.value);
    }
  }
}

TEST(Transfer, SegmentRegistersThroughTheStack) {
  // PUSH CS ; POP DS ; PUSH SS ; POP ES ; MOV AX,1234h ; MOV SS,AX
  Machine m({0x0E, 0x1F, 0x16, 0x07, 0xB8, 0x34, 0x12, 0x8E, 0xD0, 0xF4});
  Registers& r = m.regs();
  r[Seg::cs] = kSegment;
  r[Seg::ds] = 0;
  r[Seg::ss] = 0x0800;
  EXPECT_EQ(m.run(10).reason, StopReason::halted);
  EXPECT_EQ(r[Seg::ds], kSegment);
  EXPECT_EQ(r[Seg::es], 0x0800);
  EXPECT_EQ(r[Seg::ss], 0x1234);
  EXPECT_EQ(r[Reg::sp], 0xFFFE);
}

TEST(Transfer, PushAndPopOfSpAndMemory) {
  struct Case {
    const char* what;
    Bytes code;
    std::uint16_t sp_out;
    std::uint16_t top;  // the word at SS:SP afterwards
  };
  const Case cases[] = {
      {"PUSH SP stores SP after the decrement", {0x54}, 0x0FFE, 0x0FFE},
      {"POP SP takes the popped value", {0x5C}, 0xABCD, 0x0000},
      {"PUSH [BX]", {0xFF, 0x37}, 0x0FFE, 0x5555},
      {"POP [BX] then PUSH [BX]", {0x8F, 0x07, 0xFF, 0x37}, 0x1000, 0xABCD},
      {"PUSH AX ; POP DX ; PUSH DX", {0x50, 0x5A, 0x52}, 0x0FFE, 0x2468},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes code = c.code;
    code.push_back(0xF4);
    Machine m(code);
    Registers& r = m.regs();
    r[Reg::sp] = 0x1000;
    r[Reg::ax] = 0x2468;
    r[Reg::bx] = kData;
    m.memory().write16(kSegment, 0x1000, 0xABCD);
    m.memory().write16(kSegment, kData, 0x5555);
    EXPECT_EQ(m.run(10).reason, StopReason::halted);
    EXPECT_EQ(r[Reg::sp], c.sp_out);
    EXPECT_EQ(m.memory().read16(kSegment, r[Reg::sp]), c.top);
  }
}

TEST(Transfer, StackWrapsAtTheSegmentEnd) {
  Machine m({0x50});  // PUSH AX
  m.regs()[Reg::sp] = 0x0000;
  m.regs()[Reg::ax] = 0x1234;
  m.run();
  EXPECT_EQ(m.regs()[Reg::sp], 0xFFFE);
  EXPECT_EQ(m.memory().read16(kSegment, 0xFFFE), 0x1234);
}

TEST(Transfer, FlagsWordHasItsFixedBits) {
  struct Case {
    std::uint16_t popped;
    std::uint16_t pushed;
  };
  // Bit 1 and bits 12-15 read as 1 on the 8086, bits 3 and 5 as 0.
  const Case cases[] = {{0x0000, 0xF002}, {0xFFFF, 0xFFD7}, {0x0ED5, 0xFED7}};
  for (const Case& c : cases) {
    Machine m({0x9D, 0x9C});  // POPF ; PUSHF
    m.regs()[Reg::sp] = 0x1000;
    m.memory().write16(kSegment, 0x1000, c.popped);
    m.run(2);
    EXPECT_EQ(m.stack_word(0), c.pushed);
  }
}

TEST(Transfer, LahfAndSahfCarryTheLowFlags) {
  // SAHF ; LAHF with AH = FFh: SF ZF AF PF CF come on, OF stays as it was.
  Machine m({0x9E, 0xB4, 0x00, 0x9F});
  m.regs()[Reg::ax] = 0xFF00;
  m.regs().set_flags_word(flag::direction);
  m.run();
  EXPECT_EQ(m.regs().flags, 0xF4D7);
  m.run(2);
  EXPECT_EQ(m.regs()[Reg8::ah], 0xD7);
}

TEST(Transfer, XlatLooksUpAlInATableAtBx) {
  for (const auto& [code, segment] :
       {std::pair<Bytes, std::uint16_t>{{0xD7}, kSegment}, {{0x26, 0xD7}, 0x0900}}) {
    Machine m(code);
    m.regs()[Seg::es] = 0x0900;
    m.regs()[Reg::bx] = 0x0300;
    m.regs()[Reg::ax] = 0x00FF;
    m.memory().write8(segment, 0x03FF, 0x42);
    m.run();
    EXPECT_EQ(m.regs()[Reg::ax], 0x0042);
  }
}

TEST(Transfer, LdsAndLesLoadAFarPointer) {
  Machine m({0xC5, 0x37, 0xC4, 0x7F, 0x04});  // LDS SI,[BX] ; LES DI,[BX+4]
  m.regs()[Reg::bx] = kData;
  m.memory().write_block(Memory::linear(kSegment, kData),
                         Bytes{0x34, 0x12, 0x00, 0x20, 0x78, 0x56, 0x00, 0x30});
  m.run();
  EXPECT_EQ(m.regs()[Reg::si], 0x1234);
  EXPECT_EQ(m.regs()[Seg::ds], 0x2000);
  m.memory().write_block(Memory::linear(0x2000, kData + 4), Bytes{0xBC, 0x9A, 0x00, 0x40});
  m.run();
  EXPECT_EQ(m.regs()[Reg::di], 0x9ABC) << "read through the DS just loaded";
  EXPECT_EQ(m.regs()[Seg::es], 0x4000);
}

TEST(Transfer, PortsGoToTheOwner) {
  RecordingHandler handler;
  handler.port_value = 0x10;
  // IN AL,60h ; OUT 42h,AX ; IN AX,DX ; OUT DX,AL
  Machine m({0xE4, 0x60, 0xE7, 0x42, 0xED, 0xEE}, &handler);
  m.regs()[Reg::dx] = 0x03D4;
  m.run();
  EXPECT_EQ(m.regs()[Reg8::al], 0x70);
  m.regs()[Reg::ax] = 0xBEEF;
  m.run();
  m.run();
  EXPECT_EQ(m.regs()[Reg::ax], 0xE5E4) << "a word port is two byte ports";
  m.run();
  EXPECT_EQ(handler.port_writes, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{
                                     {0x42, 0xEF}, {0x43, 0xBE}, {0x03D4, 0xE4}}));
}

TEST(Transfer, PortsWithoutAnOwnerReadAllOnes) {
  Machine m({0xEC, 0xEF});  // IN AL,DX ; OUT DX,AX
  m.run(2);
  EXPECT_EQ(m.regs()[Reg8::al], 0xFF);
}

}  // namespace
}  // namespace cpu::testing
