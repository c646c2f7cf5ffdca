// Reading an .EXE header: little-endian words at fixed offsets, every offset checked against
// the bytes given before it is read.
#include "com/exe_header.h"

#include <algorithm>

namespace com {

namespace {

constexpr std::uint32_t kPageSize = 512;

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The end of the relocation table, from the fixed header.
std::uint32_t table_end(std::span<const std::uint8_t> start) {
  return word_at(start, 0x18) + 4 * std::uint32_t{word_at(start, 0x06)};
}

// The end of the load module, from the fixed header; 0 for a header of no pages.
std::uint32_t module_end(std::span<const std::uint8_t> start) {
  const std::uint32_t last_page_bytes = word_at(start, 0x02);
  const std::uint32_t pages = word_at(start, 0x04);
  if (pages == 0) return 0;
  // A last page of 0 bytes is a full one.
  return last_page_bytes == 0 ? pages * kPageSize : (pages - 1) * kPageSize + last_page_bytes;
}

}  // namespace

bool is_exe_image(std::span<const std::uint8_t> start) {
  if (start.size() < 2) return false;
  return (start[0] == 'M' && start[1] == 'Z') || (start[0] == 'Z' && start[1] == 'M');
}

std::optional<std::uint32_t> exe_bytes_needed(std::span<const std::uint8_t> start) {
  if (start.size() < kExeHeaderFixedSize || !is_exe_image(start)) return std::nullopt;
  return std::max(table_end(start), module_end(start));
}

std::optional<ExeHeader> parse_exe_header(std::span<const std::uint8_t> start) {
  if (start.size() < kExeHeaderFixedSize || !is_exe_image(start)) return std::nullopt;
  if (table_end(start) > start.size() || word_at(start, 0x04) == 0) return std::nullopt;
  ExeHeader header;
  header.module_end = module_end(start);
  header.module_offset = std::uint32_t{word_at(start, 0x08)} * 16;
  if (header.module_offset > header.module_end) return std::nullopt;
  header.min_extra_paragraphs = word_at(start, 0x0A);
  header.max_extra_paragraphs = word_at(start, 0x0C);
  header.ss = word_at(start, 0x0E);
  header.sp = word_at(start, 0x10);
  header.ip = word_at(start, 0x14);
  header.cs = word_at(start, 0x16);
  const std::size_t count = word_at(start, 0x06);
  const std::size_t table = word_at(start, 0x18);
  header.relocations.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = table + 4 * i;
    header.relocations.push_back({word_at(start, at), word_at(start, at + 2)});
  }
  return header;
}

}  // namespace com
