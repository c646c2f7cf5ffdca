// The string instructions alone and repeated: what they move, compare and scan, where SI, DI
// and CX end, which way DF takes them, where REPE and REPNE stop, the segment prefix applying
// to the source only, and a repetition cut by the budget carrying on unchanged in the next run,
// even over its own bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "cpu/tests/machine.h"

namespace cpu::testing {
namespace {

// Source and destination sit in different segments, so a string operation that takes DS for ES, or
// the reverse, reads or writes elsewhere and the expected text does not appear.
constexpr std::uint16_t kSourceSegment = 0x0800;
constexpr std::uint16_t kDestinationSegment = 0x0900;
constexpr std::uint16_t kSource = 0x0100;
constexpr std::uint16_t kDestination = 0x0200;

// A Machine with DS at the source segment and ES at the destination segment, its source text at
// DS:0100h and its destination text at ES:0200h. An empty string writes no bytes.
class StringMachine : public Machine {
 public:
  StringMachine(const Bytes& code, const std::string& source, const std::string& destination)
      : Machine(code) {
    regs()[Seg::ds] = kSourceSegment;
    regs()[Seg::es] = kDestinationSegment;
    put(kSourceSegment, kSource, source);
    put(kDestinationSegment, kDestination, destination);
  }
  void put(std::uint16_t segment, std::uint16_t offset, const std::string& s) {
    memory().write_block(Memory::linear(segment, offset), Bytes(s.begin(), s.end()));
  }
  std::string get(std::uint16_t segment, std::uint16_t offset, std::size_t size) {
    const Bytes b = memory().read_block(Memory::linear(segment, offset), size);
    return {b.begin(), b.end()};
  }
  // Eight bytes, the length of kText and kDots, so every destination text in the tables is
  // compared whole.
  std::string destination() { return get(kDestinationSegment, kDestination, 8); }
};

// AX, CX, SI and DI before or after.
struct Indexes {
  std::uint16_t ax, cx, si, di;
};

// Each case runs with kText as its source. zero, when set, is the expected ZF; left empty, ZF is
// not checked, as for the moves, stores and loads.
struct StringCase {
  const char* what;
  Bytes code;
  std::uint16_t flags_in;
  Indexes in;
  std::string destination;
  Indexes out;
  std::string destination_out;
  std::optional<bool> zero = std::nullopt;
};

const std::string kText = "ABCDEFGH";
const std::string kDots = "........";
constexpr std::uint16_t DF = flag::direction;
constexpr std::uint16_t ZF = flag::zero;

// clang-format off
const StringCase kStringCases[] = {
    {"REP MOVSB", {0xF3, 0xA4}, 0,
     {0, 5, 0x100, 0x200}, kDots, {0, 0, 0x105, 0x205}, "ABCDE..."},
    {"MOVSB once", {0xA4}, 0,
     {0, 5, 0x100, 0x200}, kDots, {0, 5, 0x101, 0x201}, "A......."},
    {"REPNE repeats MOVSB too", {0xF2, 0xA4}, 0,
     {0, 3, 0x100, 0x200}, kDots, {0, 0, 0x103, 0x203}, "ABC....."},
    {"REP MOVSW backward", {0xF3, 0xA5}, DF,
     {0, 2, 0x106, 0x206}, kDots, {0, 0, 0x102, 0x202}, "....EFGH"},
    {"REP STOSW", {0xF3, 0xAB}, 0,
     {0x2A2B, 3, 0, 0x200}, kDots, {0x2A2B, 0, 0, 0x206}, "+*+*+*.."},
    {"STOSB backward", {0xAA}, DF,
     {0x0021, 9, 0, 0x207}, kDots, {0x0021, 9, 0, 0x206}, ".......!"},
    {"LODSB", {0xAC}, 0,
     {0x1200, 0, 0x102, 0}, kDots, {0x1243, 0, 0x103, 0}, kDots},
    {"LODSW backward", {0xAD}, DF,
     {0, 0, 0x104, 0}, kDots, {0x4645, 0, 0x102, 0}, kDots},
    {"REP LODSB keeps the last", {0xF3, 0xAC}, 0,
     {0, 3, 0x100, 0}, kDots, {0x0043, 0, 0x103, 0}, kDots},
    {"REPE CMPSB stops at a difference", {0xF3, 0xA6}, 0,
     {0, 8, 0x100, 0x200}, "ABCxEFGH", {0, 4, 0x104, 0x204}, "ABCxEFGH", false},
    {"REPE CMPSB runs out equal", {0xF3, 0xA6}, 0,
     {0, 3, 0x100, 0x200}, kText, {0, 0, 0x103, 0x203}, kText, true},
    {"REPNE CMPSB stops at a match", {0xF2, 0xA6}, 0,
     {0, 8, 0x100, 0x200}, "xxCxxxxx", {0, 5, 0x103, 0x203}, "xxCxxxxx", true},
    {"CMPSW once", {0xA7}, 0,
     {0, 0, 0x100, 0x200}, kText, {0, 0, 0x102, 0x202}, kText, true},
    {"REPNE SCASB finds a byte", {0xF2, 0xAE}, 0,
     {'E', 8, 0, 0x200}, kText, {'E', 3, 0, 0x205}, kText, true},
    {"REPNE SCASB runs out", {0xF2, 0xAE}, 0,
     {'Z', 8, 0, 0x200}, kText, {'Z', 0, 0, 0x208}, kText, false},
    {"REPE SCASW stops at a difference", {0xF3, 0xAF}, 0,
     {0x4241, 8, 0, 0x200}, "ABABABCD", {0x4241, 4, 0, 0x208}, "ABABABCD", false},
    {"SCASB backward", {0xAE}, DF,
     {'H', 0, 0, 0x207}, kText, {'H', 0, 0, 0x206}, kText, true},
    {"REP MOVSB with CX zero", {0xF3, 0xA4}, 0,
     {0, 0, 0x100, 0x200}, kDots, {0, 0, 0x100, 0x200}, kDots},
    {"REPE CMPSB with CX zero keeps ZF", {0xF3, 0xA6}, ZF,
     {0, 0, 0x100, 0x200}, "x.......", {0, 0, 0x100, 0x200}, "x.......", true},
};
// clang-format on

TEST(Strings, MovesComparesAndScans) {
  // A HLT after the instruction ends the run, so each case must stop halted well within the budget
  // of 100 steps.
  for (const StringCase& c : kStringCases) {
    SCOPED_TRACE(c.what);
    Bytes code = c.code;
    code.push_back(0xF4);  // HLT
    StringMachine m(code, kText, c.destination);
    Registers& r = m.regs();
    r.set_flags_word(c.flags_in);
    r[Reg::ax] = c.in.ax;
    r[Reg::cx] = c.in.cx;
    r[Reg::si] = c.in.si;
    r[Reg::di] = c.in.di;
    const RunResult result = m.run(100);
    EXPECT_EQ(result.reason, StopReason::halted);
    // Repetitions are counted as the drop in CX, at least one for an unrepeated instruction or for
    // CX zero, plus one step for the HLT. REPE CMPSB stopping at the difference at offset 3 drops
    // CX from 8 to 4, so it runs five steps.
    EXPECT_EQ(result.steps, 1u + std::max(1, c.in.cx - c.out.cx)) << "a step per repetition";
    EXPECT_EQ(m.destination(), c.destination_out);
    EXPECT_EQ(r[Reg::ax], c.out.ax);
    // REPNE SCASB for 'E' compares offsets 0 to 4 of the text, so CX ends at 3 and DI at 205h, one
    // past the match.
    EXPECT_EQ(r[Reg::cx], c.out.cx);
    EXPECT_EQ(r[Reg::si], c.out.si);
    EXPECT_EQ(r[Reg::di], c.out.di);
    if (c.zero) {
      EXPECT_EQ(r.flag(flag::zero), *c.zero);
    }
  }
}

// The test writes nothing at DS:0010h, while ES, CS and SS each hold their own text at offset
// 0010h, so the bytes that arrive show which segment the source came from.
TEST(Strings, SegmentPrefixChangesTheSourceOnly) {
  struct Case {
    const char* what;
    Bytes code;
    std::string destination_out;
    std::uint16_t al_out;
  };
  const Case cases[] = {
      {"ES: MOVSB reads ES:SI", {0x26, 0xA4, 0xF4}, "e.......", 0},
      {"CS: LODSB reads CS:SI", {0x2E, 0xAC, 0xF4}, kDots, 'c'},
      {"SS: REP MOVSB reads SS:SI", {0x36, 0xF3, 0xA4, 0xF4}, "ss......", 0},
      {"CS: STOSB still writes ES:DI", {0x2E, 0xAA, 0xF4}, "!.......", '!'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringMachine m(c.code, "d", kDots);
    Registers& r = m.regs();
    r[Seg::ss] = 0x0A00;
    m.put(kDestinationSegment, 0x0010, "e");
    m.put(kSegment, 0x0010, "c");
    m.put(0x0A00, 0x0010, "ss");
    m.put(kSegment, kDestination, "?");
    r[Reg::si] = 0x0010;
    r[Reg::di] = kDestination;
    // A CX of 2 matters only to the REP case, which copies both bytes of the SS text.
    r[Reg::cx] = 2;
    r[Reg::ax] = '!';
    EXPECT_EQ(m.run(10).reason, StopReason::halted);
    EXPECT_EQ(m.destination(), c.destination_out);
    // An al_out of 0 means AL must keep the '!' loaded before the run.
    EXPECT_EQ(r[Reg8::al], c.al_out == 0 ? '!' : c.al_out);
  }
}

// SI and DI step from FFFFh to 0000h in the same segment instead of carrying into the next 64K
// bytes; two repetitions leave both at 1.
TEST(Strings, IndexRegistersWrapWithinTheSegment) {
  StringMachine m({0xF3, 0xA4}, "", "");
  m.put(kSourceSegment, 0xFFFF, "a");
  m.put(kSourceSegment, 0x0000, "b");
  Registers& r = m.regs();
  r[Reg::si] = 0xFFFF;
  r[Reg::di] = 0xFFFF;
  r[Reg::cx] = 2;
  m.run(2);
  EXPECT_EQ(m.get(kDestinationSegment, 0xFFFF, 1), "a");
  EXPECT_EQ(m.get(kDestinationSegment, 0x0000, 1), "b");
  EXPECT_EQ(r[Reg::si], 1);
  EXPECT_EQ(r[Reg::di], 1);
}

TEST(Strings, BudgetCutsARepetitionThatTheNextRunFinishes) {
  // ES: REP MOVSB, with the source in ES so that a restart losing the prefix would copy dots.
  StringMachine m({0x26, 0xF3, 0xA4}, kDots, kDots);
  m.put(kDestinationSegment, 0x0000, kText);
  Registers& r = m.regs();
  r[Reg::si] = 0x0000;
  r[Reg::di] = kDestination;
  r[Reg::cx] = 8;

  // Three repetitions spend the budget of three steps; IP stays on the ES prefix so that the next
  // run restarts the whole instruction, prefix included, with CX at 5.
  const RunResult first = m.run(3);
  EXPECT_EQ(first.reason, StopReason::budget_spent);
  EXPECT_EQ(first.steps, 3u);
  EXPECT_EQ(m.destination(), "ABC.....");
  EXPECT_EQ(r[Reg::cx], 5);
  EXPECT_EQ(r.ip, kOrigin) << "left on the first prefix";

  // Five more steps finish the copy exactly, and IP then passes all three bytes.
  const RunResult second = m.run(5);
  EXPECT_EQ(second.steps, 5u);
  EXPECT_EQ(m.destination(), kText);
  EXPECT_EQ(r[Reg::cx], 0);
  EXPECT_EQ(r.ip, kOrigin + 3);
}

// The prefixes sit at CS:FFFEh and FFFFh and the opcode at CS:0000h, so IP wraps to 0001h when the
// copy ends, and a cut leaves IP back at FFFEh.
TEST(Strings, ACutRepetitionWhoseBytesWrapPastTheSegmentGoesOn) {
  // ES: REP MOVSB from FFFEh to 0000h, which runs uncached; the source in ES as above.
  StringMachine m({0x90}, kDots, kDots);
  m.put(kSegment, 0xFFFE, "\x26\xF3");
  m.put(kSegment, 0x0000, "\xA4");
  m.put(kDestinationSegment, 0x0000, kText);
  Registers& r = m.regs();
  r.ip = 0xFFFE;
  r[Reg::si] = 0x0000;
  r[Reg::di] = kDestination;
  r[Reg::cx] = 8;
  EXPECT_EQ(m.run(3).reason, StopReason::budget_spent);
  EXPECT_EQ(r[Reg::cx], 5);
  EXPECT_EQ(r.ip, 0xFFFE);
  EXPECT_EQ(m.run(5).steps, 5u);
  EXPECT_EQ(m.destination(), kText);
  EXPECT_EQ(r[Reg::cx], 0);
  EXPECT_EQ(r.ip, 0x0001);
}

TEST(Strings, ACutRepetitionThatOverwroteItselfGoesOnAsInOneRun) {
  // REP STOSB from AX=0 over its own bytes and the HLT after them, then on into the NOPs.
  const Bytes code{0xF3, 0xAA, 0xF4, 0x90, 0x90, 0x90, 0x90, 0x90};
  // Both machines start from the same DI and CX; the stores begin at the code's own first byte.
  auto start = [&code](Machine& m) {
    m.regs()[Reg::di] = kOrigin;
    m.regs()[Reg::cx] = 4;
  };
  Machine whole(code);
  start(whole);
  const RunResult one = whole.run(8);
  Machine cut(code);
  start(cut);
  // The cut run stops after two repetitions, which have already zeroed the REP and STOSB bytes;
  // the next run must still resume the repeated store rather than decode those zeros, and end with
  // the same registers as the uncut run.
  EXPECT_EQ(cut.run(2).reason, StopReason::budget_spent);
  const RunResult rest = cut.run(6);
  EXPECT_EQ(one.reason, StopReason::budget_spent);
  EXPECT_EQ(rest.reason, one.reason);
  // Compared as a whole, so any register the resumed run left different fails here.
  EXPECT_EQ(cut.regs(), whole.regs());
  EXPECT_EQ(whole.regs().ip, kOrigin + 7) << "four repetitions, an ADD over the HLT, three NOPs";
}

}  // namespace
}  // namespace cpu::testing
