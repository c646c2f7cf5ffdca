// The run loop (decode, move IP past the instruction, hand it to its family's executor, take
// the single-step trap) and the machinery every family shares: the stack, interrupt entry
// through the owner or the vector table, ports, and stopping.
#include "cpu/cpu.h"

#include <algorithm>
#include <array>

#include "cpu/executors.h"

namespace cpu {

std::uint8_t InterruptHandler::read_port(Cpu& /*cpu*/, std::uint16_t /*port*/) { return 0xFF; }

void InterruptHandler::write_port(Cpu& /*cpu*/, std::uint16_t /*port*/, std::uint8_t /*value*/) {}

namespace {

// Steps that blocks run chained to each other before the run loop looks again.
constexpr std::uint64_t kChainSteps = 4096;
// How long a page that kept rewriting itself runs uncached before its blocks are tried again:
// long enough that the rebuilding it caused costs little beside it.
constexpr std::uint64_t kStepsBeforeForgettingRewrites = 1 << 20;

}  // namespace

Cpu::Cpu(InterruptHandler* handler) : blocks_(std::make_unique<BlockCache>()), handler_(handler) {}

Cpu::~Cpu() = default;

RunResult Cpu::run(std::uint64_t budget) {
  steps_since_forgetting_ += steps_;  // the run before
  if (steps_since_forgetting_ >= kStepsBeforeForgettingRewrites) {
    blocks_->forget_rewrites();
    steps_since_forgetting_ = 0;
  }
  steps_ = 0;
  budget_ = budget;
  stopping_ = false;
  while (steps_ < budget_) {
    // Nothing runs in a block here, so blocks dropped last time can go, and so can the ones
    // whose bytes were written since.
    blocks_->release_dropped();
    if (memory_.code_written()) blocks_->drop_written(memory_);
    if (!regs_.flag(flag::trap) && !trap_inhibited_ && !cut_pending_) {
      Block* block = blocks_->find(memory_, regs_[Seg::cs], regs_.ip);
      bool back_to_top = false;
      // Blocks one after the other while the budget covers each whole.
      while (block != nullptr && block->steps <= budget_ - steps_) {
        chain_end_ = steps_ + std::min(budget_ - steps_, kChainSteps);
        // Paid in advance, so that a repeated string instruction ending the block sees the
        // budget as it is.
        steps_ += block->steps;
        const Op& first = block->ops.front();
        const Op* op = first.run(*this, first, regs_.flags);
        steps_ -= op->steps_after;
        if (op->general) {
          if (stopping_) return stopped();
          if (repeat_cut_) {
            note_cut(op->in);
            return {StopReason::budget_spent, steps_, 0};
          }
          // A trap may be due now: the top of the loop sees to it.
          back_to_top = true;
          break;
        }
        if (memory_.code_written()) {
          back_to_top = true;
          break;
        }
        block = blocks_->next(*op, memory_, regs_[Seg::cs], regs_.ip);
      }
      if (back_to_top || steps_ >= budget_) continue;
    }
    // A block the budget does not cover, an uncached instruction, or a trap: one at a time.
    if (!step()) {
      if (stopping_) return stopped();
      break;
    }
  }
  return {StopReason::budget_spent, steps_, 0};
}

bool Cpu::step() {
  const bool trap = regs_.flag(flag::trap) && !trap_inhibited_;
  trap_inhibited_ = false;
  // A repetition cut by the budget goes on with the instruction it was running, as the
  // processor would, even if it has overwritten its own bytes since; unless the owner changed
  // the registers in between, which the processor sees as a fresh start.
  const bool resume = cut_pending_ && regs_ == cut_registers_;
  cut_pending_ = false;
  const Block* block = resume ? nullptr : blocks_->find(memory_, regs_[Seg::cs], regs_.ip);
  ++steps_;
  std::uint8_t opcode = 0;
  Instruction uncached;
  if (block != nullptr) {
    // The first op alone, with every flag: a copy followed by the end of the chain.
    std::array<Op, 2> alone{block->ops.front(), Op{}};
    alone[0].run = alone[0].exact;
    alone[0].steps_after = 0;
    alone[1].run = end_of_chain;
    opcode = alone[0].in.opcode;
    regs_.ip = alone[0].next_ip;
    chain_end_ = 0;
    alone[0].run(*this, alone[0], regs_.flags);
  } else {
    uncached = resume ? cut_instruction_ : decode(memory_, regs_[Seg::cs], regs_.ip);
    opcode = uncached.opcode;
    regs_.ip = static_cast<std::uint16_t>(uncached.start + uncached.length);
    detail::execute_instruction(*this, uncached);
  }
  if (stopping_) return false;
  // A repetition cut by the budget resumes in the next run as if never cut; its trap comes
  // when it completes.
  if (repeat_cut_) {
    note_cut(block != nullptr ? block->ops.front().in : uncached);
    return false;
  }
  // A software interrupt is not stepped into: its handler starts with TF clear.
  const bool software_interrupt = opcode >= 0xCC && opcode <= 0xCE;
  if (trap && !software_interrupt) {
    raise_interrupt(1);
    if (stopping_) return false;
  }
  return true;
}

void Cpu::note_cut(const Instruction& in) {
  repeat_cut_ = false;
  cut_pending_ = true;
  cut_instruction_ = in;
  cut_registers_ = regs_;
}

namespace detail {

void execute_instruction(Cpu& cpu, const Instruction& in) {
  switch (in.family) {
    case Family::transfer:
      execute_transfer(cpu, in);
      break;
    case Family::arithmetic:
      execute_arithmetic(cpu, in);
      break;
    case Family::multiply:
      execute_multiply(cpu, in);
      break;
    case Family::decimal:
      execute_decimal(cpu, in);
      break;
    case Family::shift:
      execute_shift(cpu, in);
      break;
    case Family::string:
      execute_string(cpu, in);
      break;
    case Family::control:
      execute_control(cpu, in);
      break;
    case Family::processor:
      execute_processor(cpu, in);
      break;
    case Family::invalid:
      cpu.regs().ip = in.start;
      cpu.stop(StopReason::invalid_opcode);
      break;
  }
}

}  // namespace detail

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
