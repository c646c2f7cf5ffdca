// The string instructions MOVS, CMPS, SCAS, LODS and STOS, byte and word, alone or under
// REP/REPE/REPNE. The source is DS:SI unless a segment prefix names another; the destination
// is always ES:DI. Each repetition counts as a step of the budget, and a repetition the budget
// cannot pay for leaves IP on the instruction, with CX, SI and DI telling where it got to.
// MOVS and STOS, which stop on nothing but CX, pay for their whole run at once.
#include <cstdint>

#include "cpu/executors.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu::detail {
namespace {

template <Width T>
void string_element(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  Memory& m = cpu.memory();
  constexpr int kStep = static_cast<int>(sizeof(T));
  const auto delta = static_cast<std::uint16_t>(r.flag(flag::direction) ? -kStep : kStep);
  const Address source{data_segment(r, in, Seg::ds), r[Reg::si]};
  const Address destination{r[Seg::es], r[Reg::di]};
  auto advance_si = [&] { r[Reg::si] = static_cast<std::uint16_t>(r[Reg::si] + delta); };
  auto advance_di = [&] { r[Reg::di] = static_cast<std::uint16_t>(r[Reg::di] + delta); };
  switch (in.opcode & 0xFE) {
    case 0xA4:  // MOVS
      write_memory<T>(m, destination, read_memory<T>(m, source));
      advance_si();
      advance_di();
      return;
    case 0xA6:  // CMPS subtracts the destination from the source
      sub_flags<T>(r, read_memory<T>(m, source), read_memory<T>(m, destination), false);
      advance_si();
      advance_di();
      return;
    case 0xAA:  // STOS
      write_memory<T>(m, destination, read_register<T>(r, 0));
      advance_di();
      return;
    case 0xAC:  // LODS
      write_register<T>(r, 0, read_memory<T>(m, source));
      advance_si();
      return;
    default:  // AEh, SCAS
      sub_flags<T>(r, read_register<T>(r, 0), read_memory<T>(m, destination), false);
      advance_di();
      return;
  }
}

// REP MOVS and REP STOS: the budget pays for the run at once, and the elements go in a tight
// loop, one at a time so that an overlapping copy repeats bytes as the 8086's does.
template <Width T>
void repeat_moves(Cpu& cpu, const Instruction& in) {
  Registers& r = cpu.regs();
  const std::uint16_t count = r[Reg::cx];
  if (count == 0) return;
  // The first repetition is paid for by the instruction's own step.
  const auto runs = static_cast<std::uint16_t>(1 + cpu.take_repeat_steps(count - 1u));
  Memory& m = cpu.memory();
  constexpr int kStep = static_cast<int>(sizeof(T));
  const auto delta = static_cast<std::uint16_t>(r.flag(flag::direction) ? -kStep : kStep);
  const std::uint16_t destination = r[Seg::es];
  std::uint16_t di = r[Reg::di];
  if ((in.opcode & 0xFE) == 0xAA) {
    const T value = read_register<T>(r, 0);
    for (std::uint16_t i = 0; i < runs; ++i, di = static_cast<std::uint16_t>(di + delta)) {
      write_memory<T>(m, {destination, di}, value);
    }
  } else {
    const std::uint16_t source = data_segment(r, in, Seg::ds);
    std::uint16_t si = r[Reg::si];
    for (std::uint16_t i = 0; i < runs; ++i) {
      write_memory<T>(m, {destination, di}, read_memory<T>(m, {source, si}));
      si = static_cast<std::uint16_t>(si + delta);
      di = static_cast<std::uint16_t>(di + delta);
    }
    r[Reg::si] = si;
  }
  r[Reg::di] = di;
  r[Reg::cx] = static_cast<std::uint16_t>(count - runs);
  // Cut by the budget: IP stays on the instruction, which goes on in the next run.
  if (runs < count) r.ip = in.start;
}

template <Width T>
void repeat_elements(Cpu& cpu, const Instruction& in) {
  const std::uint8_t kind = in.opcode & 0xFE;
  if (kind == 0xA4 || kind == 0xAA) {
    repeat_moves<T>(cpu, in);
    return;
  }
  Registers& r = cpu.regs();
  const bool compares = kind == 0xA6 || kind == 0xAE;
  const bool until_equal = in.repeat == Repeat::while_not_equal;
  // The first repetition is paid for by the instruction's own step.
  for (bool first = true; r[Reg::cx] != 0; first = false) {
    if (!first && !cpu.take_repeat_step()) {
      r.ip = in.start;
      return;
    }
    string_element<T>(cpu, in);
    --r[Reg::cx];
    if (compares && r.flag(flag::zero) == until_equal) return;
  }
}

}  // namespace

void execute_string(Cpu& cpu, const Instruction& in) {
  const bool word = (in.opcode & 1) != 0;
  if (in.repeat == Repeat::none) {
    if (word) {
      string_element<std::uint16_t>(cpu, in);
    } else {
      string_element<std::uint8_t>(cpu, in);
    }
  } else if (word) {
    repeat_elements<std::uint16_t>(cpu, in);
  } else {
    repeat_elements<std::uint8_t>(cpu, in);
  }
}

}  // namespace cpu::detail
