// Building blocks of decoded instructions, choosing lean handlers where flags are dead, and
// dropping blocks whose bytes were written.
#include <algorithm>

#include "cpu/block.h"
#include "cpu/cpu.h"
#include "cpu/registers.h"

namespace cpu {
namespace {

// Moves IP past the last instruction of a block that ended for its length alone.
const Op* continue_after(Cpu& cpu, const Op& op, std::uint32_t flags) {
  cpu.regs().ip = op.next_ip;
  return go_on(cpu, op, flags);
}

// Backwards through the block: an op needs its flags only if one the ops after it reads
// them before they are written again; at the block's end every flag is needed.
void choose_lean_handlers(Block& block) {
  std::uint16_t live = flag::arithmetic;
  for (std::size_t i = block.steps; i-- > 0;) {
    Op& op = block.ops[i];
    const bool needed = (live & op.flags_written) != 0;
    op.run = op.lean != nullptr && !needed ? op.lean : op.exact;
    live = static_cast<std::uint16_t>((live & ~op.flags_written) | op.flags_read);
  }
}

}  // namespace

const Op* go_on(Cpu& cpu, const Op& op, std::uint32_t flags) {
  if (const Op* first = cpu.chain(op)) return first->run(cpu, *first, flags);
  return end_of_chain(cpu, op, flags);
}

Block* BlockCache::build(Memory& memory, std::uint16_t cs, std::uint16_t ip) {
  auto block = std::make_unique<Block>();
  block->linear = Memory::linear(cs, ip);
  block->ip = ip;
  std::uint32_t at = ip;
  std::uint32_t linear = block->linear;
  while (block->steps < kMaxBlockSteps) {
    Op op;
    op.in = decode(memory, cs, static_cast<std::uint16_t>(at));
    // Bytes that wrap past the segment's end or past 1 MB are not contiguous: such an
    // instruction is left to run uncached.
    if (at + op.in.length > 0x10000 || linear + op.in.length > Memory::kSize) break;
    at += op.in.length;
    linear += op.in.length;
    op.next_ip = static_cast<std::uint16_t>(at);
    choose_handlers(op);
    block->ops.push_back(op);
    ++block->steps;
    if (op.ends_block) break;
  }
  if (block->steps == 0) return nullptr;
  if (!block->ops.back().ends_block) {
    Op next;
    next.run = next.exact = continue_after;
    next.next_ip = static_cast<std::uint16_t>(at);
    next.ends_block = true;
    block->ops.push_back(next);
  }
  block->end = linear;
  choose_lean_handlers(*block);
  for (std::uint32_t i = 0; i < block->ops.size(); ++i) {
    Op& op = block->ops[i];
    op.block = block.get();
    op.steps_after = static_cast<std::uint8_t>(i < block->steps ? block->steps - i - 1 : 0);
  }
  for (std::uint32_t a = block->linear; a < block->end; ++a) memory.mark_code(a);

  const unsigned page = block->linear >> Memory::kPageBits;
  auto& slots = slots_[page];
  if (!slots) slots = std::make_unique<Slots>();
  Block*& slot = (*slots)[block->linear & kPageMask];
  if (slot != nullptr) {
    // The same bytes reached through another CS:IP: the newer one takes the place.
    auto& owned = blocks_[page];
    for (auto& b : owned) {
      if (b.get() == slot) {
        drop(page, b);
        break;
      }
    }
    std::erase(owned, nullptr);
  }
  slot = block.get();
  blocks_[page].push_back(std::move(block));
  return slot;
}

void BlockCache::drop(unsigned page, std::unique_ptr<Block>& block) {
  ++generation_;
  auto& slots = slots_[page];
  if (slots) {
    Block*& slot = (*slots)[block->linear & kPageMask];
    if (slot == block.get()) slot = nullptr;
  }
  dropped_.push_back(std::move(block));
}

void BlockCache::drop_written(Memory& memory) {
  const std::bitset<Memory::kPages> written = memory.take_written_pages();
  if (written.none()) return;
  for (unsigned page = 0; page < Memory::kPages; ++page) {
    if (!written.test(page)) continue;
    const std::uint32_t first = page << Memory::kPageBits;
    const std::uint32_t last = first + (1u << Memory::kPageBits);
    for (const unsigned owner : {page, (page + Memory::kPages - 1) % Memory::kPages}) {
      auto& owned = blocks_[owner];
      bool dropped = false;
      for (auto& block : owned) {
        if (block->linear < last && block->end > first) {
          drop(owner, block);
          dropped = true;
        }
      }
      if (dropped && rewrites_[owner] < kRewritesBeforeStepping) ++rewrites_[owner];
      std::erase(owned, nullptr);
    }
    // No block covers the page any more.
    memory.unmark_code_page(page);
  }
}

}  // namespace cpu
