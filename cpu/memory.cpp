// Block transfers in and out of the address space, for loading programs and reading back
// what they wrote.
#include "cpu/memory.h"

#include <algorithm>

namespace cpu {

// Copies at most one 4 KB page per pass, so the code marks of just that chunk are scanned and one
// page is noted; 4 bytes at FFFFEh go as 2 bytes there, then 2 at 0.
void Memory::write_block(std::uint32_t address, std::span<const std::uint8_t> data) {
  // A page at a time, to the end of memory and on from 0.
  while (!data.empty()) {
    address &= kMask;
    // Start of the next page: 12345h gives 13000h, so n is at most 0CBBh.
    const std::uint32_t page_end = ((address >> kPageBits) + 1) << kPageBits;
    const std::size_t n = std::min<std::size_t>(data.size(), page_end - address);
    const auto at = static_cast<std::ptrdiff_t>(address);
    std::copy_n(data.begin(), n, bytes_.begin() + at);
    const auto code = code_.begin() + at;
    // Any code mark in the written range notes the page, even if the bytes are unchanged.
    if (std::find(code, code + static_cast<std::ptrdiff_t>(n), std::uint8_t{1}) !=
        code + static_cast<std::ptrdiff_t>(n)) {
      code_written_ = true;
      written_pages_.set(address >> kPageBits);
    }
    data = data.subspan(n);
    address += static_cast<std::uint32_t>(n);
  }
}

std::vector<std::uint8_t> Memory::read_block(std::uint32_t address, std::size_t size) const {
  std::vector<std::uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    address &= kMask;
    // Chunks end only at 1 MB, not at page edges; a size of 0 returns an empty vector.
    const std::size_t n = std::min<std::size_t>(size - out.size(), kSize - address);
    const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(address);
    out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(n));
    address += static_cast<std::uint32_t>(n);
  }
  return out;
}

void Memory::clear() {
  // Code marks survive, so the loop below still finds them.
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
  // The page number wraps modulo kPages; written_pages_ is left as it is.
  const auto first = code_.begin() + (static_cast<std::ptrdiff_t>(page % kPages) << kPageBits);
  std::fill(first, first + (1 << kPageBits), std::uint8_t{0});
}

std::bitset<Memory::kPages> Memory::take_written_pages() {
  const std::bitset<kPages> pages = written_pages_;
  written_pages_.reset();
  // Cleared with the pages, so code_written() stays false until code is written again.
  code_written_ = false;
  return pages;
}

}  // namespace cpu
