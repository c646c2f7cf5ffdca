// Turns the bytes at CS:IP into one decoded instruction: prefixes, opcode, the ModR/M fields,
// displacement and immediates, and the family of executor that carries it out. Decoding reads
// memory and nothing else, so the executors never look at instruction bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "cpu/memory.h"
#include "cpu/registers.h"

namespace cpu {

// Which executor runs an instruction. Encodings that repeat a documented instruction on the
// 8086 run as that instruction; the few left (POP CS, MOV CS, F1h, LEA/LES/LDS and far
// jumps and calls through a register, FEh reg 2-7) are `invalid`.
enum class Family : std::uint8_t {
  invalid,
  transfer,    // MOV, PUSH/POP, XCHG, XLAT, LEA, LDS/LES, LAHF/SAHF, PUSHF/POPF, IN/OUT
  arithmetic,  // ADD..CMP, INC/DEC, NEG, NOT, TEST, CBW/CWD
  multiply,    // MUL, IMUL, DIV, IDIV
  decimal,     // DAA, DAS, AAA, AAS, AAM, AAD
  shift,       // SHL/SAL, SHR, SAR, ROL, ROR, RCL, RCR
  string,      // MOVS, CMPS, SCAS, LODS, STOS
  control,     // jumps, calls, returns, loops, INT, INTO, IRET
  processor,   // flag instructions, HLT, WAIT, ESC
};

enum class Repeat : std::uint8_t {
  none,
  while_equal,      // F3h: REP, or REPE for CMPS and SCAS
  while_not_equal,  // F2h: REPNE (REP for the other string instructions)
};

struct Instruction {
  std::uint16_t start = 0;  // offset of the first byte, prefixes included
  std::uint8_t length = 0;  // bytes from start to the next instruction
  std::uint8_t opcode = 0;
  Family family = Family::invalid;
  std::optional<Seg> segment_override;
  Repeat repeat = Repeat::none;
  bool lock = false;
  bool has_modrm = false;
  std::uint8_t mod = 0;
  std::uint8_t reg = 0;  // register operand, or the operation within a group opcode
  std::uint8_t rm = 0;
  std::uint16_t displacement = 0;  // sign-extended when encoded as one byte
  std::uint16_t immediate = 0;     // a byte immediate stays unextended; executors decide
  std::uint16_t far_segment = 0;   // segment half of a direct far pointer
};

// More prefixes than this on one instruction make it invalid; it bounds the decoding of a
// segment filled with prefix bytes.
inline constexpr int kMaxPrefixes = 14;

Instruction decode(const Memory& memory, std::uint16_t cs, std::uint16_t ip);

}  // namespace cpu
