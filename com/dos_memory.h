// DOS's memory: the arena of memory control blocks it keeps in the machine's own memory, where
// programs can read (and spoil) them. Each block is a paragraph of header (its mark, 'M', or 'Z'
// for the last one; its owner, the program segment prefix that holds it, 0 when free; its size
// in paragraphs; the owning program's name) before the memory it covers, and the next header
// follows right after. Allocation takes the first free block that fits, joining neighbouring
// free blocks on its way, as DOS's default strategy does; every answer is DOS's, down to the
// size a failure reports. A chain that no longer walks from its first header to a 'Z' block
// below the top of memory answers "memory control blocks destroyed" (7) and is never repaired.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cpu/memory.h"
#include "dos/dos_error.h"

namespace com {

// The owner of a free block, and the owner DOS gives its own blocks.
inline constexpr std::uint16_t kFreeOwner = 0x0000;
inline constexpr std::uint16_t kDosOwner = 0x0008;

struct MemoryBlock {
  std::uint16_t segment = 0;  // of the memory, the paragraph after the header
  std::uint16_t paragraphs = 0;
  std::uint16_t owner = kFreeOwner;
  bool last = false;
  bool operator==(const MemoryBlock&) const = default;
};

// What allocating or resizing answers: the block's segment, or the error and, for
// "insufficient memory" (8), the most paragraphs that could have been had.
struct MemoryAnswer {
  dos::DosError error = dos::DosError::kNone;
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  bool ok() const { return error == dos::DosError::kNone; }
};

class DosArena {
 public:
  // No arena yet: every call answers "memory control blocks destroyed" until start().
  explicit DosArena(cpu::Memory& memory) : memory_(memory) {}

  // One free block whose header is at `first_header`, up to the paragraph `top`.
  void start(std::uint16_t first_header, std::uint16_t top);

  // Function 48h: the first free block that holds `paragraphs`, for `owner`.
  MemoryAnswer allocate(std::uint16_t owner, std::uint16_t paragraphs);
  // The largest free block (the first of that size), cut to `at_most`, for `owner`; fails as
  // allocate does when even it holds fewer than `at_least`.
  MemoryAnswer allocate_largest(std::uint16_t owner, std::uint16_t at_least, std::uint16_t at_most);
  // Function 49h.
  dos::DosError release(std::uint16_t segment);
  // Function 4Ah: shrinks or grows the block in place. When it cannot grow as far as asked it
  // grows as far as it can, as DOS does, and answers 8 with that size.
  MemoryAnswer resize(std::uint16_t segment, std::uint16_t paragraphs);
  // Every block of `owner` freed, as DOS frees a program's memory at its end.
  void release_owned_by(std::uint16_t owner);
  // The program's name in the header of its block, as DOS 4 and later keep it: up to eight
  // characters, the rest NULs.
  void set_name(std::uint16_t segment, std::string_view name);
  void set_owner(std::uint16_t segment, std::uint16_t owner);

  // The chain as it stands; nullopt when it is damaged.
  std::optional<std::vector<MemoryBlock>> blocks() const;
  // The block whose memory starts at `segment`, when the chain holds one.
  std::optional<MemoryBlock> block_at(std::uint16_t segment) const;

 private:
  struct Header {
    std::uint16_t at = 0;  // the header's own segment
    MemoryBlock block;
  };
  std::optional<Header> header_at(std::uint16_t at) const;
  // The header after `header`'s block; nullopt at the end of the chain or where it is damaged
  // (`damaged` then set).
  std::optional<Header> next_of(const Header& header, bool& damaged) const;
  // Joins the free blocks that follow a free `header` into it.
  void join_following_free(Header& header);
  void write(const Header& header);
  // Gives the first `paragraphs` of the block to `owner` and leaves the rest a free block.
  void split(Header& header, std::uint16_t paragraphs, std::uint16_t owner);
  // The header of the block at `segment`, found by walking the chain; the error otherwise.
  std::optional<Header> find(std::uint16_t segment, dos::DosError& error) const;

  cpu::Memory& memory_;
  std::uint16_t first_ = 0;
  std::uint16_t top_ = 0;
};

}  // namespace com
