// The executor of each instruction family. Each takes a decoded instruction whose CS:IP the
// run loop has already moved past it, and carries it out on the processor.
#pragma once

#include "cpu/cpu.h"
#include "cpu/decoder.h"

namespace cpu::detail {

// Hands an instruction to its family's executor (an invalid one stops the processor on it).
void execute_instruction(Cpu& cpu, const Instruction& in);

void execute_transfer(Cpu& cpu, const Instruction& in);
void execute_arithmetic(Cpu& cpu, const Instruction& in);
void execute_multiply(Cpu& cpu, const Instruction& in);
void execute_decimal(Cpu& cpu, const Instruction& in);
void execute_shift(Cpu& cpu, const Instruction& in);
void execute_string(Cpu& cpu, const Instruction& in);
void execute_control(Cpu& cpu, const Instruction& in);
void execute_processor(Cpu& cpu, const Instruction& in);

}  // namespace cpu::detail
