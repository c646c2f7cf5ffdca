// Decoded code, kept so that each instruction is decoded once. A block is the run of
// instructions from one CS:IP up to and including the first that always leaves the straight line
// or may change what the run loop must look at (an unconditional jump, call, return, interrupt,
// repeated string, a load of SS or FLAGS, HLT, port I/O), at most kMaxBlockSteps of them. A
// conditional jump or a loop does not end its block: when it is taken the block is left there,
// and when not the block goes on, so a loop body with a test inside runs as one block. Each op
// carries the handler that carries it out; the cache finds a block by the linear address and IP
// of its first instruction.
//
// Inside a block, an op whose arithmetic flags the ops after it overwrite before anything reads
// them runs a lean handler that leaves the flags alone; what anyone outside can see (the flags
// at the end of a block, at an interrupt, at a fault) is always exact, because every op that
// may leave the block early counts as reading all the flags.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "cpu/decoder.h"
#include "cpu/memory.h"

namespace cpu {

class Cpu;
struct Op;
struct Block;

// Where an op that leaves its block went last time, so the next time costs no look-up. A link
// is good while no block has been dropped since it was made.
struct Link {
  Block* block = nullptr;
  std::uint64_t generation = 0;
  std::uint32_t cs_ip = 0;  // CS in the high half
};

// Carries out one op and, unless the block ends with it, goes on to the next op in the array
// (a tail call, so a block runs as a chain of jumps); an op that leaves its block goes on the
// same way into the block its link names, while the run may still chain (Cpu::chain). Returns
// the op that ended the chain, which has left CS:IP where execution continues. FLAGS travel along
// the chain in `flags`, so that one op's flags reach the next through a machine register and
// not through memory; the op that ends the chain, and every op that hands the processor to an
// executor, puts them back into the registers. Along the chain some flags may be pending (worked
// out from the last result, and from the operands the processor keeps, when read), so a handler
// reads them only through the helpers in cpu/fast_ops.cpp.
using OpHandler = const Op* (*)(Cpu&, const Op&, std::uint32_t flags);

struct Op {
  OpHandler run = nullptr;    // what the block runs: lean where the flags are dead
  OpHandler exact = nullptr;  // every flag, for an op run alone
  OpHandler lean = nullptr;   // skips the arithmetic flags; null when there is no such form
  std::uint16_t next_ip = 0;  // IP after the instruction
  std::uint16_t flags_read = 0;
  std::uint16_t flags_written = 0;
  std::uint8_t target = 0;  // register written (for the fast forms)
  std::uint8_t source = 0;  // register read
  std::uint16_t value = 0;  // immediate, sign-extended where the instruction extends it
  // Instructions of the block after this one: the steps paid in advance and not run when the
  // chain ends here.
  std::uint8_t steps_after = 0;
  bool ends_block = false;
  // Runs through its family's executor, which may stop the processor, cut a repetition, set
  // TF, hold a trap back or call the owner: after it, the run loop looks at all of that.
  bool general = false;
  Instruction in;
  Block* block = nullptr;  // the block that holds the op
  // Learnt while the block runs; the rest of the op is fixed once the block is built.
  mutable Link link;
};

inline constexpr std::uint32_t kMaxBlockSteps = 48;

struct Block {
  std::uint32_t linear = 0;  // of the first byte
  std::uint32_t end = 0;     // linear address after the last byte (never past 1 MB)
  std::uint16_t ip = 0;      // IP of the first instruction
  std::uint32_t steps = 0;   // instructions in the block
  // The instructions, then, when the last of them does not end a block by itself, an op that
  // only moves IP past it.
  std::vector<Op> ops;
};

class BlockCache {
 public:
  // The block that starts at CS:IP, decoded now if it is not cached; null when the first
  // instruction wraps past the end of its segment or of memory (such an instruction is run
  // uncached).
  // Also null in a page whose blocks were dropped for writes more often than building them
  // pays for, until forget_rewrites().
  Block* find(Memory& memory, std::uint16_t cs, std::uint16_t ip) {
    const std::uint32_t linear = Memory::linear(cs, ip);
    const unsigned page_number = linear >> Memory::kPageBits;
    const auto& page = slots_[page_number];
    if (page) {
      Block* block = (*page)[linear & kPageMask];
      if (block != nullptr && block->ip == ip) [[likely]]
        return block;
    }
    if (rewrites_[page_number] >= kRewritesBeforeStepping) return nullptr;
    return build(memory, cs, ip);
  }

  // Code that keeps rewriting itself may be cached again.
  void forget_rewrites() { rewrites_.fill(0); }

  // Drops every block with a byte in a written page. Blocks dropped while one of them runs
  // stay allocated until release_dropped().
  void drop_written(Memory& memory);
  void release_dropped() { dropped_.clear(); }

  // The block that the op `from` left its block for, at CS:IP, when its link knows it, else
  // null.
  Block* linked(const Op& from, std::uint16_t cs, std::uint16_t ip) const {
    const std::uint32_t cs_ip = (std::uint32_t{cs} << 16) | ip;
    const Link& link = from.link;
    return link.cs_ip == cs_ip && link.generation == generation_ ? link.block : nullptr;
  }

  // The block that the op `from` left its block for, at CS:IP, through its link when it knows
  // it.
  Block* next(const Op& from, Memory& memory, std::uint16_t cs, std::uint16_t ip) {
    if (Block* to = linked(from, cs, ip)) return to;
    Block* to = find(memory, cs, ip);
    if (to == nullptr) return nullptr;
    from.link = {to, generation_, (std::uint32_t{cs} << 16) | ip};
    return to;
  }

 private:
  static constexpr std::uint32_t kPageMask = (1u << Memory::kPageBits) - 1;
  // Code that writes into its own page at every step would have its blocks rebuilt at every
  // step, dozens of instructions decoded for each one run: past this many drops its page
  // runs one instruction at a time.
  static constexpr std::uint8_t kRewritesBeforeStepping = 32;
  using Slots = std::array<Block*, 1u << Memory::kPageBits>;

  Block* build(Memory& memory, std::uint16_t cs, std::uint16_t ip);
  void drop(unsigned page, std::unique_ptr<Block>& block);

  std::array<std::unique_ptr<Slots>, Memory::kPages> slots_;
  // Blocks by the page of their first byte; a block reaches at most into the next page.
  std::array<std::vector<std::unique_ptr<Block>>, Memory::kPages> blocks_;
  std::vector<std::unique_ptr<Block>> dropped_;
  // Drops of each page's blocks for writes since forget_rewrites(), up to the limit.
  std::array<std::uint8_t, Memory::kPages> rewrites_{};
  std::uint64_t generation_ = 1;  // counts drops, so that links to dropped blocks go stale
};

// Fills in an op's handlers and flag use from its decoded instruction (fast forms where there
// are some, else the family executor).
void choose_handlers(Op& op);

// After an op that leaves its block has set IP (it keeps CS and has written no code): on into
// the block that follows, when the run may chain it (Cpu::chain); else the chain ends here,
// FLAGS back in the registers.
const Op* go_on(Cpu& cpu, const Op& op, std::uint32_t flags);

// Ends a chain of ops without doing anything: put after an op to run it alone.
const Op* end_of_chain(Cpu& cpu, const Op& op, std::uint32_t flags);

}  // namespace cpu
