// Decoded blocks against one instruction at a time: a run in blocks, chained to each other and
// with flags worked out only where something reads them, must leave every register, flag and
// byte as stepping does; and code written while blocks of it are cached, linked or running
// runs as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

constexpr std::uint16_t kRecords = 0xC000;

// Runs to the HLT one instruction per run().
RunResult step_to_halt(Machine& m) {
  RunResult total;
  for (int i = 0; i < 2'000'000; ++i) {
    const RunResult one = m.run(1);
    total.steps += one.steps;
    total.reason = one.reason;
    if (one.reason != StopReason::budget_spent) break;
  }
  return total;
}

struct Operation {
  const char* name;
  Bytes word;  // on AX and BX
  Bytes byte;  // on AL and BL
};

const Operation kOperations[] = {
    {"ADD", {0x01, 0xD8}, {0x00, 0xD8}},   {"OR", {0x09, 0xD8}, {0x08, 0xD8}},
    {"ADC", {0x11, 0xD8}, {0x10, 0xD8}},   {"SBB", {0x19, 0xD8}, {0x18, 0xD8}},
    {"AND", {0x21, 0xD8}, {0x20, 0xD8}},   {"SUB", {0x29, 0xD8}, {0x28, 0xD8}},
    {"XOR", {0x31, 0xD8}, {0x30, 0xD8}},   {"CMP", {0x39, 0xD8}, {0x38, 0xD8}},
    {"TEST", {0x85, 0xD8}, {0x84, 0xD8}},  {"INC", {0x40}, {0xFE, 0xC0}},
    {"DEC", {0x48}, {0xFE, 0xC8}},         {"ADD imm8", {0x83, 0xC0, 0x81}, {0x80, 0xC0, 0x81}},
    {"ROL 1", {0xD1, 0xC0}, {0xD0, 0xC0}}, {"ROR 1", {0xD1, 0xC8}, {0xD0, 0xC8}},
    {"RCL 1", {0xD1, 0xD0}, {0xD0, 0xD0}}, {"RCR 1", {0xD1, 0xD8}, {0xD0, 0xD8}},
    {"SHL 1", {0xD1, 0xE0}, {0xD0, 0xE0}}, {"SHR 1", {0xD1, 0xE8}, {0xD0, 0xE8}},
    {"SAR 1", {0xD1, 0xF8}, {0xD0, 0xF8}}, {"CMP [BX],AX", {0x39, 0x07}, {0x38, 0x07}},
    {"SBB [BX],AX", {0x19, 0x07}, {0x18, 0x07}},
};

// Operand pairs that reach zero, sign, both parities, carry, borrow and overflow at either
// width, and byte results whose sign differs from the word's.
const std::uint16_t kPairs[][2] = {
    {0x0000, 0x0000}, {0xFFFF, 0x0001}, {0x7FFF, 0x0001}, {0x8000, 0x8000},
    {0x0080, 0x0000}, {0x1234, 0x1234}, {0x00FF, 0x0001}, {0x0003, 0x0005},
};

constexpr std::uint8_t kFlagsVector = 0x60;
constexpr std::uint16_t kFlagsHandler = kOrigin + 2;

// For every pair: the operation, then each conditional jump, LOOPE and LOOPNE on its flags
// (some in the op's block, some in the next one), each outcome stored as a byte, and FLAGS as
// PUSHF, LAHF and INT see them; the whole twice, so that the second pass runs through linked
// blocks. Vector kFlagsVector must point to kFlagsHandler.
Bytes condition_program(const Bytes& operation) {
  Code c;
  c.short_to(0xEB, "start");  // JMP start
  // kFlagsHandler: stores the FLAGS the INT pushed.
  c.emit({0x55, 0x89, 0xE5});  // PUSH BP ; MOV BP,SP
  c.emit({0x8B, 0x4E, 0x06});  // MOV CX,[BP+6]
  c.emit({0x89, 0x0D});        // MOV [DI],CX
  c.emit({0x47, 0x47});        // INC DI ; INC DI
  c.emit({0x5D, 0xCF});        // POP BP ; IRET
  c.label("start");
  c.emit({0xBD, 0x02, 0x00});  // MOV BP,2
  c.label("pass");
  c.emit({0xBF, kRecords & 0xFF, kRecords >> 8});  // MOV DI,records
  int pair_index = 0;
  for (const auto& pair : kPairs) {
    auto set_up = [&] {
      c.emit({0xB8, static_cast<std::uint8_t>(pair[0]), static_cast<std::uint8_t>(pair[0] >> 8)});
      c.emit({0xBB, static_cast<std::uint8_t>(pair[1]), static_cast<std::uint8_t>(pair[1] >> 8)});
      c.emit({0xB9, 0x02, 0x00});                                               // MOV CX,2
      c.emit({pair_index % 2 == 0 ? std::uint8_t{0xF8} : std::uint8_t{0xF9}});  // CLC or STC
      for (const std::uint8_t b : operation) c.emit({b});
    };
    for (unsigned jump = 0; jump < 18; ++jump) {
      set_up();
      if (jump % 2 == 0) c.emit({0xEB, 0x00});  // JMP $+2: the flags cross into another block
      const std::uint8_t opcode = jump < 16 ? static_cast<std::uint8_t>(0x70 + jump)
                                            : static_cast<std::uint8_t>(0xE0 + jump - 16);
      c.emit({opcode, 0x03});      // Jcc, LOOPNE or LOOPE over the next instruction
      c.emit({0xC6, 0x05, 0x01});  // MOV BYTE [DI],1
      c.emit({0x47});              // INC DI
    }
    set_up();
    c.emit({0x9C, 0x59});  // PUSHF ; POP CX
    c.emit({0x89, 0x0D});  // MOV [DI],CX
    c.emit({0x47, 0x47});  // INC DI ; INC DI
    set_up();
    c.emit({0x9F});        // LAHF
    c.emit({0x88, 0x25});  // MOV [DI],AH
    c.emit({0x47});        // INC DI
    set_up();
    c.emit({0xCD, kFlagsVector});  // INT kFlagsVector
    ++pair_index;
  }
  c.emit({0x4D});           // DEC BP
  c.emit({0x74, 0x03});     // JZ done
  c.near_to(0xE9, "pass");  // JMP pass
  c.emit({0xF4});           // done: HLT
  return c.build();
}

TEST(Blocks, FlagsReadAfterEveryOperationAsWhenStepping) {
  for (const Operation& operation : kOperations) {
    for (const bool word : {true, false}) {
      SCOPED_TRACE(::testing::Message() << operation.name << (word ? " word" : " byte"));
      const Bytes code = condition_program(word ? operation.word : operation.byte);
      Machine blocks(code);
      Machine stepped(code);
      blocks.set_vector(kFlagsVector, kFlagsHandler);
      stepped.set_vector(kFlagsVector, kFlagsHandler);
      const RunResult whole = blocks.run(1'000'000);
      const RunResult steps = step_to_halt(stepped);
      ASSERT_EQ(whole.reason, StopReason::halted);
      ASSERT_EQ(steps.reason, StopReason::halted);
      EXPECT_EQ(whole.steps, steps.steps);
      EXPECT_EQ(blocks.regs(), stepped.regs());
      const std::uint32_t records = Memory::linear(kSegment, kRecords);
      const std::size_t size = blocks.regs()[Reg::di] - kRecords;
      const std::vector<std::uint8_t> taken = blocks.memory().read_block(records, size);
      EXPECT_EQ(taken, stepped.memory().read_block(records, size));
      // Both outcomes occur, so the comparison above is about something.
      EXPECT_NE(std::count(taken.begin(), taken.end(), 1), 0);
      EXPECT_NE(std::count(taken.begin(), taken.end(), 0), 0);
    }
  }
}

// Each operation twice on every pair, its flags overwritten by an ADD before anything reads
// them, so that blocks run its lean form; the values it leaves reach the ADDs' sums.
TEST(Blocks, LeanFormsLeaveTheValuesOfExactOnes) {
  for (const Operation& operation : kOperations) {
    for (const bool word : {true, false}) {
      SCOPED_TRACE(::testing::Message() << operation.name << (word ? " word" : " byte"));
      Code c;
      int pair_index = 0;
      for (const auto& pair : kPairs) {
        c.emit({0xB8, static_cast<std::uint8_t>(pair[0]), static_cast<std::uint8_t>(pair[0] >> 8)});
        c.emit({0xBB, static_cast<std::uint8_t>(pair[1]), static_cast<std::uint8_t>(pair[1] >> 8)});
        c.emit({pair_index++ % 2 == 0 ? std::uint8_t{0xF8} : std::uint8_t{0xF9}});  // CLC or STC
        for (int twice = 0; twice < 2; ++twice) {
          for (const std::uint8_t b : word ? operation.word : operation.byte) c.emit({b});
          c.emit({0x01, 0xC1, 0x01, 0xD9});  // ADD CX,AX ; ADD CX,BX
          c.emit({0xD1, 0xC1});              // ROL CX,1
        }
      }
      c.emit({0xF4});  // HLT
      const Bytes code = c.build();
      Machine blocks(code);
      Machine stepped(code);
      ASSERT_EQ(blocks.run(1'000'000).reason, StopReason::halted);
      ASSERT_EQ(step_to_halt(stepped).reason, StopReason::halted);
      EXPECT_EQ(blocks.regs(), stepped.regs());
    }
  }
}

TEST(Blocks, BudgetEndingInsideChainedBlocksCountsEveryStep) {
  // A loop of two blocks that link to each other; any budget stops it where stepping would.
  Code c;
  c.emit({0xB9, 0x50, 0x00});  // MOV CX,80
  c.label("top");
  c.emit({0x01, 0xD8, 0x31, 0xC2});  // ADD AX,BX ; XOR DX,AX
  c.emit({0xEB, 0x00});              // JMP $+2
  c.emit({0x46, 0x4F});              // INC SI ; DEC DI
  c.short_to(0xE2, "top");           // LOOP top
  c.emit({0xF4});                    // HLT
  const Bytes code = c.build();
  for (const std::uint64_t budget : {1u, 5u, 6u, 7u, 100u, 399u}) {
    SCOPED_TRACE(budget);
    Machine blocks(code);
    blocks.regs()[Reg::bx] = 0x3001;
    Machine stepped(code);
    stepped.regs()[Reg::bx] = 0x3001;
    EXPECT_EQ(blocks.run(3).steps, 3u);  // the blocks are built and linked
    EXPECT_EQ(blocks.run(budget).steps, budget);
    for (std::uint64_t i = 0; i < 3 + budget; ++i) stepped.run(1);
    EXPECT_EQ(blocks.regs(), stepped.regs());
  }
}

TEST(Blocks, CodeWrittenWhileItsBlocksAreCachedRunsAsWritten) {
  struct Case {
    const char* what;
    Bytes code;
    Reg reg;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"a loop body patched between two runs of the loop",
       {
           0xB9, 0x05, 0x00,              // MOV CX,5
           0x40,                          // body: INC AX, to become INC BX
           0xE2, 0xFD,                    // LOOP body
           0x80, 0x3E, 0x03, 0x01, 0x43,  // CMP BYTE [body],43h
           0x74, 0x0A,                    // JE done
           0xC6, 0x06, 0x03, 0x01, 0x43,  // MOV BYTE [body],43h
           0xB9, 0x05, 0x00,              // MOV CX,5
           0xEB, 0xEC,                    // JMP body
           0xF4,                          // done: HLT
       },
       Reg::bx,
       5},
      {"a write into the block that is running, past the writing instruction",
       {
           0xB9, 0x03, 0x00,                    // MOV CX,3
           0xC6, 0x06, 0x0E, 0x01, 0x43,        // again: MOV BYTE [next],43h
           0x90, 0x90, 0x90, 0x90, 0x90, 0x90,  // six NOPs
           0x40,                                // next: INC AX, INC BX once written
           0xE2, 0xF2,                          // LOOP again
           0xF4,                                // HLT
       },
       Reg::bx,
       3},
      {"a CALL whose push overwrites the linked block it goes on to",
       {
           0xB9, 0x03, 0x00,  // MOV CX,3
           0xE8, 0x0B, 0x00,  // again: CALL sub
           0x83, 0xF9, 0x02,  // CMP CX,2
           0x75, 0x03,        // JNE skip
           0xBC, 0x14, 0x01,  // MOV SP,114h: the third call pushes onto sub's immediate
           0xE2, 0xF3,        // skip: LOOP again
           0xF4,              // HLT
           0xB8, 0x34, 0x12,  // sub: MOV AX,1234h, then MOV AX,0106h (the return address)
           0x42,              // INC DX
           0xC3,              // RET
       },
       Reg::ax,
       0x0106},
      {"an instruction flipped at every pass, often enough that its page runs uncached",
       {
           0xB9, 0x64, 0x00,              // MOV CX,100
           0x80, 0x36, 0x08, 0x01, 0x03,  // again: XOR BYTE [next],3
           0x40,                          // next: INC AX, and INC BX at every other pass
           0xE2, 0xF8,                    // LOOP again
           0xF4,                          // HLT
       },
       Reg::bx,
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine blocks(c.code);
    Machine stepped(c.code);
    EXPECT_EQ(blocks.run(1000).reason, StopReason::halted);
    EXPECT_EQ(step_to_halt(stepped).reason, StopReason::halted);
    EXPECT_EQ(blocks.regs()[c.reg], c.value);
    EXPECT_EQ(blocks.regs(), stepped.regs());
  }
}

}  // namespace
}  // namespace cpu::testing
