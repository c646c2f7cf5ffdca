// The decoder on its own: instruction lengths for every kind of operand that follows an
// opcode, the ModR/M fields and displacements, prefixes, the family each opcode goes to, and
// instruction bytes that run past offset FFFFh wrapping to the start of the code segment.
#include "cpu/decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace cpu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One decoder expectation: the bytes placed at 2000:0100, the total length with prefixes and
// operands included, and the family the opcode is sent to.
struct DecodeCase {
  const char* what;
  Bytes bytes;
  std::uint8_t length;
  Family family;
  // Zero when the form has none, so the checks also prove nothing stray is recorded. A one-byte
  // displacement is sign-extended: FEh in MOV AX,[BP-2] gives FFFEh, while [BP] with mod 1 and a
  // zero byte gives 0.
  std::uint16_t displacement = 0;
  // Kept as read, not sign-extended: ADD AX,-1 through 83h gives 00FFh and JZ with FEh gives
  // 00FEh. It also carries the A1h short form's address, a far call's offset, RET's count and the
  // AAM base.
  std::uint16_t immediate = 0;
};

const DecodeCase kDecodeCases[] = {
    {"NOP", {0x90}, 1, Family::transfer},
    {"MOV AX,[BP-2]", {0x8B, 0x46, 0xFE}, 3, Family::transfer, 0xFFFE},
    {"MOV BX,[1234h]", {0x8B, 0x1E, 0x34, 0x12}, 4, Family::transfer, 0x1234},
    {"MOV AX,[BP]", {0x8B, 0x46, 0x00}, 3, Family::transfer, 0},
    {"MOV AX,[BX+SI+1234h]", {0x8B, 0x80, 0x34, 0x12}, 4, Family::transfer, 0x1234},
    {"MOV AX,BX", {0x8B, 0xC3}, 2, Family::transfer},
    {"ADD [SI+1234h],5678h",
     {0x81, 0x84, 0x34, 0x12, 0x78, 0x56},
     6,
     Family::arithmetic,
     0x1234,
     0x5678},
    {"ADD AX,-1 as a byte", {0x83, 0xC0, 0xFF}, 3, Family::arithmetic, 0, 0x00FF},
    {"MOV byte [BX+7],9", {0xC6, 0x47, 0x07, 0x09}, 4, Family::transfer, 7, 9},
    {"TEST AL,12h", {0xF6, 0xC0, 0x12}, 3, Family::arithmetic, 0, 0x12},
    {"NOT AL has no immediate", {0xF6, 0xD0}, 2, Family::arithmetic},
    {"TEST word [1234h],5678h",
     {0xF7, 0x06, 0x34, 0x12, 0x78, 0x56},
     6,
     Family::arithmetic,
     0x1234,
     0x5678},
    {"MUL BX", {0xF7, 0xE3}, 2, Family::multiply},
    {"IDIV byte [BX]", {0xF6, 0x3F}, 2, Family::multiply},
    {"CALL far 1234h:5678h", {0x9A, 0x78, 0x56, 0x34, 0x12}, 5, Family::control, 0, 0x5678},
    {"RET 4", {0xC2, 0x04, 0x00}, 3, Family::control, 0, 4},
    {"MOV AX,[1234h] short form", {0xA1, 0x34, 0x12}, 3, Family::transfer, 0, 0x1234},
    {"ESC with a memory operand", {0xD8, 0x06, 0x34, 0x12}, 4, Family::processor, 0x1234},
    {"ESC with a register", {0xDF, 0xC0}, 2, Family::processor},
    {"INT 21h", {0xCD, 0x21}, 2, Family::control, 0, 0x21},
    {"CALL [1234h]", {0xFF, 0x16, 0x34, 0x12}, 4, Family::control, 0x1234},
    {"PUSH [1234h]", {0xFF, 0x36, 0x34, 0x12}, 4, Family::transfer, 0x1234},
    {"INC word [BX]", {0xFF, 0x07}, 2, Family::arithmetic},
    {"JMP near", {0xE9, 0x00, 0x80}, 3, Family::control, 0, 0x8000},
    {"JZ short", {0x74, 0xFE}, 2, Family::control, 0, 0xFE},
    {"AAM", {0xD4, 0x0A}, 2, Family::decimal, 0, 0x0A},
    {"SHL word [BX+SI+2],CL", {0xD3, 0x60, 0x02}, 3, Family::shift, 2},
    {"MOVSW", {0xA5}, 1, Family::string},
    {"IN AL,60h", {0xE4, 0x60}, 2, Family::transfer, 0, 0x60},
    {"CLD", {0xFC}, 1, Family::processor},
    {"LDS SI,[BX]", {0xC5, 0x37}, 2, Family::transfer},
    {"three prefixes", {0xF0, 0x26, 0xF3, 0xA5}, 4, Family::string},
};

// Writes each byte at 2000:ip through the segment:offset form, with the offset cast to 16 bits so
// code placed at FFFFh continues at offset 0 of the same segment, then decodes from there.
Instruction decode_at(const Bytes& bytes, std::uint16_t ip = 0x0100) {
  Memory m;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    m.write8(0x2000, static_cast<std::uint16_t>(ip + i), bytes[i]);
  }
  return decode(m, 0x2000, ip);
}

TEST(Decoder, LengthsFamiliesAndOperands) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.what);
    const Instruction in = decode_at(c.bytes);
    // start is the offset of the first byte, prefixes included, which is why the three-prefix case
    // still reports 0100h with a length of 4.
    EXPECT_EQ(in.start, 0x0100);
    EXPECT_EQ(in.length, c.length);
    EXPECT_EQ(in.family, c.family);
    EXPECT_EQ(in.displacement, c.displacement);
    EXPECT_EQ(in.immediate, c.immediate);
  }
}

TEST(Decoder, ModRmFieldsAndFarPointer) {
  // 5Fh is 01 011 111 in binary: mod 1 (one displacement byte), reg 3 (BX) and r/m 7 ([BX]).
  const Instruction mov = decode_at({0x89, 0x5F, 0x04});  // MOV [BX+4],BX
  EXPECT_TRUE(mov.has_modrm);
  EXPECT_EQ(mov.mod, 1);
  EXPECT_EQ(mov.reg, 3);
  EXPECT_EQ(mov.rm, 7);
  // The far pointer's offset word 5678h comes first and lands in immediate; the segment word 1234h
  // after it goes to far_segment.
  const Instruction call = decode_at({0x9A, 0x78, 0x56, 0x34, 0x12});
  EXPECT_FALSE(call.has_modrm);
  EXPECT_EQ(call.far_segment, 0x1234);
}

TEST(Decoder, PrefixesAreRecordedAndTheLastOfAKindWins) {
  // Two segment overrides (2Eh, then 36h) and two repeats (F2h, then F3h): SS and the F3h repeat,
  // while_equal, are the ones kept.
  const Instruction in = decode_at({0xF0, 0x2E, 0xF2, 0x36, 0xF3, 0xA6});
  EXPECT_EQ(in.opcode, 0xA6);
  EXPECT_TRUE(in.lock);
  EXPECT_EQ(in.segment_override, std::optional<Seg>(Seg::ss));
  EXPECT_EQ(in.repeat, Repeat::while_equal);
  const Instruction plain = decode_at({0xA6});
  EXPECT_FALSE(plain.lock);
  EXPECT_EQ(plain.segment_override, std::nullopt);
  EXPECT_EQ(plain.repeat, Repeat::none);
}

TEST(Decoder, InstructionBytesWrapAtTheSegmentEnd) {
  // B8h sits at FFFFh and its immediate bytes at offsets 0 and 1 of the same segment; the length
  // still counts all three.
  const Instruction in = decode_at({0xB8, 0x34, 0x12}, 0xFFFF);  // MOV AX,1234h
  EXPECT_EQ(in.start, 0xFFFF);
  EXPECT_EQ(in.length, 3);
  EXPECT_EQ(in.immediate, 0x1234);
}

}  // namespace
}  // namespace cpu
