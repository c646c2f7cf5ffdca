// The 8086's 1 MB address space. A segment and an offset make a 20-bit address that wraps at
// 1 MB, and the second byte of a word at offset FFFFh comes from offset 0000h of the same
// segment, as on the 8086. Every accessor masks its address, so no value a program controls
// can reach outside the buffer.
//
// Bytes that the processor has decoded into its cache are marked as code; a write to a marked
// byte, from a program or from the owner, notes its 4 KB page so that the processor drops
// what it decoded there before it runs another instruction.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cpu {

class Memory {
 public:
  static constexpr std::uint32_t kSize = 0x100000;
  static constexpr std::uint32_t kMask = kSize - 1;

  static constexpr unsigned kPageBits = 12;
  static constexpr unsigned kPages = kSize >> kPageBits;

  Memory() : bytes_(kSize, 0), code_(kSize, 0) {}

  static constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return ((static_cast<std::uint32_t>(segment) << 4) + offset) & kMask;
  }

  std::uint8_t read8(std::uint32_t address) const { return bytes_[address & kMask]; }
  void write8(std::uint32_t address, std::uint8_t value) {
    address &= kMask;
    bytes_[address] = value;
    if (code_[address] != 0) [[unlikely]] {
      code_written_ = true;
      written_pages_.set(address >> kPageBits);
    }
  }

  std::uint8_t read8(std::uint16_t segment, std::uint16_t offset) const {
    return read8(linear(segment, offset));
  }
  void write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    write8(linear(segment, offset), value);
  }
  std::uint16_t read16(std::uint16_t segment, std::uint16_t offset) const {
    return static_cast<std::uint16_t>(
        read8(segment, offset) | (read8(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
  }
  void write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    write8(segment, offset, static_cast<std::uint8_t>(value));
    write8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
  }

  // Blocks run on through linear addresses (past a segment's end into the next paragraphs)
  // and wrap at 1 MB.
  void write_block(std::uint32_t address, std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> read_block(std::uint32_t address, std::size_t size) const;

  void clear();

  // For the processor's cache of decoded instructions.
  void mark_code(std::uint32_t address) { code_[address & kMask] = 1; }
  void unmark_code_page(unsigned page);
  bool code_written() const { return code_written_; }
  // The pages whose code was written since the last call, and no more notes of them.
  std::bitset<kPages> take_written_pages();

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> code_;  // 1 where a decoded instruction's byte lies
  std::bitset<kPages> written_pages_;
  bool code_written_ = false;
};

}  // namespace cpu
