// The screen file's display loop, carried out natively. The loop takes eight instructions and
// one DOS call per byte of its text; once the call is seen to come from that loop, the rest of
// the text is written in one piece and the loop is left just before it reads the end mark, so
// the instructions that follow (reading the mark, the test, INT 20h) run as ever and leave every
// register as the whole loop would have. Only the count of steps differs.
#include <array>
#include <cstring>
#include <vector>

#include "com/com_session.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Seg;

// From LODSB to the jump back, with INT 21h ending 13 bytes in.
constexpr std::array<std::uint8_t, 15> kLoop{
    0xAC,        // LODSB
    0x8A, 0xD0,  // MOV DL,AL
    0xF6, 0xD0,  // NOT AL
    0x34, 0xE5,  // XOR AL,0E5h: zero exactly for the end mark 1Ah
    0x74, 0x07,  // JZ past the loop
    0xB4, 0x02,  // MOV AH,02h
    0xCD, 0x21,  // INT 21h
    0xEB, 0xF1,  // JMP to the LODSB
};
constexpr std::uint16_t kCallEnd = 13;
constexpr std::uint8_t kEndMark = 0x1A;

bool in_display_loop(const cpu::Cpu& cpu) {
  const std::uint16_t cs = cpu.regs()[Seg::cs];
  const auto start = static_cast<std::uint16_t>(cpu.regs().ip - kCallEnd);
  for (std::uint16_t i = 0; i < kLoop.size(); ++i) {
    if (cpu.memory().read8(cs, static_cast<std::uint16_t>(start + i)) != kLoop[i]) return false;
  }
  return true;
}

}  // namespace

void finish_display_loop(cpu::Cpu& cpu, ComOutput& output,
                         std::optional<EndlessDisplayLoop>& endless) {
  cpu::Registers& r = cpu.regs();
  // Backwards reading or single steps would make the loop a different one.
  if (r.flag(cpu::flag::direction) || r.flag(cpu::flag::trap)) return;
  const std::uint16_t ds = r[Seg::ds];
  const EndlessDisplayLoop here{r[Seg::cs], r.ip, ds};
  if (endless == here) return;
  if (!in_display_loop(cpu)) return;
  const std::uint16_t si = r[Reg::si];
  const cpu::Memory& memory = cpu.memory();
  // SI wraps within the segment as LODSB moves it; a segment without an end mark is left to
  // the instructions, which run on as under DOS, and searched only once.
  std::vector<std::uint8_t> text = memory.read_block(cpu::Memory::linear(ds, si), 0x10000u - si);
  const std::vector<std::uint8_t> wrapped = memory.read_block(cpu::Memory::linear(ds, 0), si);
  text.insert(text.end(), wrapped.begin(), wrapped.end());
  const void* mark = std::memchr(text.data(), kEndMark, text.size());
  if (mark == nullptr) {
    endless = here;
    return;
  }
  const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - text.data());
  text.resize(length);
  output.put(text);
  r[Reg::si] = static_cast<std::uint16_t>(si + length);
}

}  // namespace com
