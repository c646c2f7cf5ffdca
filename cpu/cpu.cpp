// The run loop (decode, move IP past the instruction, hand it to its family's executor, take
// the single-step trap) and the machinery every family shares: the stack, interrupt entry
// through the owner or the vector table, ports, and stopping.
#include "cpu/cpu.h"

#include "cpu/executors.h"

namespace cpu {

std::uint8_t InterruptHandler::read_port(Cpu& /*cpu*/, std::uint16_t /*port*/) { return 0xFF; }

void InterruptHandler::write_port(Cpu& /*cpu*/, std::uint16_t /*port*/, std::uint8_t /*value*/) {}

RunResult Cpu::run(std::uint64_t budget) {
  steps_ = 0;
  budget_ = budget;
  stopping_ = false;
  while (steps_ < budget_) {
    const bool trap = regs_.flag(flag::trap) && !trap_inhibited_;
    trap_inhibited_ = false;
    // A repetition cut by the budget goes on with the instruction it was running, as the
    // processor would, even if it has overwritten its own bytes since; unless the owner
    // changed the registers in between, which the processor sees as a fresh start.
    const Instruction in = cut_pending_ && regs_ == cut_registers_
                               ? cut_instruction_
                               : decode(memory_, regs_[Seg::cs], regs_.ip);
    cut_pending_ = false;
    regs_.ip = static_cast<std::uint16_t>(in.start + in.length);
    ++steps_;
    execute(in);
    if (stopping_) return {stop_reason_, steps_, stop_vector_};
    // A repetition cut by the budget resumes in the next run as if never cut; its trap comes
    // when it completes.
    if (repeat_cut_) {
      repeat_cut_ = false;
      cut_pending_ = true;
      cut_instruction_ = in;
      cut_registers_ = regs_;
      break;
    }
    // A software interrupt is not stepped into: its handler starts with TF clear.
    const bool software_interrupt = in.opcode >= 0xCC && in.opcode <= 0xCE;
    if (trap && !software_interrupt) {
      raise_interrupt(1);
      if (stopping_) return {stop_reason_, steps_, stop_vector_};
    }
  }
  return {StopReason::budget_spent, steps_, 0};
}

void Cpu::execute(const Instruction& in) {
  switch (in.family) {
    case Family::transfer:
      detail::execute_transfer(*this, in);
      break;
    case Family::arithmetic:
      detail::execute_arithmetic(*this, in);
      break;
    case Family::multiply:
      detail::execute_multiply(*this, in);
      break;
    case Family::decimal:
      detail::execute_decimal(*this, in);
      break;
    case Family::shift:
      detail::execute_shift(*this, in);
      break;
    case Family::string:
      detail::execute_string(*this, in);
      break;
    case Family::control:
      detail::execute_control(*this, in);
      break;
    case Family::processor:
      detail::execute_processor(*this, in);
      break;
    case Family::invalid:
      regs_.ip = in.start;
      stop(StopReason::invalid_opcode);
      break;
  }
}

void Cpu::push(std::uint16_t value) {
  std::uint16_t& sp = regs_[Reg::sp];
  sp = static_cast<std::uint16_t>(sp - 2);
  memory_.write16(regs_[Seg::ss], sp, value);
}

std::uint16_t Cpu::pop() {
  std::uint16_t& sp = regs_[Reg::sp];
  const std::uint16_t value = memory_.read16(regs_[Seg::ss], sp);
  sp = static_cast<std::uint16_t>(sp + 2);
  return value;
}

void Cpu::raise_interrupt(std::uint8_t vector) {
  if (handler_ != nullptr) {
    switch (handler_->interrupt(*this, vector)) {
      case TrapResult::served:
        return;
      case TrapResult::exit:
        stop(StopReason::exited, vector);
        return;
      case TrapResult::stop:
        stop(StopReason::stopped, vector);
        return;
      case TrapResult::deliver:
        break;
    }
  }
  const std::uint16_t entry = static_cast<std::uint16_t>(vector * 4);
  const std::uint16_t offset = memory_.read16(0, entry);
  const std::uint16_t segment = memory_.read16(0, static_cast<std::uint16_t>(entry + 2));
  // An empty vector would send the processor into the vector table itself; nothing useful
  // can follow, so the program ends with the reason instead.
  if (offset == 0 && segment == 0) {
    stop(vector == 0 ? StopReason::divide_error : StopReason::unhandled_interrupt, vector);
    return;
  }
  push(regs_.flags);
  regs_.set_flag(flag::interrupt | flag::trap, false);
  push(regs_[Seg::cs]);
  push(regs_.ip);
  regs_[Seg::cs] = segment;
  regs_.ip = offset;
}

void Cpu::stop(StopReason reason, std::uint8_t vector) {
  stopping_ = true;
  stop_reason_ = reason;
  stop_vector_ = vector;
}

bool Cpu::take_repeat_step() {
  if (steps_ >= budget_) {
    repeat_cut_ = true;
    return false;
  }
  ++steps_;
  return true;
}

std::uint8_t Cpu::read_port(std::uint16_t port) {
  return handler_ != nullptr ? handler_->read_port(*this, port) : std::uint8_t{0xFF};
}

void Cpu::write_port(std::uint16_t port, std::uint8_t value) {
  if (handler_ != nullptr) handler_->write_port(*this, port, value);
}

}  // namespace cpu
