// Block transfers in and out of the address space, for loading programs and reading back
// what they wrote.
#include "cpu/memory.h"

#include <algorithm>

namespace cpu {

void Memory::write_block(std::uint32_t address, std::span<const std::uint8_t> data) {
  for (const std::uint8_t byte : data) {
    write8(address++, byte);
  }
}

std::vector<std::uint8_t> Memory::read_block(std::uint32_t address, std::size_t size) const {
  std::vector<std::uint8_t> out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(read8(address++));
  }
  return out;
}

void Memory::clear() {
  std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
  // Every page that holds code has changed.
  for (unsigned page = 0; page < kPages; ++page) {
    const auto first = code_.begin() + (static_cast<std::ptrdiff_t>(page) << kPageBits);
    if (std::find(first, first + (1 << kPageBits), std::uint8_t{1}) != first + (1 << kPageBits)) {
      written_pages_.set(page);
      code_written_ = true;
    }
  }
}

void Memory::unmark_code_page(unsigned page) {
  const auto first = code_.begin() + (static_cast<std::ptrdiff_t>(page % kPages) << kPageBits);
  std::fill(first, first + (1 << kPageBits), std::uint8_t{0});
}

std::bitset<Memory::kPages> Memory::take_written_pages() {
  const std::bitset<kPages> pages = written_pages_;
  written_pages_.reset();
  code_written_ = false;
  return pages;
}

}  // namespace cpu
