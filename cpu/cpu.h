// The 8086 processor: registers, the 1 MB memory it owns, and a run loop bounded by a budget
// of steps. Code is decoded once into blocks (cpu/block.h) that run while the budget covers
// them whole and no single-step trap is pending; otherwise one instruction runs at a time.
// Either way the registers and memory between runs are those of the 8086. Interrupts, software or
// raised by the processor, go first to the owner's InterruptHandler, which serves a vector
// natively, hands it to the vector table in memory (so a program's own handlers run), or ends the
// program. Port I/O goes to the same handler.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "cpu/block.h"
#include "cpu/decoder.h"
#include "cpu/memory.h"
#include "cpu/registers.h"

namespace cpu {

class Cpu;

// What the owner did with an interrupt.
enum class TrapResult : std::uint8_t {
  served,   // the owner did its work on the registers and memory; go on after the INT
  deliver,  // take the interrupt through the vector table as the 8086 would
  exit,     // the program has ended normally (the owner keeps its exit code)
  stop,     // end the program here, for a reason of the owner's (a service it does not offer)
};

class InterruptHandler {
 public:
  virtual ~InterruptHandler() = default;
  // CS:IP already point after the instruction that raised the interrupt (after the division
  // too, for a divide error, as on the 8086). The handler works on the registers and memory;
  // it must not call run() from here.
  virtual TrapResult interrupt(Cpu& cpu, std::uint8_t vector) = 0;
  // A port nobody answers reads as all ones; writes to it are lost.
  virtual std::uint8_t read_port(Cpu& cpu, std::uint16_t port);
  virtual void write_port(Cpu& cpu, std::uint16_t port, std::uint8_t value);
};

// The operands of the last addition or subtraction that a chain of ops ran, kept so that its AF
// and OF are worked out only when something reads them (cpu/fast_ops.cpp). A byte operation
// keeps its operands sign-extended, so that bit 15 stands for bit 7.
struct PendingOperands {
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  bool subtraction = false;
};

enum class StopReason : std::uint8_t {
  budget_spent,         // the budget ran out; run() again goes on where this stopped
  halted,               // HLT: no device interrupts arrive to wake it; run() again resumes after it
  exited,               // the interrupt handler answered exit
  stopped,              // the interrupt handler answered stop
  invalid_opcode,       // CS:IP are left on the instruction's first byte
  divide_error,         // interrupt 0 was neither served nor given a vector
  unhandled_interrupt,  // another interrupt was neither served nor given a vector
};

struct RunResult {
  StopReason reason = StopReason::budget_spent;
  // One per instruction, and one more per repetition of a repeated string instruction after
  // the first.
  std::uint64_t steps = 0;
  std::uint8_t vector = 0;  // the interrupt behind exited, stopped and unhandled stops
};

class Cpu {
 public:
  explicit Cpu(InterruptHandler* handler = nullptr);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  Registers& regs() { return regs_; }
  const Registers& regs() const { return regs_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  void set_interrupt_handler(InterruptHandler* handler) { handler_ = handler; }

  // Runs until the program stops or `budget` steps are spent. A program that never ends costs
  // the host at most the budget.
  RunResult run(std::uint64_t budget);

  // For executors and for handlers serving an interrupt.
  void push(std::uint16_t value);
  std::uint16_t pop();
  // Raises an interrupt as INT n does: the handler first, then the vector table.
  void raise_interrupt(std::uint8_t vector);
  void stop(StopReason reason, std::uint8_t vector = 0);
  // A repeated string instruction asks before each repetition after its first; when the
  // budget is spent it leaves IP on itself and carries on in the next run().
  bool take_repeat_step();
  // Pays for up to `wanted` such repetitions at once and returns how many it paid for; fewer
  // when the budget runs out, and then the repetition is cut there as take_repeat_step cuts it.
  std::uint64_t take_repeat_steps(std::uint64_t wanted) {
    const std::uint64_t paid = std::min(wanted, budget_ > steps_ ? budget_ - steps_ : 0);
    steps_ += paid;
    if (paid < wanted) repeat_cut_ = true;
    return paid;
  }
  std::uint8_t read_port(std::uint16_t port);
  void write_port(std::uint16_t port, std::uint8_t value);
  // A load of SS keeps the single-step trap off until after the next instruction, so a stack
  // switch completes with SP.
  void inhibit_trap() { trap_inhibited_ = true; }
  bool stopping() const { return stopping_; }
  PendingOperands& pending_operands() { return pending_operands_; }
  const PendingOperands& pending_operands() const { return pending_operands_; }

  // For an op that leaves its block, CS:IP already where execution goes on: the first op of
  // the block that the op's link names there, the steps of the ops left behind in its own block
  // given back and the new block's paid, while the run may chain blocks and they cover it
  // whole; null when the run loop must take over. An op that leaves its block without an
  // executor has written no code (a write to code ends a chain where it happens), so no trap,
  // stop, cut or drop can be due. A near jump back to the start of its own block, as a loop
  // makes, needs no link: the block is running, so it is cached.
  const Op* chain(const Op& exit) {
    const Block& from = *exit.block;
    const Block* to = regs_.ip == from.ip ? &from : blocks_->linked(exit, regs_[Seg::cs], regs_.ip);
    if (to == nullptr) return nullptr;
    const std::uint64_t paid = steps_ - exit.steps_after + to->steps;
    if (paid > chain_end_) return nullptr;
    steps_ = paid;
    return to->ops.data();
  }

 private:
  // One instruction with its single-step trap; false when the run ends here.
  bool step();
  RunResult stopped() const { return {stop_reason_, steps_, stop_vector_}; }
  void note_cut(const Instruction& in);

  Registers regs_;
  PendingOperands pending_operands_;
  Memory memory_;
  std::unique_ptr<BlockCache> blocks_;
  InterruptHandler* handler_ = nullptr;
  std::uint64_t steps_ = 0;
  // Steps run since the block cache last forgot which pages keep rewriting themselves.
  std::uint64_t steps_since_forgetting_ = 0;
  std::uint64_t budget_ = 0;
  // Where chained blocks stop: within the budget, and soon enough that a build without tail
  // calls keeps a shallow stack. Zero while one instruction runs alone.
  std::uint64_t chain_end_ = 0;
  bool stopping_ = false;
  bool trap_inhibited_ = false;
  bool repeat_cut_ = false;
  bool cut_pending_ = false;
  Instruction cut_instruction_;
  Registers cut_registers_;
  StopReason stop_reason_ = StopReason::budget_spent;
  std::uint8_t stop_vector_ = 0;
};

}  // namespace cpu
