// Control flow: every conditional jump taken and not taken, JMP and CALL in their short, near,
// far and indirect forms with RET/RETF releasing arguments, the LOOP family, interrupts through
// the owner and through the vector table with IRET, the single-step trap, invalid opcodes, HLT,
// and the budget that ends a program running away.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

constexpr std::uint16_t CF = flag::carry;
constexpr std::uint16_t PF = flag::parity;
constexpr std::uint16_t ZF = flag::zero;
constexpr std::uint16_t SF = flag::sign;
constexpr std::uint16_t OF = flag::overflow;

struct JumpCase {
  std::uint8_t opcode;
  std::uint16_t flags;
  bool taken;
};

const JumpCase kJumpCases[] = {
    {0x70, OF, true},       {0x70, 0, false},  {0x71, 0, true},       {0x71, OF, false},
    {0x72, CF, true},       {0x72, ZF, false}, {0x73, ZF, true},      {0x73, CF, false},
    {0x74, ZF, true},       {0x74, CF, false}, {0x75, 0, true},       {0x75, ZF, false},
    {0x76, CF, true},       {0x76, ZF, true},  {0x76, SF, false},     {0x77, 0, true},
    {0x77, CF, false},      {0x77, ZF, false}, {0x78, SF, true},      {0x78, OF, false},
    {0x79, 0, true},        {0x79, SF, false}, {0x7A, PF, true},      {0x7A, 0, false},
    {0x7B, 0, true},        {0x7B, PF, false}, {0x7C, SF, true},      {0x7C, OF, true},
    {0x7C, SF | OF, false}, {0x7C, ZF, false}, {0x7D, SF | OF, true}, {0x7D, 0, true},
    {0x7D, SF, false},      {0x7E, ZF, true},  {0x7E, OF, true},      {0x7E, SF | OF, false},
    {0x7F, SF | OF, true},  {0x7F, ZF, false}, {0x7F, SF, false},     {0x7F, 0, true},
};

TEST(Control, ConditionalJumps) {
  for (const JumpCase& c : kJumpCases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << "opcode " << int{c.opcode} << " flags " << c.flags);
    Machine m({c.opcode, 0x10});
    m.regs().set_flags_word(c.flags);
    m.run();
    EXPECT_EQ(m.regs().ip, c.taken ? kOrigin + 0x12 : kOrigin + 2);
  }
}

TEST(Control, RelativeJumpsGoBothWaysAndWrapInTheSegment) {
  struct Case {
    const char* what;
    Bytes code;
    std::uint16_t ip_out;
  };
  const Case cases[] = {
      {"JMP short back onto itself", {0xEB, 0xFE}, kOrigin},
      {"JZ short backward", {0x74, 0x80}, kOrigin + 2 - 0x80},
      {"JMP near forward", {0xE9, 0x00, 0x10}, kOrigin + 3 + 0x1000},
      {"JMP near past offset 0", {0xE9, 0x00, 0xFE}, 0xFF03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    m.regs().set_flags_word(ZF);
    m.run();
    EXPECT_EQ(m.regs().ip, c.ip_out);
    EXPECT_EQ(m.regs()[Seg::cs], kSegment);
  }
}

struct TransferCase {
  const char* what;
  Bytes code;
  std::uint16_t cs_out;
  std::uint16_t ip_out;
  std::vector<std::uint16_t> pushed;  // from the top of the stack
};

// BX points at 0400h, which holds the far pointer 2000h:0345h; AX holds 0456h.
const TransferCase kTransferCases[] = {
    {"JMP far direct", {0xEA, 0x34, 0x12, 0x00, 0x20}, 0x2000, 0x1234, {}},
    {"JMP AX", {0xFF, 0xE0}, kSegment, 0x0456, {}},
    {"JMP [BX]", {0xFF, 0x27}, kSegment, 0x0345, {}},
    {"JMP far [BX]", {0xFF, 0x2F}, 0x2000, 0x0345, {}},
    {"CALL near", {0xE8, 0x00, 0x01}, kSegment, kOrigin + 3 + 0x100, {kOrigin + 3}},
    {"CALL near backward", {0xE8, 0xFD, 0xFF}, kSegment, kOrigin, {kOrigin + 3}},
    {"CALL far direct", {0x9A, 0x34, 0x12, 0x00, 0x20}, 0x2000, 0x1234, {kOrigin + 5, kSegment}},
    {"CALL AX", {0xFF, 0xD0}, kSegment, 0x0456, {kOrigin + 2}},
    {"CALL [BX+2] with a displacement", {0xFF, 0x57, 0x02}, kSegment, 0x2000, {kOrigin + 3}},
    {"CALL far [BX]", {0xFF, 0x1F}, 0x2000, 0x0345, {kOrigin + 2, kSegment}},
};

TEST(Control, JumpsAndCalls) {
  for (const TransferCase& c : kTransferCases) {
    SCOPED_TRACE(c.what);
    Machine m(c.code);
    Registers& r = m.regs();
    r[Reg::ax] = 0x0456;
    r[Reg::bx] = 0x0400;
    m.memory().write16(kSegment, 0x0400, 0x0345);
    m.memory().write16(kSegment, 0x0402, 0x2000);
    m.run();
    EXPECT_EQ(r[Seg::cs], c.cs_out);
    EXPECT_EQ(r.ip, c.ip_out);
    EXPECT_EQ(r[Reg::sp], 0xFFFE - 2 * c.pushed.size());
    for (unsigned i = 0; i < c.pushed.size(); ++i) EXPECT_EQ(m.stack_word(i), c.pushed[i]);
  }
}

TEST(Control, ReturnsPopWhatCallsPushedAndReleaseArguments) {
  Code code;
  code.emit({0x50, 0x50});                    // PUSH AX ; PUSH AX
  code.near_to(0xE8, "sub");                  // CALL sub
  code.emit_with_address({0x9A}, "far_sub");  // CALL far_sub in this segment:
  code.emit({0x00, 0x07, 0xF4});              // ... 0700h ; HLT
  code.label("sub");
  code.emit({0xC2, 0x04, 0x00});  // RET 4
  code.label("far_sub");
  code.emit({0x53, 0x59, 0xCB});  // PUSH BX ; POP CX ; RETF
  Machine m(code.build());
  m.regs()[Reg::bx] = 0x7777;
  const RunResult result = m.run(20);
  EXPECT_EQ(result.reason, StopReason::halted);
  EXPECT_EQ(result.steps, 9u);
  EXPECT_EQ(m.regs()[Reg::sp], 0xFFFE) << "RET 4 released both pushes";
  EXPECT_EQ(m.regs()[Reg::cx], 0x7777);
  EXPECT_EQ(m.regs()[Seg::cs], kSegment);
}

TEST(Control, FarReturnReleasesArguments) {
  Machine m({0xCA, 0x06, 0x00});  // RETF 6
  Registers& r = m.regs();
  r[Reg::sp] = 0x1000;
  m.memory().write16(kSegment, 0x1000, 0x0123);
  m.memory().write16(kSegment, 0x1002, 0x4567);
  m.run();
  EXPECT_EQ(r[Seg::cs], 0x4567);
  EXPECT_EQ(r.ip, 0x0123);
  EXPECT_EQ(r[Reg::sp], 0x100A);
}

struct LoopCase {
  const char* what;
  std::uint8_t opcode;
  std::uint16_t cx;
  std::uint16_t flags;
  bool taken;
  std::uint16_t cx_out;
};

const LoopCase kLoopCases[] = {
    {"LOOP counts down and jumps", 0xE2, 2, 0, true, 1},
    {"LOOP ends at zero", 0xE2, 1, 0, false, 0},
    {"LOOP from zero runs 65536 times", 0xE2, 0, 0, true, 0xFFFF},
    {"LOOPE while equal", 0xE1, 2, ZF, true, 1},
    {"LOOPE stops when not equal", 0xE1, 2, 0, false, 1},
    {"LOOPE stops at zero", 0xE1, 1, ZF, false, 0},
    {"LOOPNE while not equal", 0xE0, 2, 0, true, 1},
    {"LOOPNE stops when equal", 0xE0, 2, ZF, false, 1},
    {"JCXZ jumps at zero", 0xE3, 0, 0, true, 0},
    {"JCXZ leaves CX", 0xE3, 1, 0, false, 1},
};

TEST(Control, LoopsCountCxWithoutTouchingFlags) {
  for (const LoopCase& c : kLoopCases) {
    SCOPED_TRACE(c.what);
    Machine m({c.opcode, 0xFC});
    Registers& r = m.regs();
    r[Reg::cx] = c.cx;
    r.set_flags_word(c.flags);
    m.run();
    EXPECT_EQ(r.ip, c.taken ? kOrigin - 2 : kOrigin + 2);
    EXPECT_EQ(r[Reg::cx], c.cx_out);
    EXPECT_EQ(r.flags, c.flags | flag::fixed_ones);
  }
}

TEST(Control, InterruptThroughTheVectorTableAndBack) {
  // INT 60h ; HLT ... handler at 0200h: MOV AX,1234h ; IRET
  Bytes code(0x200, 0x90);
  code[0] = 0xCD;
  code[1] = 0x60;
  code[2] = 0xF4;
  for (const std::uint8_t byte : {0xB8, 0x34, 0x12, 0xCF}) code.push_back(byte);
  Machine m(code);
  m.set_vector(0x60, kOrigin + 0x200);
  Registers& r = m.regs();
  r.set_flags_word(flag::interrupt | flag::direction | CF);

  m.run();
  EXPECT_EQ(r.ip, kOrigin + 0x200);
  EXPECT_FALSE(r.flag(flag::interrupt));
  EXPECT_TRUE(r.flag(flag::direction)) << "only IF and TF are cleared";
  EXPECT_EQ(m.stack_word(0), kOrigin + 2);
  EXPECT_EQ(m.stack_word(1), kSegment);
  EXPECT_EQ(m.stack_word(2), flag::interrupt | flag::direction | CF | flag::fixed_ones);

  EXPECT_EQ(m.run(10).reason, StopReason::halted);
  EXPECT_EQ(r[Reg::ax], 0x1234);
  EXPECT_EQ(r[Reg::sp], 0xFFFE);
  EXPECT_EQ(r.flags, flag::interrupt | flag::direction | CF | flag::fixed_ones);
}

TEST(Control, OwnerServesExitsOrStopsAnInterrupt) {
  struct Case {
    TrapResult answer;
    StopReason reason;
  };
  const Case cases[] = {{TrapResult::served, StopReason::halted},
                        {TrapResult::exit, StopReason::exited},
                        {TrapResult::stop, StopReason::stopped}};
  for (const Case& c : cases) {
    RecordingHandler handler;
    handler.answers[0x21] = c.answer;
    handler.on_interrupt = [](Cpu& cpu, std::uint8_t) {
      EXPECT_EQ(cpu.regs().ip, kOrigin + 2) << "CS:IP already past the INT";
      cpu.regs()[Reg::ax] = 0x4242;
    };
    Machine m({0xCD, 0x21, 0xF4}, &handler);
    const RunResult result = m.run(10);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(handler.vectors, (std::vector<std::uint8_t>{0x21}));
    EXPECT_EQ(m.regs()[Reg::ax], 0x4242);
    EXPECT_EQ(m.regs()[Reg::sp], 0xFFFE) << "nothing pushed for an interrupt served natively";
    if (c.reason != StopReason::halted) {
      EXPECT_EQ(result.vector, 0x21);
    }
  }
}

TEST(Control, InterruptWithoutAVectorEndsTheProgram) {
  RecordingHandler handler;
  Machine m({0xCD, 0x33}, &handler);
  const RunResult result = m.run(10);
  EXPECT_EQ(result.reason, StopReason::unhandled_interrupt);
  EXPECT_EQ(result.vector, 0x33);
  EXPECT_EQ(handler.vectors, (std::vector<std::uint8_t>{0x33})) << "the owner was asked first";
}

TEST(Control, BreakpointAndOverflowInterrupts) {
  struct Case {
    const char* what;
    Bytes code;
    std::uint16_t flags;
    std::vector<std::uint8_t> vectors;
  };
  const Case cases[] = {
      {"INT 3", {0xCC}, 0, {3}},
      {"INT 3 in its long form", {0xCD, 0x03}, 0, {3}},
      {"INTO with OF", {0xCE}, OF, {4}},
      {"INTO without OF", {0xCE}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHandler handler;
    handler.answers[3] = handler.answers[4] = TrapResult::served;
    Machine m(c.code, &handler);
    m.regs().set_flags_word(c.flags);
    m.run();
    EXPECT_EQ(handler.vectors, c.vectors);
    EXPECT_EQ(m.regs().ip, kOrigin + c.code.size());
  }
}

TEST(Control, SingleStepTrapAfterEachInstruction) {
  // MOV AX,0100h ; PUSH AX ; POPF (sets TF) ; NOP ; MOV SS,BX ; NOP ; NOP ; HLT
  RecordingHandler handler;
  handler.answers[1] = TrapResult::served;
  Machine m({0xB8, 0x00, 0x01, 0x50, 0x9D, 0x90, 0x8E, 0xD3, 0x90, 0x90, 0xF4}, &handler);
  m.regs()[Reg::bx] = kSegment;
  EXPECT_EQ(m.run(20).reason, StopReason::halted);
  // No trap after POPF (TF was clear as it began) nor after MOV SS; one after each other.
  EXPECT_EQ(handler.vectors, (std::vector<std::uint8_t>{1, 1, 1}));
}

// The encodings that repeat another instruction on the 8086 (60h-6Fh, C0h, C1h, C8h, C9h,
// ignored reg bits, SALC, SETMO) run as it does; the recorded cases cover them. These remain:
// what they do on an 8086 is no instruction a program means.
TEST(Control, UndefinedOpcodesStopOnTheirFirstByte) {
  const Bytes cases[] = {
      {0x0F},              // POP CS
      {0xF1},              // a second LOCK
      {0x8E, 0xC8},        // MOV CS,AX
      {0x8E, 0xE8},        // MOV CS,AX through the repeated segment numbers
      {0x8D, 0xC0},        // LEA with a register operand
      {0xC4, 0xC0},        // LES with a register operand
      {0xFE, 0xD0},        // FEh group, reg 2
      {0xFF, 0xD8},        // CALL far through a register
      {0xFF, 0xE8},        // JMP far through a register
      {0x26, 0xF3, 0x0F},  // prefixes are part of the instruction
  };
  for (const Bytes& code : cases) {
    SCOPED_TRACE(::testing::PrintToString(code));
    Machine m(code);
    const RunResult result = m.run(10);
    EXPECT_EQ(result.reason, StopReason::invalid_opcode);
    EXPECT_EQ(result.steps, 1u);
    EXPECT_EQ(m.regs().ip, kOrigin);
  }
}

TEST(Control, PrefixesBeyondTheLimitAreInvalid) {
  Bytes allowed(kMaxPrefixes, 0x26);
  allowed.push_back(0xF4);
  EXPECT_EQ(Machine(allowed).run(10).reason, StopReason::halted);
  Bytes too_many(kMaxPrefixes + 1, 0x26);
  too_many.push_back(0xF4);
  EXPECT_EQ(Machine(too_many).run(10).reason, StopReason::invalid_opcode);
}

TEST(Control, HaltStopsAfterTheInstruction) {
  Machine m({0xF4});
  const RunResult result = m.run(10);
  EXPECT_EQ(result.reason, StopReason::halted);
  EXPECT_EQ(m.regs().ip, kOrigin + 1);
}

TEST(Control, BudgetEndsAProgramThatNeverStops) {
  Machine m({0xEB, 0xFE});  // JMP $
  const RunResult result = m.run(100000);
  EXPECT_EQ(result.reason, StopReason::budget_spent);
  EXPECT_EQ(result.steps, 100000u);
  EXPECT_EQ(m.run(0).steps, 0u);
}

}  // namespace
}  // namespace cpu::testing
