// The arena walk. Every step of a walk moves to a higher paragraph below the top of memory, so a
// walk ends after at most as many steps as there are paragraphs, whatever a program wrote into
// the headers.
#include "com/dos_memory.h"

#include <algorithm>

namespace com {

namespace {

// A header paragraph: the mark in byte 0, the owner in the word at 1, the size in paragraphs in
// the word at 3, the name in bytes 8 to 15.
constexpr std::uint8_t kMiddleMark = 'M';
constexpr std::uint8_t kLastMark = 'Z';
constexpr std::uint16_t kNameOffset = 8;
constexpr std::uint16_t kNameSize = 8;

}  // namespace

// The one block takes every paragraph between its header and `top`: a header at 0100h under a top
// of A000h gives memory from 0101h of 9EFFh paragraphs, marked 'Z'.
void DosArena::start(std::uint16_t first_header, std::uint16_t top) {
  first_ = first_header;
  top_ = top;
  Header whole{first_header, {static_cast<std::uint16_t>(first_header + 1),
                              static_cast<std::uint16_t>(top - first_header - 1), kFreeOwner, true}};
  write(whole);
  set_name(whole.block.segment, {});
}

std::optional<DosArena::Header> DosArena::header_at(std::uint16_t at) const {
  // With first_ still 0, before start(), every lookup fails.
  if (first_ == 0 || at < first_ || at >= top_) return std::nullopt;
  const std::uint8_t mark = memory_.read8(at, 0);
  if (mark != kMiddleMark && mark != kLastMark) return std::nullopt;
  MemoryBlock block;
  block.segment = static_cast<std::uint16_t>(at + 1);
  block.owner = memory_.read16(at, 1);
  block.paragraphs = memory_.read16(at, 3);
  block.last = mark == kLastMark;
  // Summed in 32 bits so a size near FFFFh cannot wrap: a header at 9000h of 0FFFh paragraphs ends
  // exactly at a top of A000h and passes; one paragraph more is refused.
  if (std::uint32_t{at} + 1 + block.paragraphs > top_) return std::nullopt;
  return Header{at, block};
}

std::optional<DosArena::Header> DosArena::next_of(const Header& header, bool& damaged) const {
  // A 'Z' block ends the walk cleanly; only a middle block with no valid header right after it
  // sets `damaged`.
  if (header.block.last) return std::nullopt;
  const std::uint32_t next = std::uint32_t{header.at} + 1 + header.block.paragraphs;
  std::optional<Header> found =
      next < top_ ? header_at(static_cast<std::uint16_t>(next)) : std::nullopt;
  if (!found) damaged = true;
  return found;
}

void DosArena::write(const Header& header) {
  memory_.write8(header.at, 0, header.block.last ? kLastMark : kMiddleMark);
  memory_.write16(header.at, 1, header.block.owner);
  memory_.write16(header.at, 3, header.block.paragraphs);
}

void DosArena::join_following_free(Header& header) {
  // Damage met here only stops the joining; a walking caller's next step from the same header
  // meets it again and reports it.
  bool damaged = false;
  while (std::optional<Header> next = next_of(header, damaged)) {
    if (next->block.owner != kFreeOwner) break;
    // Each absorbed block brings its header paragraph too: a free block of 10 followed by a free
    // one of 5 becomes 16.
    header.block.paragraphs = static_cast<std::uint16_t>(header.block.paragraphs + 1 +
                                                         next->block.paragraphs);
    header.block.last = next->block.last;
    write(header);
  }
}

void DosArena::split(Header& header, std::uint16_t paragraphs, std::uint16_t owner) {
  // Only a larger block is cut, the rest losing a paragraph to its own header: 100 asked for 30
  // leaves a free block of 69 headed 31 paragraphs on; 31 asked for 30 leaves one of 0.
  if (header.block.paragraphs > paragraphs) {
    const auto rest_at = static_cast<std::uint16_t>(header.at + 1 + paragraphs);
    Header rest{rest_at,
                {static_cast<std::uint16_t>(rest_at + 1),
                 static_cast<std::uint16_t>(header.block.paragraphs - paragraphs - 1), kFreeOwner,
                 header.block.last}};
    write(rest);
    set_name(rest.block.segment, {});
    header.block.paragraphs = paragraphs;
    // The rest takes over a 'Z' mark; this block becomes a middle one.
    header.block.last = false;
  }
  header.block.owner = owner;
  write(header);
}

MemoryAnswer DosArena::allocate(std::uint16_t owner, std::uint16_t paragraphs) {
  std::optional<Header> header = header_at(first_);
  std::uint16_t largest = 0;
  bool damaged = !header;
  while (header) {
    if (header->block.owner == kFreeOwner) {
      // Joined first, so both the fit test and `largest` see the merged size.
      join_following_free(*header);
      if (header->block.paragraphs >= paragraphs) {
        split(*header, paragraphs, owner);
        return {dos::DosError::kNone, header->block.segment, 0};
      }
      largest = std::max(largest, header->block.paragraphs);
    }
    header = next_of(*header, damaged);
  }
  // Damage is reported only when no fit came before it, and then it wins over error 8.
  if (damaged) return {dos::DosError::kArenaDamaged, 0, 0};
  return {dos::DosError::kInsufficientMemory, 0, largest};
}

MemoryAnswer DosArena::allocate_largest(std::uint16_t owner, std::uint16_t at_least,
                                        std::uint16_t at_most) {
  std::optional<Header> header = header_at(first_);
  std::optional<Header> best;
  bool damaged = !header;
  while (header) {
    if (header->block.owner == kFreeOwner) {
      join_following_free(*header);
      // Strictly larger, so the first of equal-sized blocks wins.
      if (!best || header->block.paragraphs > best->block.paragraphs) best = header;
    }
    header = next_of(*header, damaged);
  }
  if (damaged) return {dos::DosError::kArenaDamaged, 0, 0};
  if (!best || best->block.paragraphs < at_least) {
    return {dos::DosError::kInsufficientMemory, 0, best ? best->block.paragraphs : std::uint16_t{0}};
  }
  split(*best, std::min(best->block.paragraphs, at_most), owner);
  return {dos::DosError::kNone, best->block.segment, 0};
}

std::optional<DosArena::Header> DosArena::find(std::uint16_t segment, dos::DosError& error) const {
  // DOS knows a block by the mark in the paragraph before it.
  if (segment == 0 || !header_at(static_cast<std::uint16_t>(segment - 1))) {
    error = dos::DosError::kInvalidBlock;
    return std::nullopt;
  }
  // A valid mark alone could sit in a program's data, so the block must also be reached on the
  // chain; headers rise, so the walk stops once past `segment`.
  std::optional<Header> header = header_at(first_);
  bool damaged = !header;
  while (header && header->block.segment <= segment) {
    if (header->block.segment == segment) return header;
    header = next_of(*header, damaged);
  }
  error = damaged ? dos::DosError::kArenaDamaged : dos::DosError::kInvalidBlock;
  return std::nullopt;
}

dos::DosError DosArena::release(std::uint16_t segment) {
  dos::DosError error = dos::DosError::kNone;
  std::optional<Header> header = find(segment, error);
  if (!header) return error;
  // Free neighbours are not joined here but by the next allocation or resize.
  header->block.owner = kFreeOwner;
  write(*header);
  return dos::DosError::kNone;
}

MemoryAnswer DosArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  dos::DosError error = dos::DosError::kNone;
  std::optional<Header> header = find(segment, error);
  if (!header) return {error, 0, 0};
  // Grows only into a free successor, after it has swallowed the free blocks behind it; an owned
  // neighbour leaves the size unchanged.
  if (paragraphs > header->block.paragraphs) {
    bool damaged = false;
    std::optional<Header> next = next_of(*header, damaged);
    if (damaged) return {dos::DosError::kArenaDamaged, 0, 0};
    if (next && next->block.owner == kFreeOwner) {
      join_following_free(*next);
      header->block.paragraphs = static_cast<std::uint16_t>(header->block.paragraphs + 1 +
                                                            next->block.paragraphs);
      header->block.last = next->block.last;
      write(*header);
    }
    // A short grow answers 8 with the size reached and leaves the block that large.
    if (paragraphs > header->block.paragraphs) {
      return {dos::DosError::kInsufficientMemory, 0, header->block.paragraphs};
    }
  }
  // Trims to the size asked, any surplus, including what growing took in, becoming a free block.
  split(*header, paragraphs, header->block.owner);
  return {dos::DosError::kNone, segment, 0};
}

void DosArena::release_owned_by(std::uint16_t owner) {
  std::optional<Header> header = header_at(first_);
  // Damage is not reported: the walk just stops there.
  bool damaged = false;
  while (header) {
    if (header->block.owner == owner) {
      header->block.owner = kFreeOwner;
      write(*header);
    }
    header = next_of(*header, damaged);
  }
}

void DosArena::set_name(std::uint16_t segment, std::string_view name) {
  // Writes into the paragraph before `segment` unchecked against the chain; longer names are cut
  // to eight.
  const auto at = static_cast<std::uint16_t>(segment - 1);
  for (std::uint16_t i = 0; i < kNameSize; ++i) {
    memory_.write8(at, static_cast<std::uint16_t>(kNameOffset + i),
                   i < name.size() ? static_cast<std::uint8_t>(name[i]) : std::uint8_t{0});
  }
}

void DosArena::set_owner(std::uint16_t segment, std::uint16_t owner) {
  dos::DosError error = dos::DosError::kNone;
  if (std::optional<Header> header = find(segment, error)) {
    header->block.owner = owner;
    write(*header);
  }
}

std::optional<std::vector<MemoryBlock>> DosArena::blocks() const {
  std::vector<MemoryBlock> chain;
  std::optional<Header> header = header_at(first_);
  bool damaged = !header;
  while (header) {
    chain.push_back(header->block);
    header = next_of(*header, damaged);
  }
  // Damage anywhere discards what was walked: a caller gets the whole chain or nothing.
  if (damaged) return std::nullopt;
  return chain;
}

std::optional<MemoryBlock> DosArena::block_at(std::uint16_t segment) const {
  dos::DosError error = dos::DosError::kNone;
  const std::optional<Header> header = find(segment, error);
  if (!header) return std::nullopt;
  return header->block;
}

}  // namespace com
